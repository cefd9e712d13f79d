// The war effort through the terminal: gold and a vote below the price send
// nothing; the first warrior to leave once the price is reached sends the
// army, and the pot starts again from nothing.
#include <gtest/gtest.h>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"
#include "town/war_effort.h"

namespace kes::test {
namespace {

constexpr std::string_view kWarMenu = "alk back to town";
constexpr std::string_view kTownMenu = "isit the conjurer";

std::string le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string le32(long value) { return le16(static_cast<int>(value & 0xFFFF)) + le16(static_cast<int>(value >> 16)); }

void in_war_menu(PtySession& door, std::string_view keys, std::string_view until = kWarMenu) {
  const std::size_t mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, until)) << keys;
}

TEST(WarEffortE2E, ArmySentByTheFirstToLeaveOncePaidFor) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  HostWarrior caller;
  caller.gold = 5000;
  HostWarrior other;
  other.name = "Other";
  other.real_name = "Other Caller";
  realm.write_players({caller, other});
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "South Fen"}}, 2);
  realm.write_program_file("INTERBBS.CFG", realm.read_program_file("INTERBBS.CFG") +
                                               "Army_Cost_Per_Player 100\nMin_Army_Cost 1000\n");
  const LaunchOptions options = realm.visit();
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("ourney back"));
  in_war_menu(door, "v", kTownMenu);
  in_war_menu(door, "l");

  // 400 of 1000 and a vote for realm 3: nothing is sent.
  in_war_menu(door, "c", "How much do you want to contribute?");
  EXPECT_TRUE(door.shows("0 of 1000 gold pieces have been contributed so far."));
  in_war_menu(door, "400\r");
  in_war_menu(door, "v", "Enter the BBS number");
  in_war_menu(door, "3\r");
  in_war_menu(door, "w", kTownMenu);
  WarChest chest = decode_war_chest(realm.read_program_file("WARINFO.DAT"));
  EXPECT_EQ(chest.gold, 400);
  EXPECT_EQ(chest.votes[0], 3);
  EXPECT_FALSE(realm.program_file_exists("OUT/KESVAMSG.DAT"));

  // The rest of the price: the army leaves with the caller.
  in_war_menu(door, "l");
  in_war_menu(door, "c", "How much do you want to contribute?");
  in_war_menu(door, "600\r");
  in_war_menu(door, "w", "We should hear of their successes soon.");
  EXPECT_TRUE(door.shows("An army has been sent to South Fen!"));
  in_war_menu(door, " ", kTownMenu);

  EXPECT_EQ(realm.read_program_file("WARINFO.DAT"), std::string(kWarChestSize, '\0'));
  // To every warrior of realm 3 from account 0 of realm 2: the army, no text.
  EXPECT_EQ(realm.read_program_file("OUT/KESVAMSG.DAT"),
            le16(3) + le16(-5) + le16(0) + le16(2) + std::string(1, '\xF8') + "*" + le16(0));
  // The notice to the other warrior of this realm.
  const std::string notice = army_notice_text("South Fen");
  const std::string local = realm.read_program_file("1.MSG");
  ASSERT_GE(local.size(), notice.size());
  EXPECT_EQ(local.substr(0, 5), le16(0) + le16(2) + std::string(1, '\0'));
  EXPECT_EQ(local.substr(local.size() - notice.size()), notice);
  EXPECT_FALSE(realm.program_file_exists("0.MSG"));

  // Afterwards the tally starts from nothing.
  in_war_menu(door, "l");
  in_war_menu(door, "a", "Press any key");
  EXPECT_TRUE(door.shows("0 of 1000 gold pieces have been contributed so far."));
  EXPECT_TRUE(door.shows("3) - South Fen"));
  EXPECT_FALSE(door.screen_contains("(  1)"));
  in_war_menu(door, " ");
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  EXPECT_EQ(realm.read_host_file("PLAYER.DAT").substr(109, 4), le32(4000));
}

}  // namespace
}  // namespace kes::test

namespace kes::test {
namespace {

// Nobody voted: the army goes to a realm of the league drawn at random.
TEST(WarEffortE2E, WithoutVotesTheArmyGoesToARandomRealm) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  HostWarrior caller;
  caller.gold = 5000;
  realm.write_players({caller});
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "South Fen"}}, 2);
  realm.write_program_file("INTERBBS.CFG", realm.read_program_file("INTERBBS.CFG") +
                                               "Army_Cost_Per_Player 100\nMin_Army_Cost 1000\n");
  const LaunchOptions options = realm.visit();
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("ourney back"));
  in_war_menu(door, "v", kTownMenu);
  in_war_menu(door, "l");
  in_war_menu(door, "c", "How much do you want to contribute?");
  in_war_menu(door, "1000\r");
  in_war_menu(door, "w", "We should hear of their successes soon.");
  const char* names[] = {"North Keep", "Test Realm", "South Fen"};
  int target = 0;
  for (int realm_number = 1; realm_number <= 3; ++realm_number) {
    if (door.screen_contains(std::string("An army has been sent to ") + names[realm_number - 1] + "!"))
      target = realm_number;
  }
  ASSERT_NE(target, 0) << door.dump();
  // An army for another realm leaves through the outbound file (this realm
  // would get it as local records).
  if (target != 2) {
    EXPECT_EQ(realm.read_program_file("OUT/KESVAMSG.DAT").substr(0, 2), le16(target));
  }
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
}

}  // namespace
}  // namespace kes::test

namespace kes::test {
namespace {

// The demo league's armies are cheap: 20 warriors of Lantern Hollow at 200
// gold each, 4,000 gold, which Wynn Alder (account 5) carries.
TEST(WarEffortE2E, DemoRealmArmyWithinAWarriorsPurse) {
  DemoRealm demo({.account = 5});
  ASSERT_TRUE(demo.made);
  PtySession door(demo.visit());
  ASSERT_TRUE(door.wait_for("ourney back"));
  in_war_menu(door, "v", kTownMenu);
  in_war_menu(door, "l");
  in_war_menu(door, "a", "Press any key");
  EXPECT_TRUE(door.shows("0 of 4000 gold pieces have been contributed so far."));
  EXPECT_TRUE(door.shows("Duskmoor Reach"));
  in_war_menu(door, " ");
  in_war_menu(door, "c", "How much do you want to contribute?");
  in_war_menu(door, "4000\r");
  in_war_menu(door, "w", "We should hear of their successes soon.");
  EXPECT_TRUE(door.shows("An army has been sent to"));
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
}

}  // namespace
}  // namespace kes::test
