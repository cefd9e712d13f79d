// League fights from the main menu's F, through the real program with a
// fixed seed in the demo realm: the day's limit, the easy-target penalty,
// and the records each outcome posts to OUT/KESVAMSG.DAT, byte for byte.
//
// The demo's Kaelen Ashford (realm 2, account 0): level 5, 94 of 110 hit
// points, attack 68, defence 45, 5000 gold, 12000 in the bank, 14 gems,
// 23150 experience. In Ironwood Keep (realm 1): Tamsin Reed (account 2,
// level 1, 20 hit points, attack 10, 150 gold, 0 gems, 60 experience), Ysolde
// Vane (account 1, level 4, 900 gold, 8 gems, 12000 experience), Thrain
// Hammerfall (account 7, level 3). In Duskmoor Reach (realm 3): Varn the Grim
// (account 0, level 10, attack 240).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/bytes.h"
#include "store/record_layout.h"
#include "tests/e2e/combat_support.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kViewList = "View a list of living warriors to attack?";
constexpr std::string_view kNamePrompt = "Enter the name of the warrior to attack:";
constexpr std::string_view kCommand = "Your command, ";
constexpr std::string_view kAnother = "Do you want to challenge another warrior";

LaunchOptions seeded(const DemoRealm& realm) {
  LaunchOptions options = realm.visit();
  options.env = {{"KESSAVAR_SEED", "7"}};
  return options;
}

void press(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// Main menu F, then the warrior named `name` picked through the chooser.
void pick(PtySession& door, std::string_view name, std::string_view after) {
  press(door, "f", kViewList);
  press(door, "n", kNamePrompt);
  press(door, std::string(name) + "\r", "Do you mean");
  press(door, "y", after);
}

void set_league_setting(const DemoRealm& realm, const std::string& keyword, const std::string& value) {
  std::string config = realm.program_file("INTERBBS.CFG");
  const std::size_t at = config.find(keyword);
  const std::size_t end = config.find('\n', at);
  config.replace(at, end - at, keyword + " " + value);
  realm.dir.write("realm/kessavar/INTERBBS.CFG", config);
}

std::string le16(std::int16_t v) {
  Byte b[2];
  write_i16le(b, v);
  return std::string(reinterpret_cast<const char*>(b), 2);
}
std::string le32(std::int32_t v) {
  Byte b[4];
  write_i32le(b, v);
  return std::string(reinterpret_cast<const char*>(b), 4);
}

// An outbound record from Kaelen (account 0 of realm 2), action 0.
std::string outbound(std::int16_t to_realm, std::int16_t to_account, const std::string& tags,
                     const std::string& text) {
  return le16(to_realm) + le16(to_account) + le16(0) + le16(2) + std::string(1, '\0') + tags + "*" +
         le16(static_cast<std::int16_t>(text.size())) + text;
}

// The count starts at 0 with each visit and a fight counts when it starts:
// a limit of 0 refuses at once, a limit of 1 after one fight (a win over
// Tamsin Reed), and -1 never.
TEST(LeagueFight, TheDaysLimit) {
  struct Case {
    const char* limit;
    int fights_first;
    bool refused;
  };
  const Case cases[] = {{"0", 0, true}, {"1", 1, true}, {"-1", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    set_league_setting(realm, "Max_InterBBS_Fights", c.limit);
    PtySession door(seeded(realm));
    ASSERT_TRUE(door.wait_for(kMainMenu));
    const char* refusal = "You can not find any other warriors to battle.";
    if (c.fights_first == 0) {
      press(door, "f", refusal);
    } else {
      pick(door, "Tamsin", "Picking on an easy target huh?!?");
      press(door, "y", kCommand);
      press(door, "a", "You have killed Tamsin Reed!");
      press(door, " ", kAnother);
      press(door, "y", c.refused ? refusal : kViewList);
    }
    if (c.refused) {
      EXPECT_TRUE(door.wait_for("You will have to try again tomorrow"));
      press(door, " ", kMainMenu);
    } else {
      press(door, "q", kMainMenu);
    }
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(realm.program_has("OUT/KESVAMSG.DAT"), c.fights_first > 0);
  }
}

TEST(LeagueFight, EasyTargetsCostGems) {
  struct Case {
    const char* name;
    std::int16_t gems;
    const char* shown;  // after the pick
  };
  const Case cases[] = {
      {"Ysolde", 14, "Your command"},                       // one level below: no penalty
      {"Thrain", 1, "Picking on an easy target huh?!?"},    // two below, one gem: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    set_host_field(realm, "gems", c.gems);
    PtySession door(seeded(realm));
    ASSERT_TRUE(door.wait_for(kMainMenu));
    pick(door, c.name, c.shown);
    if (c.gems == 1) {
      press(door, "y", "You do not have enough gems to pick on this warrior.");
      press(door, " ", kViewList);  // back to the start, the limit check and the chooser
      press(door, "q", kMainMenu);
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
      EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gems"), 1);
      EXPECT_FALSE(realm.program_has("OUT/KESVAMSG.DAT"));
    } else {
      door.hang_up();
      door.wait_exit();
    }
  }
}

// A win over Tamsin Reed, four levels below: 6 gems paid. She always
// misses Kaelen's defence and falls to his first blow.
TEST(LeagueFight, AWinPostsWonAndWritesTheBeatenWarriorBack) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(seeded(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  pick(door, "Tamsin", "Picking on an easy target huh?!?");
  press(door, "y", kCommand);
  press(door, "a", "You have killed Tamsin Reed!");
  press(door, " ", kAnother);
  press(door, "n", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);

  const std::string expected =
      outbound(1, 2, "G" + le32(-75) + "E" + le32(-6) + "J" + le16(6), "WON");
  EXPECT_EQ(realm.program_file("OUT/KESVAMSG.DAT"), expected);
  const std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "gems"), 8);
  EXPECT_EQ(host_number(players, 0, "gold"), 5150);
  EXPECT_EQ(host_number(players, 0, "player_kills"), 7);
  const std::string keep = realm.program_file("BBSDATA.1");
  EXPECT_EQ(realm_number(keep, 2, "dead"), 5);
  EXPECT_EQ(realm_number(keep, 2, "gold"), 0);
  EXPECT_EQ(realm_number(keep, 2, "experience"), 54);
  EXPECT_EQ(realm_number(keep, 1, "dead"), 0);  // her neighbour is untouched
}

// The line drops at the pause after the killing blow: Kaelen keeps the
// spoils, so the report goes out all the same and Tamsin is written back dead.
TEST(LeagueFight, AHangUpAfterTheKillingBlowStillPostsTheWin) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(seeded(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  pick(door, "Tamsin", "Picking on an easy target huh?!?");
  press(door, "y", kCommand);
  press(door, "a", "You have killed Tamsin Reed!");
  door.hang_up();
  door.wait_exit_status();
  EXPECT_EQ(realm.program_file("OUT/KESVAMSG.DAT"),
            outbound(1, 2, "G" + le32(-75) + "E" + le32(-6) + "J" + le16(6), "WON"));
  EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gold"), 5150);
  EXPECT_EQ(realm_number(realm.program_file("BBSDATA.1"), 2, "dead"), 5);
}

TEST(LeagueFight, RunningAwayPostsRunaway) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(seeded(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  pick(door, "Ysolde", kCommand);
  press(door, "r", "Press any key");
  press(door, " ", kAnother);
  press(door, "n", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(realm.program_file("OUT/KESVAMSG.DAT"), outbound(1, 1, "J" + le16(1), "RUNAWAY"));
}

// Varn the Grim kills Kaelen; Zoredar brings him back for gold from the
// pouch and the bank. The loss still posts the 5000 gold carried before the
// fight, his gems and a tenth of his experience, with one kill.
TEST(LeagueFight, ALossPostsTheGoldCarriedBeforeTheFight) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(seeded(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  pick(door, "Varn", kCommand);
  press(door, "a", "Press any key");
  press(door, " ", kDeathScreenText);
  press(door, " ", kZoredarQuestion);
  press(door, "y", "Press any key");
  press(door, " ", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  const std::string expected =
      outbound(3, 0, "G" + le32(5000) + "E" + le32(2315) + "J" + le16(14) + "K" + le16(1), "LOST");
  EXPECT_EQ(realm.program_file("OUT/KESVAMSG.DAT"), expected);
  const std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "gold"), 0);
  EXPECT_EQ(host_number(players, 0, "gems"), 0);
  EXPECT_EQ(host_number(players, 0, "experience"), 23150 - 2315);
}

}  // namespace
}  // namespace kes::test
