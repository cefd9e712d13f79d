// The listings of warriors as a caller meets them: the league listing with
// its ranks and pages, the top 15, the realm's own warriors, and the
// coordinator's view with the warrior chooser.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kNextPage = "to cancel";
constexpr std::string_view kPressAnyKey = "Press any key to continue";

// The league of the listing tests, seen from realm 2 (Test Realm):
//   North Keep  N1..N12 with 39..28 wins
//   Test Realm  the caller, Tester, with no wins
//   East March  E1..E8 with 19..12 wins, and a deleted warrior with 50
// The ranking is therefore N1..N12, E1..E8, Tester: 21 warriors.
void write_listing_league(const RealmFixture& realm) {
  realm.make_ready_realm();
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "East March"}}, 2);
  write_realm_warriors(realm, 1, numbered_warriors("N", 12, 40));
  std::vector<LeagueWarrior> east = numbered_warriors("E", 8, 20);
  east.insert(east.begin() + 3, LeagueWarrior{.name = "X", .wins = 50});
  write_realm_warriors(realm, 3, east);
}

// The row that shows `name` in a listing, or empty.
std::string row_with(const PtySession& door, const std::string& name) {
  for (int row = 1; row <= 25; ++row) {
    const std::string text = door.row(row);
    if (text.find("   " + name + " ") != std::string::npos) return text;
  }
  return {};
}

// The rank shown in front of `name`, or 0 when he is not on the screen.
int rank_of(const PtySession& door, const std::string& name) {
  const std::string row = row_with(door, name);
  return row.empty() ? 0 : std::stoi(row);
}

TEST(LeagueListing, RanksPagesAndDeletedWarriors) {
  RealmFixture realm;
  write_listing_league(realm);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));

  type_when_waiting(door, "l");
  ASSERT_TRUE(door.wait_for(kNextPage));
  EXPECT_TRUE(door.shows("Rank  Player's Handle    Wins     Kills     Level      BBS Name"));
  EXPECT_EQ(row_with(door, "N1"), "   1   N1                    39        0       1      North Keep");
  EXPECT_EQ(rank_of(door, "N12"), 12);
  EXPECT_EQ(rank_of(door, "E3"), 15);  // the deleted warrior is no rank
  EXPECT_EQ(rank_of(door, "E4"), 0);
  EXPECT_EQ(row_with(door, "X"), "");

  auto mark = type_when_waiting(door, "\r");
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_EQ(rank_of(door, "E4"), 16);
  EXPECT_EQ(rank_of(door, "E8"), 20);
  EXPECT_EQ(row_with(door, "Tester"), "  21   Tester                 0        0       3      Test Realm");
  EXPECT_EQ(rank_of(door, "N1"), 0);

  mark = type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));

  // The space bar at the pause ends the listing after its first page.
  mark = type_when_waiting(door, "l");
  ASSERT_TRUE(door.wait_for_after(mark, kNextPage));
  mark = type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_EQ(door.raw_since(mark).find("E4"), std::string::npos);
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(LeagueListing, TopFifteenEndsWithoutAPause) {
  RealmFixture realm;
  write_listing_league(realm);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  const auto mark = type_when_waiting(door, "r");
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_EQ(rank_of(door, "N1"), 1);
  EXPECT_EQ(rank_of(door, "E3"), 15);
  EXPECT_EQ(rank_of(door, "E4"), 0);
  EXPECT_EQ(door.raw_since(mark).find(kNextPage), std::string::npos);
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

// A key typed while the listing runs ends it, and the pause after it still
// waits for a key of its own. East March's file is held by another node for
// a while, so that the listing is caught in the middle.
TEST(LeagueListing, AKeyEndsTheListingAndIsNotPassedOn) {
  RealmFixture realm;
  realm.make_ready_realm();
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "East March"}}, 2);
  write_realm_warriors(realm, 1, numbered_warriors("N", 5, 40));
  write_realm_warriors(realm, 3, numbered_warriors("E", 5, 20));
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));

  const int held = ::open((realm.program_dir() + "BBSDATA.3").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto mark = type_when_waiting(door, "l");
  ASSERT_TRUE(door.wait_for_after(mark, "N5"));
  door.type("x");
  ::usleep(200 * 1000);
  ::close(held);
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_EQ(door.raw_since(mark).find("E2"), std::string::npos);
  EXPECT_EQ(door.raw_since(mark).find("Tester"), std::string::npos);
  // The pause waits: the x went to the listing, not to it.
  ::usleep(300 * 1000);
  EXPECT_EQ(door.raw_since(mark).find(kMainMenu), std::string::npos);
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(LocalListing, PlayersNumberedByAccountWithPagesOf18) {
  RealmFixture realm;
  realm.make_ready_realm();
  std::vector<HostWarrior> players;
  for (int i = 0; i < 21; ++i) {
    HostWarrior w;
    w.name = i == 0 ? "Tester" : i == 4 ? "X" : "Local" + std::to_string(i);
    w.level = static_cast<std::int16_t>(i + 1);
    w.on_now = i == 0 ? 1 : 0;
    players.push_back(w);
  }
  realm.write_players(players);
  HostWarrior npc;
  npc.name = "Grey Watcher";
  npc.real_name = "NPC";
  npc.level = 9;
  realm.write_program_file("NPC.DAT",
                           std::string(reinterpret_cast<const char*>(host_warrior_bytes(npc).data()), 236));
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  auto mark = type_when_waiting(door, "w");
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_TRUE(door.shows("Listing of all VESK Players."));
  EXPECT_TRUE(door.shows("Number   Player's Name          Class  Level  Experience  Status  On Now?"));
  // The caller is on line; the others are not.
  EXPECT_TRUE(door.shows("    1) -   Tester                 Thief     1         1234  Alive     Yes"));
  EXPECT_TRUE(door.shows("    4) -   Local3                 Thief     4         1234  Alive     No"));
  EXPECT_TRUE(door.shows("   6) -   Local5"));  // the deleted account 4 keeps its number
  EXPECT_FALSE(door.screen_contains("   5) -"));
  EXPECT_TRUE(door.shows("  19) -   Local18"));   // the 18th line
  EXPECT_FALSE(door.screen_contains("Local19"));

  mark = type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, "Grey Watcher"));
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_TRUE(door.shows("Listing of all VESK Players."));
  EXPECT_TRUE(door.shows("  20) -   Local19"));
  EXPECT_TRUE(door.shows("Quenoran   Grey Watcher           Thief     9         1234  Alive     Yes"));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

// ---------------------------------------------------------------- the view mode

// Pages through a spy report (a pause after each part of it) until `after`
// comes.
testing::AssertionResult page_through(PtySession& door, std::string_view after) {
  for (int page = 0; page < 8; ++page) {
    const auto mark = type_when_waiting(door, " ");
    for (int wait = 0; wait < 1000; ++wait) {
      const std::string since = door.raw_since(mark);
      if (since.find(after) != std::string::npos) return testing::AssertionSuccess();
      if (since.find(kPressAnyKey) != std::string::npos) break;
      ::usleep(10 * 1000);
    }
  }
  return testing::AssertionFailure() << "no \"" << after << "\" after the report\n" << door.dump();
}

// Types the last answer of a visit and waits for the program to end.
std::optional<int> answer_until_exit(PtySession& door, std::string_view keys) {
  type_when_waiting(door, keys);
  return door.wait_exit();
}

// Every file of the realm with its bytes, the logs left out.
std::map<std::string, std::string> realm_files(const RealmFixture& realm) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(realm.root())) {
    if (!entry.is_regular_file() || entry.path().extension() == ".LOG") continue;
    files[entry.path().string()] = read_file(entry.path().string());
  }
  return files;
}

// The coordinator's league: realm 1 is this BBS.
void write_coordinator_league(const RealmFixture& realm) {
  realm.make_ready_realm();
  write_league_file(realm, {{1, "Test Realm"}, {2, "South Fen"}}, 1);
  write_realm_warriors(realm, 1, {{.name = "Gorrik Stonefist", .wins = 9},
                                  {.name = "Tamsin Reed", .wins = 2}});
  write_realm_warriors(realm, 2, {{.name = "Varn the Grim", .wins = 7},
                                  {.name = "Lissa Quickfingers", .wins = 5},
                                  {.name = "Brother Anselm", .wins = 1, .dead = true}});
}

TEST(CoordinatorView, ChooserCasesAndNoFileChanged) {
  RealmFixture realm;
  write_coordinator_league(realm);
  const auto before = realm_files(realm);
  PtySession door(realm.run({"view"}));
  ASSERT_TRUE(door.wait_for("ingle players"));
  type_when_waiting(door, "s");

  // A unique part of a name, asked without a list first.
  ASSERT_TRUE(door.wait_for("View a list of warriors?"));
  EXPECT_TRUE(door.shows("(N)o, y)es, b)y BBS, H)eal or q)uit"));
  type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for("Enter the name of the warrior to view:"));
  door.type("orri\r");
  ASSERT_TRUE(door.wait_for("Do you mean Gorrik Stonefist on Test Realm (Y/n, or quit) ?"));
  auto mark = type_when_waiting(door, "y");
  ASSERT_TRUE(door.wait_for_after(mark, "Gorrik Stonefist"));
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  ASSERT_TRUE(page_through(door, "Do you care to view another warrior?"));
  type_when_waiting(door, "y");

  // Several matches, offered one by one in listing order.
  ASSERT_TRUE(door.wait_for_after(mark, "View a list of warriors?"));
  mark = type_when_waiting(door, "\r");
  ASSERT_TRUE(door.wait_for_after(mark, "Enter the name of the warrior to view:"));
  door.type("E\r");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Gorrik Stonefist on Test Realm"));
  mark = type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Varn the Grim on South Fen"));
  mark = type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Lissa Quickfingers on South Fen"));
  mark = type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Tamsin Reed on Test Realm"));
  mark = type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Brother Anselm on South Fen"));
  mark = type_when_waiting(door, "q");  // quit: no invalid-name notice
  ASSERT_TRUE(door.wait_for_after(mark, "View a list of warriors?"));
  EXPECT_EQ(door.raw_since(mark).find("Invalid Name"), std::string::npos);

  // No match.
  type_when_waiting(door, "n");
  ASSERT_TRUE(door.wait_for_after(mark, "Enter the name of the warrior to view:"));
  door.type("zzz\r");
  ASSERT_TRUE(door.wait_for_after(mark, "zzz is an Invalid Name!  List the players for valid names."));
  mark = type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, "View a list of warriors?"));

  // Heal, then the question again.
  mark = type_when_waiting(door, "h");
  ASSERT_TRUE(door.wait_for_after(mark, "You look healthy to me!"));
  mark = type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, "View a list of warriors?"));

  // By BBS: the warriors of the second realm of the list, then the name.
  mark = type_when_waiting(door, "b");
  ASSERT_TRUE(door.wait_for_after(mark, "List warriors on BBS number (0 aborts)?:"));
  EXPECT_TRUE(door.shows("2) - South Fen"));
  mark = door.raw_size();
  door.type("2\r");
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  EXPECT_EQ(rank_of(door, "Varn the Grim"), 1);
  EXPECT_EQ(rank_of(door, "Brother Anselm"), 3);
  EXPECT_EQ(rank_of(door, "Gorrik Stonefist"), 0);
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_after(mark, "Enter the name of the warrior to view:"));
  door.type("lissa\r");
  ASSERT_TRUE(door.wait_for_after(mark, "Do you mean Lissa Quickfingers on South Fen"));
  mark = type_when_waiting(door, "\r");  // Enter takes him
  ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
  ASSERT_TRUE(page_through(door, "Do you care to view another warrior?"));
  EXPECT_EQ(answer_until_exit(door, "n"), 0);
  EXPECT_EQ(realm_files(realm), before);
}

TEST(CoordinatorView, EveryWarriorInOrderAndOnlyForTheCoordinator) {
  RealmFixture realm;
  write_coordinator_league(realm);
  const auto before = realm_files(realm);
  PtySession door(realm.run({"view"}));
  ASSERT_TRUE(door.wait_for("ingle players"));
  for (const char* name : {"Gorrik Stonefist", "Varn the Grim", "Lissa Quickfingers", "Tamsin Reed",
                           "Brother Anselm"}) {
    const auto mark = type_when_waiting(door, "a");
    ASSERT_TRUE(door.wait_for_after(mark, name));
    ASSERT_TRUE(door.wait_for_after(mark, std::string(kPressAnyKey)));
    ASSERT_TRUE(page_through(door, "Any key to continue or q)uit"));
  }
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for("End of list reached, press any key to exit"));
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(realm_files(realm), before);

  // Any other realm's sysop is turned away.
  write_league_file(realm, {{1, "Test Realm"}, {2, "South Fen"}}, 2);
  PtySession other(realm.run({"view"}));
  ASSERT_TRUE(other.wait_for("Sorry, but only the League Coordinator may view the player"));
  ASSERT_TRUE(other.wait_for(kPressAnyKey));
  type_when_waiting(other, " ");
  EXPECT_EQ(other.wait_exit(), 0);
}

}  // namespace
}  // namespace kes::test
