// Visits of the demo realm through the real program: from the title to the
// journey back, and callers who hang up in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_layout.h"
#include "tests/support/demo_realm.h"
#include "tests/support/menu_texts.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

// Texts without a colour change inside, as they come down the line.
constexpr std::string_view kMainMenu = ")ourney back";
constexpr std::string_view kTownMenu = ")alk back";

// The row as far as the menu text goes, left of the art.
std::string menu_part(const PtySession& door, int row, std::size_t art_column) {
  std::string text = door.screen().row_text(row).substr(0, art_column - 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}


// Rows `first`.. of the screen against `expected`. With art from
// `art_column` on (0: none), a row that reaches the art is a story line above
// it and stands whole.
void expect_rows(const PtySession& door, int first, const std::vector<std::string>& expected,
                 std::size_t art_column) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = first + static_cast<int>(i);
    const bool beside_art = art_column > 0 && expected[i].size() < art_column;
    const std::string shown = beside_art ? menu_part(door, row, art_column) : door.row(row);
    EXPECT_EQ(shown, expected[i]) << "row " << row << "\n" << door.dump();
  }
}

TEST(VisitMenus, AnsiCallerFromTitleToJourneyBack) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for("The Kessavar (tm) IGM TM"));
  ASSERT_TRUE(door.wait_for("Thank you to all the beta testers, users and friends."));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  expect_rows(door, 1, kMainMenuRows, 45);
  EXPECT_TRUE(door.shows("K  E  S  S  A  V  A  R"));  // the art around it

  auto mark = type_when_waiting(door, "v");
  ASSERT_TRUE(door.wait_for_after(mark, kTownMenu));
  expect_rows(door, 1, kTownMenuRows, 43);
  EXPECT_TRUE(door.shows("The Town Square"));

  mark = type_when_waiting(door, "\r");  // Enter leaves the town
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  mark = type_when_waiting(door, "\r");  // and shows the main menu again
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_TRUE(door.terminal_mode_restored());
}

TEST(VisitMenus, PlainTextCallerFromTitleToJourneyBack) {
  DemoRealm realm({.plain = true});
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  EXPECT_EQ(door.raw_output().find('\x1b'), std::string::npos);  // no ANSI at all
  EXPECT_NE(door.raw_output().find("The Kessavar (tm) IGM TM\n\r\n\r"
                                   "Thank you to all the beta testers, users and friends.\n\r\n\r"),
            std::string::npos);
  // The small banner of the plain screen, then the menu.
  EXPECT_NE(door.row(1).find("K E S S A V A R"), std::string::npos);
  expect_rows(door, 4, kMainMenuRows, 0);

  auto mark = type_when_waiting(door, "V");
  ASSERT_TRUE(door.wait_for_after(mark, kTownMenu));
  EXPECT_NE(door.row(2).find("T H E   T O W N"), std::string::npos);
  expect_rows(door, 5, kTownMenuRows, 0);
  mark = type_when_waiting(door, "w");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "J");
  EXPECT_EQ(door.wait_exit(), 0);
}

// A caller who hangs up is saved: the warrior in PLAYER.DAT and in this
// realm's file, INFO.1 written back, the node files gone.
void expect_saved_after_hang_up(const DemoRealm& realm, std::int32_t gold, std::int32_t bank_gold) {
  const std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "gold"), gold);
  EXPECT_EQ(host_number(players, 0, "bank_gold"), bank_gold);
  EXPECT_EQ(host_number(players, 0, "on_now"), 0);
  const std::string realm_file = realm.program_file("BBSDATA.2");
  EXPECT_EQ(length_byte_text(realm_file, 0), "`2Kaelen Ashford");
  EXPECT_EQ(realm_number(realm_file, 0, "gold"), gold);
  EXPECT_EQ(realm_number(realm_file, 0, "bank_gold"), bank_gold);
  // The stand-in wrote terminal level 4; the program writes back 3 for ANSI.
  EXPECT_EQ(realm.host_file("INFO.1").substr(0, 4), "0\n3\n") << realm.host_file("INFO.1");
  for (const char* node_file : {"ZOQ_IGMS.1", "INCHAT.1", "CHAT.1", "INROOM.1", "ACTION.1", "ACTTEMP.1"}) {
    EXPECT_FALSE(realm.program_has(node_file)) << node_file;
  }
}

void mark_info_for_rewrite(const DemoRealm& realm) {
  std::string info = realm.host_file("INFO.1");
  ASSERT_EQ(info.substr(0, 4), "0\n3\n");
  info[2] = '4';  // any level from 3 up is ANSI
  realm.write_host_file("INFO.1", info);
}

TEST(VisitHangUp, AtTheMainMenu) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  mark_info_for_rewrite(realm);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  expect_saved_after_hang_up(realm, 5000, 12000);
}

TEST(VisitHangUp, InTheBank) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;  // keys, then what to wait for
    std::int32_t gold;
    std::int32_t bank_gold;
  };
  const Case cases[] = {
      {"at the courier's menu", {{"b", "eturn"}}, 5000, 12000},
      {"asked for an amount", {{"b", "eturn"}, {"d", "ALL)? : "}}, 5000, 12000},
      {"at the pause after a deposit", {{"b", "eturn"}, {"d", "ALL)? : "}, {"100\r", "Press any key"}}, 4900, 12099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    mark_info_for_rewrite(realm);
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kMainMenu));
    for (const auto& [keys, shown] : c.steps) {
      const auto mark = type_when_waiting(door, keys);
      ASSERT_TRUE(door.wait_for_after(mark, shown));
    }
    door.hang_up();
    ASSERT_TRUE(door.wait_exit_status());
    expect_saved_after_hang_up(realm, c.gold, c.bank_gold);
  }
}

TEST(VisitHangUp, InTheMiddleOfTheInformationScreen) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  mark_info_for_rewrite(realm);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "y");
  ASSERT_TRUE(door.wait_for("Kaelen Ashford's (Male) Information"));
  ASSERT_TRUE(door.wait_for("Press any key to continue"));
  EXPECT_TRUE(door.shows("Married to    : Mirela Thorn"));
  EXPECT_TRUE(door.shows("You are travelling with a Horse."));
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  expect_saved_after_hang_up(realm, 5000, 12000);
}

}  // namespace
}  // namespace kes::test

namespace kes::test {
namespace {

// What the README tells a newcomer: the stand-in makes the demo realm on
// first use and starts a visit in the same terminal; after it, the changes.
TEST(VisitMenus, NewcomerPlaysTheDemoRealm) {
  TempDir dir;
  LaunchOptions options;
  options.program = build_path("host-standin");
  options.args = {"play", "demo"};
  options.working_dir = dir.path();
  options.env = {{"LANG", "C.UTF-8"}};
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("Making the demo realm in " + dir.path() + "demo ..."));
  // Letters wait for him: the town was cleaned up by Ironwood Keep, Ysolde
  // Vane sends 250 gold and a wolf pelt, and a marsh wisp attacks (it cannot pierce his
  // armour and falls to one blow, leaving 130 gold).
  ASSERT_TRUE(door.wait_for("From: Peasant Boy on Ironwood Keep"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for("You gained 37 hit point(s)."));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for("From: Ysolde Vane on Ironwood Keep"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for("You gained 250 gold on hand"));
  EXPECT_TRUE(door.wait_for("You received a Wolf-Pelt Mantle"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for("Do you want to reply to this message"));
  type_when_waiting(door, "n");
  for (int turn = 0; turn < 10 && !door.screen_contains("You have killed"); ++turn) {
    ASSERT_TRUE(door.wait_for_any({"Your command", "You are surprised"}));
    if (door.screen_contains("You are surprised")) {
      type_when_waiting(door, " ");
      ASSERT_TRUE(door.wait_for("Your command"));
    }
    const auto before = type_when_waiting(door, "a");
    ASSERT_TRUE(door.wait_for_after(before, "Press any key"));
  }
  ASSERT_TRUE(door.shows("You have killed Marsh Wisp"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for(kMainMenu));
  EXPECT_TRUE(door.shows("K  E  S  S  A  V  A  R"));
  // A UTF-8 terminal gets the box characters as UTF-8.
  EXPECT_NE(door.raw_output().find("╔═"), std::string::npos);
  const auto mark = type_when_waiting(door, "b");
  ASSERT_TRUE(door.wait_for_after(mark, "eturn"));
  type_when_waiting(door, "d");
  ASSERT_TRUE(door.wait_for_after(mark, "ALL)? : "));
  type_when_waiting(door, "100\r");
  ASSERT_TRUE(door.wait_for_after(mark, "Press any key"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "j");
  ASSERT_TRUE(door.wait_for("The visit ended with exit code 0."));
  ASSERT_TRUE(door.wait_for("What changed in Kaelen Ashford's record:"));
  EXPECT_TRUE(door.wait_for("gold: 5000 -> 5280"));
  EXPECT_TRUE(door.wait_for("bank_gold: 12000 -> 12099"));
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_TRUE(door.terminal_mode_restored());
}

}  // namespace
}  // namespace kes::test
