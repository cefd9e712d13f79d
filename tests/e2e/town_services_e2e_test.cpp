// The friar's church and the terrorist through the terminal: the records
// they post to OUT/KESVAMSG.DAT byte by byte, the news in LOGNOW.TXT, the
// day's limits, the refusals before any gold is asked for, and a caller who
// hangs up after paying.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"
#include "tests/support/record_bytes.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kTownMenu = ")alk back\r\n";
constexpr std::string_view kServiceMenu = ")alk back to town";
constexpr std::string_view kAmountWindow = "Enter an Amount";
constexpr std::string_view kNewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-\n";

// This realm is 2 of three; realms 1 and 3 have warriors, and so has this
// one: the caller Tester (account 0) and Bob.
struct TownRealm {
  explicit TownRealm(std::int16_t level, std::int32_t gold, const std::string& config = "") {
    realm.make_ready_realm();
    std::vector<HostWarrior> players(2);
    players[0].name = "Tester";
    players[0].level = level;
    players[0].gold = gold;
    players[1].name = "Bob";
    realm.write_players(players);
    write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "East March"}}, 2, config);
    write_realm_warriors(realm, 1, {{.name = "Gorrik"}, {.name = "Mira"}});
    write_realm_warriors(realm, 3, {{.name = "Ulla"}});
  }

  std::string outbound() const {
    return realm.program_file_exists("OUT/KESVAMSG.DAT") ? realm.read_program_file("OUT/KESVAMSG.DAT") : "";
  }
  std::string news() const { return realm.host_file_exists("LOGNOW.TXT") ? realm.read_host_file("LOGNOW.TXT") : ""; }
  std::int32_t gold() const { return host_number(realm.read_host_file("PLAYER.DAT"), 0, "gold"); }
  void allies(std::initializer_list<int> slots) const {
    std::string table(257, '\0');
    for (int slot : slots) table[static_cast<std::size_t>(slot)] = '\x01';
    realm.write_program_file("ALLYINFO.2", table);
  }

  RealmFixture realm;
};

// An outbound record: the address, the tagged values, the text.
std::string outbound_record(int to_realm, int to_account, const std::string& tagged, const std::string& text) {
  return le16(to_realm) + le16(to_account) + le16(0) + le16(2) + std::string(1, '\0') + tagged + "*" +
         le16(static_cast<int>(text.size())) + text;
}
std::string tag16(char tag, int value) { return std::string(1, tag) + le16(value); }
std::string tag32(char tag, std::int32_t value) { return std::string(1, tag) + le32(value); }
// The local record of <account>.MSG.
std::string local_record(const std::vector<std::pair<int, std::int32_t>>& values, const std::string& text) {
  std::string record = le16(0) + le16(2) + std::string(1, '\0') + std::string(30, '\0');
  for (const auto& [offset, value] : values) {
    const std::string bytes = offset == 9 ? le32(value) : le16(value);
    record.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  }
  return record + le16(static_cast<int>(text.size())) + text;
}

class TownVisit {
 public:
  explicit TownVisit(const TownRealm& realm) : door_(options(realm.realm)) {}

  PtySession& door() { return door_; }

  // From the main menu through the town to the service of `town_key`.
  testing::AssertionResult enter(std::string_view town_key) {
    if (auto r = door_.wait_for(kMainMenu); !r) return r;
    if (auto r = choose("v", kTownMenu); !r) return r;
    return choose(town_key, kServiceMenu);
  }

  testing::AssertionResult choose(std::string_view keys, std::string_view text) {
    const auto mark = door_.raw_size();
    type_when_waiting(door_, keys);
    return door_.wait_for_after(mark, text);
  }

  // Types `keys` and waits until the screen shows `text` (which may hold
  // colour changes in the bytes).
  testing::AssertionResult choose_and_see(std::string_view keys, std::string_view text) {
    type_when_waiting(door_, keys);
    const std::string wanted(text);
    return door_.wait_until([&wanted](const VirtualScreen& screen) { return screen.contains(wanted); }, wanted);
  }

  // Picks a warrior by name through the chooser.
  testing::AssertionResult pick(std::string_view name) {
    if (auto r = choose("n", "Enter the name of the warrior"); !r) return r;
    if (auto r = choose(std::string(name) + "\r", "Do you mean"); !r) return r;
    return testing::AssertionSuccess();
  }

  testing::AssertionResult leave() {
    if (auto r = choose("w", kTownMenu); !r) return r;
    if (auto r = choose("w", kMainMenu); !r) return r;
    type_when_waiting(door_, "j");
    if (door_.wait_exit() != 0) return testing::AssertionFailure() << "the visit did not end with errorlevel 0";
    return testing::AssertionSuccess();
  }

 private:
  static LaunchOptions options(const RealmFixture& realm) {
    LaunchOptions options;
    options.program = realm.binary();
    options.args = {"1", realm.host_dir()};
    options.working_dir = realm.root();
    return options;
  }

  PtySession door_;
};

// ---------------------------------------------------------------- posted bytes

// Keys, and the text they bring up.
struct Step {
  std::string keys;
  std::string shows;
};

struct PostedCase {
  const char* what;
  std::int16_t level;
  std::int32_t gold;
  const char* town_key;
  std::vector<Step> steps;        // from the service menu to the amount window
  const char* amount;
  const char* closing;            // on the screen after paying
  std::string record;             // OUT/KESVAMSG.DAT
  std::string news;               // LOGNOW.TXT, without the separator
};

TEST(TownServices, EachServicePostsItsRecordAndNews) {
  const PostedCase cases[] = {
      {"level 2 cleaning for 21,000", 2, 30000, "g", {{"c", "Clean disease from which realm"}, {"1\r", "Enter an Amount"}}, "21000",
       "increase their health by 11%, and add 3%",
       outbound_record(1, -5, tag16('H', 11) + tag16(';', 3), "CLEAN"),
       "`.  `2`!Test Realm`2 has paid to `5clean`2 up the realm of `0North Keep`2!\n"},
      {"level 3 exorcism for 40,000", 3, 40000, "g", {{"p", "Which realm needs the exorcism"}, {"3\r", "Enter an Amount"}}, "40000",
       "add 15% to their charm and 3%",
       outbound_record(3, -5, tag16('D', 3) + tag16('}', 15), "EXORCISM"),
       "`.  `2`!Test Realm`2 has paid for an `5exorcism`2 of the realm of `0East March`2!\n"},
      {"level 1 donation for 30,000", 1, 30000, "g", {{"d", "Donate funds to which realm"}, {"1\r", "Enter an Amount"}}, "30000",
       "increase their wealth by 10%!", outbound_record(1, -5, tag32('B', 10), "DONATE"),
       "`.  `2`!Test Realm`2 `5donated`2 money to the realm of `0North Keep`2!\n"},
      {"level 1 assault for 42,500", 1, 50000, "f", {{"a", "View a list of warriors to assault?"}, {"n", "Enter the name of the warrior to assault"},
        {"Mira\r", "Do you mean"}, {"y", "Enter an Amount"}}, "42500",
       "lose at least 90% of their hit_points", outbound_record(1, 1, tag16('H', 90), "ASSAULT"),
       "`.  `0Mira `2(`0North Keep`2) was `3assaulted`2 by hoods from `0Test Realm`2.\n"},
  };
  for (const PostedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TownRealm realm(c.level, c.gold);
    {
      TownVisit visit(realm);
      ASSERT_TRUE(visit.enter(c.town_key));
      for (const Step& step : c.steps) ASSERT_TRUE(visit.choose(step.keys, step.shows));
      ASSERT_TRUE(visit.choose_and_see(std::string(c.amount) + "\r", c.closing));
      ASSERT_TRUE(visit.choose(" ", kServiceMenu));
      ASSERT_TRUE(visit.leave());
    }
    EXPECT_EQ(realm.outbound(), c.record);
    EXPECT_EQ(realm.news(), std::string(c.news) + std::string(kNewsSeparator));
    EXPECT_EQ(realm.gold(), c.gold - std::stoi(c.amount));
  }
}

// ---------------------------------------------------------------- limits

constexpr std::string_view kFriarLimit = "Please, save some of your generosity for another day.";

// D, then 0 at the realm prompt: a use of the day, nothing charged.
testing::AssertionResult abandoned_donation(TownVisit& visit) {
  if (auto r = visit.choose("d", "Donate funds to which realm"); !r) return r;
  return visit.choose("0\r", kServiceMenu);
}

TEST(TownServices, TheDaysLimitCountsAbandonedUsesAndANewDayStartsAgain) {
  TownRealm realm(1, 10000, "FRIARExorcism 0\n");
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    // The limit left unset is 3: three abandoned donations, then the notice.
    for (int use = 0; use < 3; ++use) ASSERT_TRUE(abandoned_donation(visit));
    ASSERT_TRUE(visit.choose("d", kFriarLimit));
    EXPECT_TRUE(visit.door().wait_for("I must get to the Mass, please come tomorrow."));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    // A limit of 0 refuses every time.
    ASSERT_TRUE(visit.choose("p", kFriarLimit));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    // A realm number beyond the league ends the service as 0 does.
    ASSERT_TRUE(visit.choose("c", "Clean disease from which realm"));
    ASSERT_TRUE(visit.choose("4\r", kServiceMenu));
    EXPECT_EQ(visit.door().raw_output().find(kAmountWindow), std::string::npos);
    ASSERT_TRUE(visit.leave());
  }
  {
    // The same host day: still refused.
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    ASSERT_TRUE(visit.choose("d", kFriarLimit));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  EXPECT_EQ(realm.gold(), 10000);
  EXPECT_EQ(realm.outbound(), "");

  // The host's next day: the counters are back at 0.
  std::vector<HostWarrior> next_day(2);
  next_day[0].name = "Tester";
  next_day[0].level = 1;
  next_day[0].gold = 10000;
  next_day[0].host_day = 11;
  next_day[1].name = "Bob";
  realm.realm.write_players(next_day);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    ASSERT_TRUE(abandoned_donation(visit));
    ASSERT_TRUE(visit.leave());
  }
}

// ---------------------------------------------------------------- refusals

TEST(TownServices, RefusalsComeBeforeAnyGoldIsAsked) {
  TownRealm realm(1, 100000);
  realm.allies({1});
  TownVisit visit(realm);
  ASSERT_TRUE(visit.enter("g"));
  // Own realm: no donation, no food; cleaning it is allowed.
  ASSERT_TRUE(visit.choose("d", "Donate funds to which realm"));
  ASSERT_TRUE(visit.choose("2\r", "I'm sorry, but I can only help you help other realms."));
  EXPECT_TRUE(visit.door().wait_for("Find an ally and then visit me again."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.choose("s", "Send supplies to which realm"));
  ASSERT_TRUE(visit.choose("2\r", "I'm sorry, but I can only help you help other realms."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  // Paying below the minimum spends the gold and posts nothing.
  ASSERT_TRUE(visit.choose("c", "Clean disease from which realm"));
  ASSERT_TRUE(visit.choose("2\r", kAmountWindow));
  ASSERT_TRUE(visit.choose("999\r", kServiceMenu));
  ASSERT_TRUE(visit.choose("w", kTownMenu));

  // The terrorist turns allies away: realm 1 by its slot, its warrior by his realm.
  ASSERT_TRUE(visit.choose("f", kServiceMenu));
  ASSERT_TRUE(visit.choose("p", "Poison which realms water supply"));
  ASSERT_TRUE(visit.choose("1\r", "That player is from a realm that is your ally!"));
  EXPECT_TRUE(visit.door().wait_for("from another realm (BBS).  Go to town to view Allies."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.choose("a", "View a list of warriors to assault?"));
  ASSERT_TRUE(visit.pick("Gorrik"));
  ASSERT_TRUE(visit.choose("y", "That player is from a realm that is your ally!"));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.leave());
  EXPECT_EQ(realm.gold(), 100000 - 999);
  EXPECT_EQ(realm.outbound(), "");
  EXPECT_EQ(realm.news(), "");
}

// ---------------------------------------------------------------- two records

// The record of a job and its miracle twin under `miracle`, which lands on
// realm 3 (outbound) or on this realm (the local files) as the draw decides,
// never on realm 1, which has no BBSDATA file.
void expect_miracle(const TownRealm& realm, const std::string& job_record, int to_account,
                    const std::string& tagged, const std::vector<std::pair<int, std::int32_t>>& local_values,
                    const std::string& miracle) {
  const std::string outbound = realm.outbound();
  const std::string local_file = std::to_string(to_account < 0 ? 1 : to_account) + ".MSG";
  if (outbound.size() > job_record.size()) {
    EXPECT_EQ(outbound, job_record + outbound_record(3, to_account, tagged, miracle));
    EXPECT_FALSE(realm.realm.program_file_exists(local_file));
  } else {
    EXPECT_EQ(outbound, job_record);
    EXPECT_EQ(realm.realm.read_program_file(local_file), local_record(local_values, miracle));
  }
}

TEST(TownServices, PoisonAndRobberyPostAMiracleToARealmWithWarriorData) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TownRealm realm(4, 100000);
    std::remove((realm.realm.program_dir() + "BBSDATA.1").c_str());  // no data for realm 1
    {
      TownVisit visit(realm);
      ASSERT_TRUE(visit.enter("f"));
      ASSERT_TRUE(visit.choose("p", "Poison which realms water supply"));
      ASSERT_TRUE(visit.choose("3\r", kAmountWindow));
      ASSERT_TRUE(visit.choose_and_see("60000\r", "lose 40% of their hit_points, and 6%"));
      EXPECT_TRUE(visit.door().wait_for("of their maximum defense points!"));
      ASSERT_TRUE(visit.choose(" ", kServiceMenu));
      ASSERT_TRUE(visit.leave());
    }
    const std::string tagged = tag16('D', 6) + tag16('H', 40);
    expect_miracle(realm, outbound_record(3, -5, tagged, "POISON"), -5, tagged, {{23, 6}, {29, 40}}, "MIRACLE3");
  }
}

// A caller who hangs up at the closing words has paid and both records are
// out; the exit handler saves him with the gold spent.
TEST(TownServices, HangingUpAfterARobberyKeepsBothRecords) {
  TownRealm realm(1, 50000);
  std::remove((realm.realm.program_dir() + "BBSDATA.1").c_str());
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("f"));
    ASSERT_TRUE(visit.choose("r", "View a list of warriors to mug?"));
    ASSERT_TRUE(visit.pick("Ulla"));
    ASSERT_TRUE(visit.choose("y", kAmountWindow));
    ASSERT_TRUE(visit.choose_and_see("30000\r", "I can get at least 35% of this warriors bank gold"));
    visit.door().hang_up();
    visit.door().wait_exit_status();
  }
  EXPECT_EQ(realm.gold(), 20000);
  const std::string tagged = tag32('B', 35);
  expect_miracle(realm, outbound_record(3, 0, tagged, "ROB"), 0, tagged, {{9, 35}}, "MIRACLE5");
  EXPECT_NE(realm.news().find("`.  `0Ulla `2(`0East March`2) was `9robbed`2\n     by `5Tester `2(`0Test Realm`2).\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kes::test
