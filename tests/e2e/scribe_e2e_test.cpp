// The scribe through the terminal: a description dictated in the form, sent
// to the other realms or kept at home, and the rules of the tournament.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

// Text the tests wait for to know that the scribe's menu is on screen again.
constexpr std::string_view kScribeMenuShown = "uit visiting";

// Two bytes, low first: -5 gives 0xFB then 0xFF, a 16-bit little-endian field as the expected
// output file holds it.
std::string le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// wait_for_after looks only at output after the mark taken before typing, so a menu line already
// on screen cannot satisfy the wait too early.
void step(PtySession& door, std::string_view keys, std::string_view until) {
  const std::size_t mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, until)) << keys;
}

struct ScribeVisit {
  // Opens a visit on a ready node-1 realm in a two-realm league, then walks through the conjurer
  // into the scribe's menu.
  ScribeVisit() {
    realm.make_ready_realm("1");
    write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}}, 2);
    const LaunchOptions options = realm.visit();
    door.emplace(options);
    EXPECT_TRUE(door->wait_for("ourney back"));
    step(*door, "v", "isit the conjurer");
    step(*door, "t", kScribeMenuShown);
  }
  // Dictates a first line, stops with /S on the second and answers the question.
  void dictate(char send) {
    step(*door, "d", "to stop editing");
    // The field starts with the warrior's first description: erased first.
    door->type(std::string(20, '\b') + "A tall warrior\r");
    // /s on the second line stops editing and leaves that line empty.
    door->type("/s\r");
    ASSERT_TRUE(door->wait_for("the other BBSs"));
    // y or n answers whether the description goes to the other BBSs.
    step(*door, std::string(1, send), kScribeMenuShown);
  }
  // Waiting for the exit after the hang-up lets the program finish writing its files before the
  // tests read them.
  void leave() {
    door->hang_up();
    ASSERT_TRUE(door->wait_exit_status());
  }

  RealmFixture realm;
  // Declared after realm, so it is destroyed before realm; optional because the session can only
  // be built once the realm is ready.
  std::optional<PtySession> door;
};

TEST(ScribeE2E, DictationSentToEveryOtherRealm) {
  ScribeVisit visit;
  visit.dictate('y');
  visit.leave();
  // Six description lines, each followed by a space and ~|, then the dying and killing lines the
  // warrior already had.
  const std::string text = "~|DESCRUPDATE~|A tall warrior ~| ~| ~| ~| ~| ~|"
                           "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!! ~|YES!, I knew I would conquer you. ~|";
  // Four 16-bit values, a zero byte and an asterisk, then the text's 16-bit length and the text
  // itself.
  EXPECT_EQ(visit.realm.read_program_file("OUT/KESVAMSG.DAT"),
            le16(-5) + le16(-6) + le16(0) + le16(2) + std::string(1, '\0') + "*" +
                le16(static_cast<int>(text.size())) + text);
  // Nobody of this realm gets it.
  EXPECT_FALSE(visit.realm.program_file_exists("0.MSG"));
  // Description lines sit in 80-byte fields from offset 80; the 15 bytes are the 14 letters and
  // their ending NUL.
  EXPECT_EQ(visit.realm.read_program_file("PLAYERS.INV").substr(80, 15), std::string("A tall warrior\0", 15));
}

TEST(ScribeE2E, DictationKeptAtHome) {
  ScribeVisit visit;
  visit.dictate('n');
  visit.leave();
  EXPECT_FALSE(visit.realm.program_file_exists("OUT/KESVAMSG.DAT"));
  EXPECT_EQ(visit.realm.read_program_file("PLAYERS.INV").substr(80, 15), std::string("A tall warrior\0", 15));
  // The second line was stopped with /S: empty.
  EXPECT_EQ(visit.realm.read_program_file("PLAYERS.INV")[160], '\0');
}

TEST(ScribeE2E, RulesAndMissingLeagueInstructions) {
  ScribeVisit visit;
  step(*visit.door, "i", "iew Special League Instructions");
  step(*visit.door, "r", "Press any key");
  EXPECT_TRUE(visit.door->shows("Tournament Length          : Unlimited days"));
  EXPECT_TRUE(visit.door->shows("Max Player Fights in VESK  : Unlimited"));
  step(*visit.door, " ", "iew Special League Instructions");
  step(*visit.door, "v", "There is no special League Instructions");
  step(*visit.door, " ", "iew Special League Instructions");
  step(*visit.door, "q", kScribeMenuShown);
  visit.leave();
}

}  // namespace
}  // namespace kes::test

namespace kes::test {
namespace {

// A plain-text caller dictates line by line; every answer replaces the line.
TEST(ScribeE2E, PlainCallerDictatesLineByLine) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_info("1", 0, false);
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}}, 2);
  const LaunchOptions options = realm.visit();
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("ourney back"));
  step(door, "v", "isit the conjurer");
  step(door, "t", kScribeMenuShown);
  step(door, "d", "How should I describe you");
  // All six answers are typed at once; each lands in its own 80-byte field, so six ends up at 80 +
  // 5 × 80 = 480.
  for (const char* line : {"one", "two", "three", "four", "five", "six"}) door.type(std::string(line) + "\r");
  ASSERT_TRUE(door.wait_for("how you die:"));
  door.type("I fall\r");
  ASSERT_TRUE(door.wait_for("kill another player:"));
  door.type("I win\r");
  ASSERT_TRUE(door.wait_for("the other BBSs"));
  step(door, "n", kScribeMenuShown);
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  const std::string inventory = realm.read_program_file("PLAYERS.INV");
  // 720 bytes are needed to cover the killing line's field, which runs from 640 to 720.
  ASSERT_GE(inventory.size(), 720u);
  EXPECT_EQ(inventory.substr(80, 4), std::string("one\0", 4));
  EXPECT_EQ(inventory.substr(480, 4), std::string("six\0", 4));
  EXPECT_EQ(inventory.substr(560, 7), std::string("I fall\0", 7));
  EXPECT_EQ(inventory.substr(640, 6), std::string("I win\0", 6));
  EXPECT_FALSE(realm.program_file_exists("OUT/KESVAMSG.DAT"));
}

TEST(ScribeE2E, ScoreTablesThroughTheScribe) {
  ScribeVisit visit;
  PtySession& door = *visit.door;
  constexpr std::string_view kScoreMenuShown = "top reading";
  step(door, "v", kScoreMenuShown);
  step(door, "4", "Ave Kills");
  // The average-kills table lists both realms of the league file.
  EXPECT_TRUE(door.wait_for("North Keep"));
  EXPECT_TRUE(door.wait_for("Test Realm"));
  step(door, " ", kScoreMenuShown);
  step(door, "5", "Total Kills");
  step(door, " ", kScoreMenuShown);
  step(door, "3", "Player's Handle");
  step(door, " ", kScoreMenuShown);
  // With no previous tournament, l shows one notice for the BBSs and, after a key, one for the
  // players.
  step(door, "l", "There is no record of the top BBSs for the previous tournament.");
  step(door, " ", "There is no record of the top players for the previous tournament.");
  step(door, " ", kScoreMenuShown);
  step(door, "s", kScribeMenuShown);
  visit.leave();
}

}  // namespace
}  // namespace kes::test
