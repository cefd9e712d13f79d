// The alliances menu of the town: the tally, the magistrate's change of the
// allies, the vote, and the bytes of ALLYINFO and MAGIINFO they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

// Tails of menu text matched as substrings of the screen, not whole lines.
constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kAlliancesMenu = "ote for the Magistrate";
constexpr std::string_view kPressAnyKey = "Press any key to continue";

// Realm 2 of three, with the caller Tester (account 0), Bob and Cara.
void write_alliance_realm(const RealmFixture& realm) {
  realm.make_ready_realm();
  // Accounts follow vector order: Tester 0, Bob 1, Cara 2. The league lists realms 1 to 3, and
  // this realm is number 2.
  std::vector<HostWarrior> players(3);
  players[0].name = "Tester";
  players[1].name = "Bob";
  players[2].name = "Cara";
  realm.write_players(players);
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}, {3, "East March"}}, 2);
}

// Builds a 150-byte vote table indexed by voter account, each byte holding the chosen account.
// 0xFF marks no vote, which is what the first test expects after a visit with no vote.
// votes_with({{1, 2}}) sets byte 1 to 2, so Bob votes for Cara. Voters must be below 150.
std::string votes_with(std::vector<std::pair<int, int>> votes) {
  std::string table(150, '\xFF');
  for (const auto& [voter, chosen] : votes) table[static_cast<std::size_t>(voter)] = static_cast<char>(chosen);
  return table;
}

// Each step returns an AssertionResult, so ASSERT_TRUE at the call site shows which wait failed
// and the test stops there.
class AlliancesVisit {
 public:
  explicit AlliancesVisit(const RealmFixture& realm) : door_(realm.visit()) {}

  PtySession& door() { return door_; }

  // From the main menu through the town into the alliances menu.
  testing::AssertionResult enter() {
    if (auto r = door_.wait_for(kMainMenu); !r) return r;
    // The mark lets wait_for_after look only at output after the keys, so text already on screen
    // cannot satisfy the wait.
    auto mark = type_when_waiting(door_, "v");
    if (auto r = door_.wait_for_after(mark, ")alk back"); !r) return r;
    mark = type_when_waiting(door_, "a");
    return door_.wait_for_after(mark, kAlliancesMenu);
  }

  // Types `keys` at the menu (or a prompt) and waits for `text` after them.
  testing::AssertionResult choose(std::string_view keys, std::string_view text) {
    const auto mark = type_when_waiting(door_, keys);
    return door_.wait_for_after(mark, text);
  }

  // Walks back to the town and the main menu and journeys back.
  testing::AssertionResult leave() {
    // The first "w" leaves the alliances menu for the town, the second leaves the town for the
    // main menu, and "j" ends the visit.
    if (auto r = choose("w", ")alk back"); !r) return r;
    if (auto r = choose("w", kMainMenu); !r) return r;
    type_when_waiting(door_, "j");
    const auto code = door_.wait_exit();
    if (code != 0) return testing::AssertionFailure() << "the visit did not end with errorlevel 0";
    return testing::AssertionSuccess();
  }

 private:
  PtySession door_;
};

// With no votes cast, account 0 (Tester) is magistrate and may change alliances. Each realm starts
// at WAR, and changing realm 1 twice over two visits toggles it to ALLY and back.
TEST(Alliances, NoVotesMakeAccountZeroMagistrateWhoFlipsARealmOverTwoVisits) {
  RealmFixture realm;
  write_alliance_realm(realm);
  {
    AlliancesVisit visit(realm);
    ASSERT_TRUE(visit.enter());
    ASSERT_TRUE(visit.choose("a", std::string(kPressAnyKey)));
    EXPECT_TRUE(visit.door().shows("Current Magistrate: Tester"));
    EXPECT_TRUE(visit.door().shows("  Player's Handle      Votes"));
    EXPECT_FALSE(visit.door().screen_contains(" - 0"));  // nobody has a vote
    ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));

    ASSERT_TRUE(visit.choose("l", std::string(kPressAnyKey)));
    EXPECT_TRUE(visit.door().shows(
        "     1) - North Keep            ( WAR)  2) - Test Realm            ( WAR)"));
    EXPECT_TRUE(visit.door().shows("     3) - East March            ( WAR)"));
    ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));

    ASSERT_TRUE(visit.choose("c", "Enter the BBS number to change alliance"));
    ASSERT_TRUE(visit.choose("1\r", kAlliancesMenu));
    ASSERT_TRUE(visit.choose("l", std::string(kPressAnyKey)));
    EXPECT_TRUE(visit.door().shows("     1) - North Keep            (ALLY)"));
    ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));
    ASSERT_TRUE(visit.leave());
  }
  std::string allies = realm.read_program_file("ALLYINFO.2");
  // ALLYINFO.2 holds 257 bytes indexed by BBS number. Only byte 1, for realm 1, becomes 1.
  ASSERT_EQ(allies.size(), 257u);
  EXPECT_EQ(allies, std::string(1, '\0') + '\x01' + std::string(255, '\0'));
  // No vote was cast, so the vote table is written as 150 bytes of 0xFF.
  EXPECT_EQ(realm.read_program_file("MAGIINFO.2"), std::string(150, '\xFF'));

  {
    AlliancesVisit visit(realm);
    ASSERT_TRUE(visit.enter());
    ASSERT_TRUE(visit.choose("c", "Enter the BBS number to change alliance"));
    EXPECT_TRUE(visit.door().shows("     1) - North Keep            (ALLY)"));
    ASSERT_TRUE(visit.choose("1\r", kAlliancesMenu));
    ASSERT_TRUE(visit.leave());
  }
  EXPECT_EQ(realm.read_program_file("ALLYINFO.2"), std::string(257, '\0'));
}

// Bob votes for Cara and Cara for Bob, one vote each. The tie goes to Bob as the lower account.
// Tester is then not magistrate, so the change is refused and both files stay byte for byte as
// written.
TEST(Alliances, TieGoesToTheLowerAccountAndOthersAreRefused) {
  RealmFixture realm;
  write_alliance_realm(realm);
  const std::string votes = votes_with({{1, 2}, {2, 1}});
  realm.write_program_file("MAGIINFO.2", votes);
  AlliancesVisit visit(realm);
  ASSERT_TRUE(visit.enter());
  ASSERT_TRUE(visit.choose("a", std::string(kPressAnyKey)));
  EXPECT_TRUE(visit.door().shows("Current Magistrate: Bob"));
  EXPECT_TRUE(visit.door().shows("                 Bob - 001"));
  EXPECT_TRUE(visit.door().shows("                Cara - 001"));
  ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));

  ASSERT_TRUE(visit.choose("c", "You are not the Magistrate!  Ask"));
  EXPECT_TRUE(visit.door().wait_for("You are not the Magistrate!  Ask Bob to"));
  EXPECT_TRUE(visit.door().wait_for("to change the Alliances if you want them changed."));
  // Any key after the refusal returns to the menu; the "1" is not read as a BBS number.
  ASSERT_TRUE(visit.choose("1", kAlliancesMenu));
  ASSERT_TRUE(visit.leave());
  EXPECT_EQ(realm.read_program_file("ALLYINFO.2"), std::string(257, '\0'));
  EXPECT_EQ(realm.read_program_file("MAGIINFO.2"), votes);
}

TEST(Alliances, VoteByNameCountsAtOnceAndAnUnknownNameChangesNothing) {
  RealmFixture realm;
  write_alliance_realm(realm);
  realm.write_program_file("MAGIINFO.2", votes_with({{1, 2}}));
  AlliancesVisit visit(realm);
  ASSERT_TRUE(visit.enter());

  ASSERT_TRUE(visit.choose("v", "Who do you feel should be the Magistrate"));
  // "ar" is a part of "Cara", and the door asks whether that name is meant. Tester's vote then
  // gives Cara two votes, Bob's and Tester's, and she becomes magistrate before the visit ends.
  ASSERT_TRUE(visit.choose("ar\r", "Do you mean"));
  EXPECT_TRUE(visit.door().wait_for("Do you mean Cara (Y/n) ?"));
  ASSERT_TRUE(visit.choose("y", kAlliancesMenu));
  ASSERT_TRUE(visit.choose("v", "Who do you feel should be the Magistrate"));
  // An unknown name is refused and leaves the earlier vote in place, as the tally that follows
  // shows.
  ASSERT_TRUE(visit.choose("Nobody Here\r", "Nobody Here is an Invalid Name!"));
  ASSERT_TRUE(visit.choose("a", std::string(kPressAnyKey)));
  EXPECT_TRUE(visit.door().shows("Current Magistrate: Cara"));
  EXPECT_TRUE(visit.door().shows("                Cara - 002"));

  // A list first, then a player number: one vote each, the lower account wins.
  ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));
  ASSERT_TRUE(visit.choose("v", "Who do you feel should be the Magistrate"));
  ASSERT_TRUE(visit.choose("l\r", "Listing of all VESK Players."));
  // List number 2 is Bob, account 1: the stored table below records Tester's vote as 1. Tester's
  // vote moves from Cara to Bob, leaving one vote each, and the tie goes to Bob.
  ASSERT_TRUE(visit.choose("2\r", kAlliancesMenu));
  ASSERT_TRUE(visit.choose("a", std::string(kPressAnyKey)));
  EXPECT_TRUE(visit.door().shows("Current Magistrate: Bob"));
  EXPECT_TRUE(visit.door().shows("                 Bob - 001"));
  EXPECT_TRUE(visit.door().shows("                Cara - 001"));
  ASSERT_TRUE(visit.choose(" ", kAlliancesMenu));
  ASSERT_TRUE(visit.leave());
  // Each voter has one byte, so Tester's second vote replaced the first instead of adding to it.
  EXPECT_EQ(realm.read_program_file("MAGIINFO.2"), votes_with({{0, 1}, {1, 2}}));
}

}  // namespace
}  // namespace kes::test
