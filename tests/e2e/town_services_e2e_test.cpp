// The friar's church, the terrorist, the conjurer and his monster through
// the terminal: the records they post to OUT/KESVAMSG.DAT byte by byte, the
// news in LOGNOW.TXT, the day's limits, the refusals before any gold is
// asked for, and a caller who hangs up after paying.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "combat/monster.h"
#include "league/message_records.h"
#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"
#include "tests/support/record_bytes.h"
#include "town/service_rules.h"

namespace kes::test {
namespace {

// The main menu's journey-back prompt, as in the other suites.
constexpr std::string_view kMainMenu = "ourney back";
// The town menu's last line with its line end, so it cannot match the service menus' "alk back to
// town".
constexpr std::string_view kTownMenu = ")alk back\r\n";
constexpr std::string_view kServiceMenu = ")alk back to town";
// The prompt of the amount window; a test that never finds it knows no gold was asked.
constexpr std::string_view kAmountWindow = "Enter an Amount";
// Written after each news entry, so the expected news is the entry followed by this line.
constexpr std::string_view kNewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-\n";

// This realm is 2 of three; realms 1 and 3 have warriors, and so has this
// one: the caller Tester (account 0) and Bob.
struct TownRealm {
  // Builds realm 2 of a three-realm league. The caller Tester comes first with the given level and
  // gold and Bob second; realms 1 and 3 get two warriors each, and config is passed on to the
  // league file.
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
    // Ulla is account 1, so that a miracle for her account drawn to this
    // realm reaches Bob's letters, not the caller's.
    write_realm_warriors(realm, 3, {{.name = "Oskar"}, {.name = "Ulla"}});
  }

  // Gives an empty string when no record has been posted, so a test can compare with "" instead of
  // checking for the file.
  std::string outbound() const {
    return realm.program_file_exists("OUT/KESVAMSG.DAT") ? realm.read_program_file("OUT/KESVAMSG.DAT") : "";
  }
  std::string news() const { return realm.host_file_exists("LOGNOW.TXT") ? realm.read_host_file("LOGNOW.TXT") : ""; }
  // Reads the gold field of record 0 of the host's player file, which is the caller's.
  std::int32_t gold() const { return host_number(realm.read_host_file("PLAYER.DAT"), 0, "gold"); }
  // Writes this realm's ally table: 257 bytes, zero except a 1 at each given slot, so slots must
  // lie in 0 to 256. allies({1}) makes realm 1 an ally.
  void allies(std::initializer_list<int> slots) const {
    std::string table(257, '\0');
    for (int slot : slots) table[static_cast<std::size_t>(slot)] = '\x01';
    realm.write_program_file("ALLYINFO.2", table);
  }

  RealmFixture realm;
};

// An outbound record: the address, the tagged values, the text.
std::string outbound_record(int to_realm, int to_account, const std::string& tagged, const std::string& text) {
  // Lays out the destination realm and account, then 0 and 2 for the caller's account and this
  // realm, a zero byte, the tagged values, a star, the text length and the text.
  // outbound_record(1, 1, tag16('H', 90), "ASSAULT") gives realm 1, account 1, 0, 2, the zero
  // byte, H with 90, the star, 7 and ASSAULT.
  return le16(to_realm) + le16(to_account) + le16(0) + le16(2) + std::string(1, '\0') + tagged + "*" +
         le16(static_cast<int>(text.size())) + text;
}
// One tag letter followed by its value in le16 form; tag32 below uses le32 form for values such as
// B's.
std::string tag16(char tag, int value) { return std::string(1, tag) + le16(value); }
std::string tag32(char tag, std::int32_t value) { return std::string(1, tag) + le32(value); }
// The local record of <account>.MSG.
std::string local_record(const std::vector<std::pair<int, std::int32_t>>& values, const std::string& text) {
  // Starts from 0, 2, a zero byte and thirty zero bytes, then writes each value at its byte offset
  // from the record's start. Offset 9 takes le32 form and every other offset le16 form. {{23, 6},
  // {29, 40}} puts 6 at offset 23 and 40 at offset 29, and the text length and text follow.
  std::string record = le16(0) + le16(2) + std::string(1, '\0') + std::string(30, '\0');
  for (const auto& [offset, value] : values) {
    const std::string bytes = offset == 9 ? le32(value) : le16(value);
    record.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  }
  return record + le16(static_cast<int>(text.size())) + text;
}

class TownVisit {
 public:
  // Starts the caller's session at once, and the session lives as long as this object. Tests
  // therefore keep each visit in its own block and read the realm's files after it.
  explicit TownVisit(const TownRealm& realm) : door_(realm.realm.visit()) {}

  PtySession& door() { return door_; }

  // From the main menu through the town to the service of `town_key`.
  testing::AssertionResult enter(std::string_view town_key) {
    // Each step stops at the first failed wait and hands that failure back, so ASSERT_TRUE on
    // enter reports where the path broke.
    if (auto r = door_.wait_for(kMainMenu); !r) return r;
    if (auto r = choose("v", kTownMenu); !r) return r;
    return choose(town_key, kServiceMenu);
  }

  testing::AssertionResult choose(std::string_view keys, std::string_view text) {
    // type_when_waiting returns the output size from before the keys went out. Waiting only past
    // that mark keeps an earlier copy of the same text from passing.
    const auto mark = type_when_waiting(door_, keys);
    return door_.wait_for_after(mark, text);
  }

  // Types `keys` and waits until the screen shows `text` (which may hold
  // colour changes in the bytes).
  testing::AssertionResult choose_and_see(std::string_view keys, std::string_view text) {
    // Waits on the rendered screen, not the raw bytes, since colour changes can sit between the
    // characters of the text.
    type_when_waiting(door_, keys);
    const std::string wanted(text);
    return door_.wait_until([&wanted](const VirtualScreen& screen) { return screen.contains(wanted); }, wanted);
  }

  // Picks a warrior by name through the chooser.
  testing::AssertionResult pick(std::string_view name) {
    // n opens the name prompt, and "Do you mean" shows the chooser found a warrior; the caller's
    // next key answers it.
    if (auto r = choose("n", "Enter the name of the warrior"); !r) return r;
    if (auto r = choose(std::string(name) + "\r", "Do you mean"); !r) return r;
    return testing::AssertionSuccess();
  }

  // Presses a key at each pause until `text` shows.
  testing::AssertionResult through_pauses(std::string_view text) {
    constexpr std::string_view kPause = "Press any key to continue";
    // Works through up to twelve pages: a space goes out, then the new output is polled every 20
    // ms. Finding the text ends the search, and a fresh pause prompt starts the next page. Past
    // kDefaultWait, one last wait with no time left turns the miss into the session's own failure
    // message.
    for (int page = 0; page < 12; ++page) {
      const auto mark = type_when_waiting(door_, " ");
      const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
      for (;;) {
        const std::string fresh = door_.raw_since(mark);
        if (fresh.find(text) != std::string::npos) return testing::AssertionSuccess();
        if (fresh.find(kPause) != std::string::npos) break;
        if (std::chrono::steady_clock::now() > deadline) return door_.wait_for_after(mark, text, milliseconds(0));
        std::this_thread::sleep_for(milliseconds(20));
      }
    }
    return testing::AssertionFailure() << "no " << text << " after twelve pauses";
  }

  // Walks back from the service menu through the town to the main menu, journeys back, and
  // requires errorlevel 0.
  testing::AssertionResult leave() {
    if (auto r = choose("w", kTownMenu); !r) return r;
    if (auto r = choose("w", kMainMenu); !r) return r;
    type_when_waiting(door_, "j");
    if (door_.wait_exit() != 0) return testing::AssertionFailure() << "the visit did not end with errorlevel 0";
    return testing::AssertionSuccess();
  }

 private:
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

// Each case uses a fresh realm and pays in a visit that ends cleanly. It then checks the posted
// bytes, the news with its separator, and the gold reduced by exactly the amount paid.
TEST(TownServices, EachServicePostsItsRecordAndNews) {
  // The closing words on screen carry the same numbers as the record's tagged values, such as 11
  // and 3 for the cleaning and 90 for the assault.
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
      // The steps lead from the service menu to the amount window; the amount then brings up the
      // closing words.
      for (const Step& step : c.steps) ASSERT_TRUE(visit.choose(step.keys, step.shows));
      ASSERT_TRUE(visit.choose_and_see(std::string(c.amount) + "\r", c.closing));
      // A key after the closing words returns to the service menu.
      ASSERT_TRUE(visit.choose(" ", kServiceMenu));
      ASSERT_TRUE(visit.leave());
    }
    EXPECT_EQ(realm.outbound(), c.record);
    EXPECT_EQ(realm.news(), std::string(c.news) + std::string(kNewsSeparator));
    // For the cleaning case, 30000 less the 21000 typed leaves 9000.
    EXPECT_EQ(realm.gold(), c.gold - std::stoi(c.amount));
  }
}

// ---------------------------------------------------------------- limits

constexpr std::string_view kFriarLimit = "Please, save some of your generosity for another day.";

// D, then 0 at the realm prompt: a use of the day, nothing charged.
testing::AssertionResult abandoned_donation(TownVisit& visit) {
  // Choosing the donation and answering 0 at the realm prompt returns to the service menu; the
  // test below counts each such exit as a use.
  if (auto r = visit.choose("d", "Donate funds to which realm"); !r) return r;
  return visit.choose("0\r", kServiceMenu);
}

TEST(TownServices, TheDaysLimitCountsAbandonedUsesAndANewDayStartsAgain) {
  // FRIARExorcism 0 sets the exorcism limit to zero and leaves the donation and cleaning limits
  // unset.
  TownRealm realm(1, 10000, "FRIARExorcism 0\n");
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    // The limit left unset is 3: three abandoned donations, then the notice.
    for (int use = 0; use < 3; ++use) ASSERT_TRUE(abandoned_donation(visit));
    // The fourth donation is refused with the notice.
    ASSERT_TRUE(visit.choose("d", kFriarLimit));
    EXPECT_TRUE(visit.door().wait_for("I must get to the Mass, please come tomorrow."));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    // A limit of 0 refuses every time.
    ASSERT_TRUE(visit.choose("p", kFriarLimit));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    // A realm number beyond the league ends the service as 0 does.
    ASSERT_TRUE(visit.choose("c", "Clean disease from which realm"));
    // Realm 4 is past the end of this three-realm league.
    ASSERT_TRUE(visit.choose("4\r", kServiceMenu));
    // The amount window never showed in this whole visit, so none of these uses reached a payment.
    EXPECT_EQ(visit.door().raw_output().find(kAmountWindow), std::string::npos);
    ASSERT_TRUE(visit.leave());
  }
  {
    // The same host day: still refused.
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    // The uses from the earlier visit are remembered, so the first donation of this visit is
    // already refused.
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
  // Changing host_day in the caller's record is what starts the new day here.
  next_day[0].host_day = 11;
  next_day[1].name = "Bob";
  realm.realm.write_players(next_day);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("g"));
    // A donation reaches the realm prompt again, where before the limit refused it.
    ASSERT_TRUE(abandoned_donation(visit));
    ASSERT_TRUE(visit.leave());
  }
}

// ---------------------------------------------------------------- refusals

TEST(TownServices, RefusalsComeBeforeAnyGoldIsAsked) {
  TownRealm realm(1, 100000);
  // Makes realm 1 this realm's ally.
  realm.allies({1});
  TownVisit visit(realm);
  ASSERT_TRUE(visit.enter("g"));
  // Own realm: no donation, no food; cleaning it is allowed.
  ASSERT_TRUE(visit.choose("d", "Donate funds to which realm"));
  // Realm 2 is this realm, and the refusal comes before any amount window.
  ASSERT_TRUE(visit.choose("2\r", "I'm sorry, but I can only help you help other realms."));
  EXPECT_TRUE(visit.door().wait_for("Find an ally and then visit me again."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.choose("s", "Send supplies to which realm"));
  ASSERT_TRUE(visit.choose("2\r", "I'm sorry, but I can only help you help other realms."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  // Paying below the minimum spends the gold and posts nothing.
  ASSERT_TRUE(visit.choose("c", "Clean disease from which realm"));
  // Cleaning its own realm is allowed and reaches the amount window.
  ASSERT_TRUE(visit.choose("2\r", kAmountWindow));
  ASSERT_TRUE(visit.choose("999\r", kServiceMenu));
  ASSERT_TRUE(visit.choose("w", kTownMenu));

  // The terrorist turns allies away: realm 1 by its slot, its warrior by his realm.
  ASSERT_TRUE(visit.choose("f", kServiceMenu));
  ASSERT_TRUE(visit.choose("p", "Poison which realms water supply"));
  // Realm 1 is turned away because its slot is set in the ally table.
  ASSERT_TRUE(visit.choose("1\r", "That player is from a realm that is your ally!"));
  EXPECT_TRUE(visit.door().wait_for("from another realm (BBS).  Go to town to view Allies."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.choose("a", "View a list of warriors to assault?"));
  ASSERT_TRUE(visit.pick("Gorrik"));
  // Gorrik is a warrior of realm 1, so the assault is turned away after the pick, on the strength
  // of his realm.
  ASSERT_TRUE(visit.choose("y", "That player is from a realm that is your ally!"));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.leave());
  // Only the 999 paid below the cleaning minimum left the caller's purse.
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
  // A miracle posted outbound makes the file longer than the job record alone, which is how the
  // branch tells where the draw sent it.
  const std::string outbound = realm.outbound();
  // A job addressed with a negative account writes its local miracle to 1.MSG; a job aimed at one
  // warrior uses that warrior's account.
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
  // The draw decides where the miracle lands, so three rounds in fresh realms give both branches a
  // chance. Each round must pass whichever way it goes.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TownRealm realm(4, 100000);
    // Without BBSDATA.1, realm 1 cannot be drawn.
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
    // The local record holds the same values at its own offsets: D's 6 at 23 and H's 40 at 29.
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
    // Hangs up at the closing words, before any key is pressed.
    visit.door().hang_up();
    visit.door().wait_exit_status();
  }
  // 50000 less the 30000 paid: the save on hang-up keeps the payment.
  EXPECT_EQ(realm.gold(), 20000);
  const std::string tagged = tag32('B', 35);
  // B carries 35 in le32 form, which the local record holds at offset 9.
  expect_miracle(realm, outbound_record(3, 1, tagged, "ROB"), 1, tagged, {{9, 35}}, "MIRACLE5");
  EXPECT_NE(realm.news().find("`.  `0Ulla `2(`0East March`2) was `9robbed`2\n     by `5Tester `2(`0Test Realm`2).\n"),
            std::string::npos);
}

// ---------------------------------------------------------------- the conjurer

TEST(TownServices, ConjurerSpellsPostTheirValuesAndMiracles) {
  struct Case {
    const char* what;
    std::int16_t level;
    const char* menu_key;
    const char* prompt;
    const char* amount;
    const char* closing;
    std::string tagged;
    const char* keyword;
    const char* miracle;
    std::vector<std::pair<int, std::int32_t>> local_values;
    std::string news;
  };
  // The two plague cases differ only in the amount: 50000 posts 2 and 1, while 200000 posts 20 and
  // 50.
  const Case cases[] = {
      {"level 3 rain of fire for 110,000", 3, "r", "Damage which realm with fire", "110000",
       "destroy 100% of their bank gold, and 21%", tag32('B', 100) + tag16('J', 21), "RAINFIRE", "MIRACLE1",
       {{9, 100}, {21, 21}}, "`.  `2A great firestorm is engulfing `!East March`2!\n"},
      {"level 1 plague for 50,000", 1, "p", "Plague the warriors of which realm", "50000",
       "weaken them by 2% strength, and 1%", tag16('M', 2) + tag16('}', 1), "PLAGUE", "MIRACLE2",
       {{25, 2}, {27, 1}}, "`.  `2A great sickness released by `!Test Realm`2 is plaguing `0East March`2!\n"},
      {"level 1 plague for 200,000", 1, "p", "Plague the warriors of which realm", "200000",
       "weaken them by 20% strength, and 50%", tag16('M', 20) + tag16('}', 50), "PLAGUE", "MIRACLE2",
       {{25, 20}, {27, 50}}, "`.  `2A great sickness released by `!Test Realm`2 is plaguing `0East March`2!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TownRealm realm(c.level, 250000);
    // Takes realm 1 out of the draw, as in the poison test.
    std::remove((realm.realm.program_dir() + "BBSDATA.1").c_str());
    {
      TownVisit visit(realm);
      ASSERT_TRUE(visit.enter("v"));
      ASSERT_TRUE(visit.choose(c.menu_key, c.prompt));
      ASSERT_TRUE(visit.choose("3\r", kAmountWindow));
      ASSERT_TRUE(visit.choose_and_see(std::string(c.amount) + "\r", c.closing));
      ASSERT_TRUE(visit.choose(" ", kServiceMenu));
      ASSERT_TRUE(visit.leave());
    }
    expect_miracle(realm, outbound_record(3, -5, c.tagged, c.keyword), -5, c.tagged, c.local_values, c.miracle);
    // The news is checked as a prefix, since the separator follows it.
    EXPECT_EQ(realm.news().substr(0, c.news.size()), c.news);
    EXPECT_EQ(realm.gold(), 250000 - std::stoi(c.amount));
  }
}

TEST(TownServices, InfectionPostsItsMiracleWithTheSameAccount) {
  TownRealm realm(2, 50000);
  std::remove((realm.realm.program_dir() + "BBSDATA.1").c_str());
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("i", "View a list of warriors to infect?"));
    ASSERT_TRUE(visit.pick("Ulla"));
    ASSERT_TRUE(visit.choose("y", kAmountWindow));
    ASSERT_TRUE(visit.choose_and_see("30000\r", "That player will lose 30% of their hit_points, and 3%"));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  // The infection addresses Ulla's account 1 in both the job and the miracle.
  const std::string tagged = tag16('H', 30) + tag16(';', 3);
  expect_miracle(realm, outbound_record(3, 1, tagged, "INFECT"), 1, tagged, {{29, 30}, {31, 3}}, "MIRACLE5");
}

TEST(TownServices, HopeForTheOwnRealmIsRefusedAndSpiesShareOneUse) {
  // ConjurerSpy 1 allows one spy use a day.
  TownRealm realm(1, 10000, "ConjurerSpy 1\n");
  TownVisit visit(realm);
  ASSERT_TRUE(visit.enter("v"));
  ASSERT_TRUE(visit.choose("g", "Strengthen which realm with hope"));
  ASSERT_TRUE(visit.choose("2\r", "Nice try, but I will only help you help other realms."));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  // The refusal came before any amount was asked.
  EXPECT_EQ(visit.door().raw_output().find(kAmountWindow), std::string::npos);

  // Two spies in one use, each paid.
  ASSERT_TRUE(visit.choose("s", "View a list of warriors to spy on?"));
  ASSERT_TRUE(visit.pick("Gorrik"));
  ASSERT_TRUE(visit.choose("y", kAmountWindow));
  // Each spy costs what is typed: 100 here and 250 for the second.
  ASSERT_TRUE(visit.choose("100\r", "Press any key to continue"));
  ASSERT_TRUE(visit.through_pauses("Do you care to spy on another warrior?"));
  ASSERT_TRUE(visit.choose("y", "View a list of warriors to spy on?"));
  ASSERT_TRUE(visit.pick("Ulla"));
  ASSERT_TRUE(visit.choose("y", kAmountWindow));
  ASSERT_TRUE(visit.choose("250\r", "Press any key to continue"));
  ASSERT_TRUE(visit.through_pauses("Do you care to spy on another warrior?"));
  // The two spies made one use, so with the limit of 1 the next s is refused.
  ASSERT_TRUE(visit.choose("n", kServiceMenu));
  ASSERT_TRUE(visit.choose("s", "I'm afraid I can't do this anymore today.  Come"));
  ASSERT_TRUE(visit.choose(" ", kServiceMenu));
  ASSERT_TRUE(visit.leave());
  // 100 plus 250 was spent, and spying posts no record.
  EXPECT_EQ(realm.gold(), 10000 - 350);
  EXPECT_EQ(realm.outbound(), "");
}

// ---------------------------------------------------------------- the monster

// The monster record of OUT/KESVAMSG.DAT, read back.
LeagueMessage only_monster_record(const TownRealm& realm) {
  LeagueMessage message;
  const std::string bytes = realm.outbound();
  // The decoder must see a complete record that spends every byte, so the file holds exactly one
  // record.
  const RecordRead read = decode_outbound_record(bytes, message);
  EXPECT_EQ(read.status, RecordStatus::Complete);
  EXPECT_EQ(read.size, bytes.size()) << "one record";
  return message;
}

// Values inside the range of the tier, the same values where the monster
// has two of them, nothing that a monster does not carry.
void expect_tier_values(const LeagueMessage& m, int tier) {
  // A tier's monster values at 0 and at 40 bound it, and each delta must lie between them.
  const MonsterValues low = monster_values(strength_factor(tier, 0));
  const MonsterValues high = monster_values(strength_factor(tier, 40));
  EXPECT_GE(m.hit_points_delta, low.hit_points);
  EXPECT_LE(m.hit_points_delta, high.hit_points);
  // Hit points and maximum hit points carry one value; defense and strength likewise share one.
  EXPECT_EQ(m.max_hit_points_delta, m.hit_points_delta);
  EXPECT_GE(m.defense_delta, low.defense);
  EXPECT_LE(m.defense_delta, high.defense);
  EXPECT_EQ(m.strength_delta, m.defense_delta);
  EXPECT_GE(m.gold_delta, low.gold);
  EXPECT_LE(m.gold_delta, high.gold);
  EXPECT_GE(m.experience_delta, low.experience);
  EXPECT_LE(m.experience_delta, high.experience);
  // Gems range from 0 up to the tier itself.
  EXPECT_GE(m.gems_delta, 0);
  EXPECT_LE(m.gems_delta, tier);
  // Fields a monster does not carry stay zero, and the action of a monster record is -7.
  EXPECT_EQ(m.charm_delta, 0);
  EXPECT_EQ(m.bank_delta, 0);
  EXPECT_EQ(m.item_number, 0);
  EXPECT_EQ(m.kills_delta, 0);
  EXPECT_EQ(m.action, -7);
}

TEST(TownServices, AnUneditedFormSendsTheDefaultMonster) {
  TownRealm realm(1, 30000);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("c", "Name the Armor:"));
    EXPECT_TRUE(visit.door().shows("< Use /? on a blank line for Help Menu, or /S to stop editing >"));
    // Enter through the eleven fields; after the last one the help popup.
    for (int field = 0; field < 10; ++field) type_when_waiting(visit.door(), "\r");
    ASSERT_TRUE(visit.choose("\r", "Stop Editing"));
    ASSERT_TRUE(visit.choose("s", "Do you wish me to summon this monster?"));
    ASSERT_TRUE(visit.choose("y", kAmountWindow));
    // Pays 10000 gold, which expect_tier_values checks as tier 2 below.
    ASSERT_TRUE(visit.choose("10000\r", "View a list of warriors to have the monster attack?"));
    ASSERT_TRUE(visit.pick("Mira"));
    ASSERT_TRUE(visit.choose("y", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  const LeagueMessage m = only_monster_record(realm);
  EXPECT_EQ(m.to_realm, 1);
  // Mira is account 1 of realm 1.
  EXPECT_EQ(m.to_account, 1);
  EXPECT_EQ(m.from_account, 0);
  EXPECT_EQ(m.from_realm, 2);
  EXPECT_EQ(m.text, monster_text(default_summoned_monster()));
  EXPECT_NE(m.text.find("That warrior is you... ~| ~| ~| ~|The mist"), std::string::npos);
  expect_tier_values(m, 2);
  EXPECT_EQ(realm.news(), "");  // a monster makes no news
  // 30000 less the 10000 paid.
  EXPECT_EQ(realm.gold(), 20000);
}

TEST(TownServices, APlainCallerDesignsAFemaleMonsterLineByLine) {
  TownRealm realm(1, 60000);
  // Rewriting INFO.1 with false in the third place gives the plain-text caller, who is asked field
  // by field instead of through the form.
  realm.realm.write_info("1", 0, false);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("c", "Name the monster:"));
    ASSERT_TRUE(visit.choose("Hag\r", "You have six lines"));
    // Types one line of description and four empty ones; the sixth, empty, below moves on to the
    // death text.
    for (const char* line : {"Bent and grey.\r", "\r", "\r", "\r", "\r"}) type_when_waiting(visit.door(), line);
    ASSERT_TRUE(visit.choose("\r", "how the monster dies:"));
    ASSERT_TRUE(visit.choose("She crumbles.\r", "how the monster kills another player:"));
    ASSERT_TRUE(visit.choose("She cackles.\r", "Name the weapon:"));
    ASSERT_TRUE(visit.choose("Claws\r", "Name the armor:"));
    // The armor name is left empty and stays empty in the record.
    ASSERT_TRUE(visit.choose("\r", "emale ?:"));
    ASSERT_TRUE(visit.choose("f", "Do you wish me to summon this monster?"));
    ASSERT_TRUE(visit.choose("y", "How much gold are you willing to spend?"));
    ASSERT_TRUE(visit.choose("40000\r", "View a list of warriors to have the monster attack?"));
    ASSERT_TRUE(visit.pick("Ulla"));
    ASSERT_TRUE(visit.choose("y", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  const LeagueMessage m = only_monster_record(realm);
  EXPECT_EQ(m.to_realm, 3);
  EXPECT_EQ(m.to_account, 1);
  // The fields are joined by " ~|" in this order: a leading field, the name, the weapon, the empty
  // armor, the six lines, the death text and the kill text.
  EXPECT_EQ(m.text, "\x05 ~|Hag ~|Claws ~| ~|Bent and grey. ~| ~| ~| ~| ~| ~|She crumbles. ~|She cackles. ~|");
  // 40000 gold gives tier 4 here.
  expect_tier_values(m, 4);
}

// /S ends the form with that field empty.
TEST(TownServices, SlashSEndsTheFormWithThatFieldEmpty) {
  TownRealm realm(1, 60000);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("c", "Name the Armor:"));
    // The fields start from the defaults: the caller erases them first.
    type_when_waiting(visit.door(), std::string(9, '\b') + "Grim\r");
    // 48 backspaces clear the next field, and /S then ends the form. That field is posted empty,
    // and every later field keeps its default.
    ASSERT_TRUE(visit.choose(std::string(48, '\b') + "/S\r", "Do you wish me to summon this monster?"));
    ASSERT_TRUE(visit.choose("y", kAmountWindow));
    ASSERT_TRUE(visit.choose("40000\r", "View a list of warriors to have the monster attack?"));
    ASSERT_TRUE(visit.pick("Mira"));
    ASSERT_TRUE(visit.choose("y", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  MonsterRecord expected = default_summoned_monster();
  expected.name = "Grim";
  // The field cleared before /S is the first text line.
  expected.text[0].clear();
  EXPECT_EQ(only_monster_record(realm).text, monster_text(expected));
}

// A caller whose line drops after paying, before the monster is sent, gets
// the gold back.
TEST(TownServices, AHangUpBeforeTheMonsterIsSentRefunds) {
  TownRealm realm(1, 60000);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("c", "Name the Armor:"));
    ASSERT_TRUE(visit.choose(std::string(9, '\b') + "/s\r", "Do you wish me to summon this monster?"));
    ASSERT_TRUE(visit.choose("y", kAmountWindow));
    ASSERT_TRUE(visit.choose("40000\r", "View a list of warriors to have the monster attack?"));
    // Hangs up at the target prompt, after the gold was taken but before a warrior was chosen.
    visit.door().hang_up();
    visit.door().wait_exit_status();
  }
  // The refund brings the gold back to 60000, and nothing is posted.
  EXPECT_EQ(realm.gold(), 60000);
  EXPECT_EQ(realm.outbound(), "");
}

TEST(TownServices, AMonsterNotSummonedCostsNothing) {
  TownRealm realm(1, 60000);
  {
    TownVisit visit(realm);
    ASSERT_TRUE(visit.enter("v"));
    ASSERT_TRUE(visit.choose("c", "Name the Armor:"));
    ASSERT_TRUE(visit.choose(std::string(9, '\b') + "/s\r", "Do you wish me to summon this monster?"));
    // Declining the summoning asks for no gold.
    ASSERT_TRUE(visit.choose("n", "Very well, come back when you are ready."));
    ASSERT_TRUE(visit.choose(" ", kServiceMenu));
    ASSERT_TRUE(visit.leave());
  }
  EXPECT_EQ(realm.gold(), 60000);
  EXPECT_EQ(realm.outbound(), "");
}

}  // namespace
}  // namespace kes::test
