// The league's start-of-visit checks as a caller meets them: a BBS user
// already playing on another realm, fight counts beyond the league's
// limits, and add-on modules the league does not allow.
#include <gtest/gtest.h>

#include "tests/support/demo_realm.h"
#include "tests/support/league_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

// Matched as a substring of the door's output, so seeing it means the main menu has been drawn;
// journey_back types "j" at that menu.
constexpr std::string_view kMainMenu = "ourney back";

// A realm numbered 2 in a league with realm 1, the caller "Test Caller" on
// account 0, and these league settings.
void make_league_realm(const RealmFixture& realm, const std::string& settings,
                       const HostWarrior& caller = HostWarrior{}) {
  realm.make_ready_realm("1");
  realm.write_players({caller});
  // Realm 2 is named as this BBS. The trailing text gives the league's name, which the duplicate
  // notice shows as "Inter-BBS League 42".
  write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}}, 2, "League 42\n");
  // The settings are appended to the configuration that make_ready_realm wrote, so they add to its
  // defaults; an empty string leaves it unchanged.
  realm.write_program_file("INTERBBS.CFG", realm.read_program_file("INTERBBS.CFG") + settings);
}

void journey_back(PtySession& door) {
  // An ASSERT failing here returns only from this helper, so the calling test goes on and reports
  // its own failures too.
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(LeagueChecksE2E, DuplicatesOnlyAcrossRealms) {
  struct Case {
    const char* what;
    const char* settings;
    int realm_with_the_name;
    bool duplicate;
  };
  const Case cases[] = {
      {"another realm", "", 1, true},
      {"this realm only", "", 2, false},
      {"check off", "Check_For_Dupes FALSE\n", 1, false},
  };
  for (const Case& c : cases) {
    RealmFixture realm;
    make_league_realm(realm, c.settings);
    // The caller's handle is "Tester", yet the match is on real name, and "TEST caller" against
    // "Test Caller" still counts as a duplicate in the first case, so letter case is ignored.
    write_realm_warriors(realm, c.realm_with_the_name,
                         {{.name = "Gorrik"}, {.name = "Twin", .real_name = "TEST caller"}});
    PtySession door(realm.visit());
    // Without a duplicate the visit reaches the main menu as usual and is left from there.
    if (!c.duplicate) {
      journey_back(door);
      continue;
    }
    ASSERT_TRUE(door.wait_for("Do this")) << c.what;
    EXPECT_TRUE(door.shows("Duplicate player name found in the Inter-BBS League 42"));
    EXPECT_TRUE(door.shows("Test Caller was already found in the database on"));
    EXPECT_TRUE(door.shows("North Keep.  If you are not playing on that BBS, then"));
    // Declining the deletion ends the visit with errorlevel 0 and keeps account 0's handle
    // "Tester", as the check below confirms.
    door.type("n");
    EXPECT_EQ(door.wait_exit(), 0) << c.what;
    EXPECT_EQ(length_byte_text(realm.read_host_file("PLAYER.DAT"), 0), "Tester");
  }
}

TEST(LeagueChecksE2E, DeletingTheDuplicateEndsWith246AndAWarriorNamedX) {
  RealmFixture realm;
  make_league_realm(realm, "");
  write_realm_warriors(realm, 1, {{.name = "Twin", .real_name = "Test Caller"}});
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for("Do this"));
  door.type("y");
  ASSERT_TRUE(door.wait_for("Your character was deleted successfully."));
  type_when_waiting(door, " ");
  // Errorlevel 246 separates an account deleted this way from an ordinary exit, which returns 0.
  EXPECT_EQ(door.wait_exit(), 246);
  const std::string players = realm.read_host_file("PLAYER.DAT");
  EXPECT_EQ(length_byte_text(players, 0), "X");
  EXPECT_EQ(length_byte_text(players, 21), "X");
  // Offset 170 of the record holds the on-now flag, cleared by the deletion.
  EXPECT_EQ(players[170], 0);  // not on now
  EXPECT_NE(realm.read_program_file("KESSA001.LOG").find("Test Caller deleted their account on this BBS"),
            std::string::npos);
}

TEST(LeagueChecksE2E, CheatRecordBeyondTheFightLimits) {
  struct Case {
    const char* limits;
    std::int16_t forest_fights;
    std::int16_t player_fights;
    bool recorded;
  };
  const Case cases[] = {
      {"Max_Forest_Fights 20\nMax_Human_Fights 10\n", 23, 0, false},
      {"Max_Forest_Fights 20\nMax_Human_Fights 10\n", 24, 0, true},
      {"Max_Forest_Fights 20\nMax_Human_Fights 10\n", 0, 11, true},
      {"Max_Forest_Fights 20\nMax_Human_Fights -1\n", 90, 90, false},
  };
  for (const Case& c : cases) {
    RealmFixture realm;
    HostWarrior caller;
    // Every case runs with three kids: against a forest limit of 20, 23 fights pass and 24 are
    // recorded. With a human limit of -1, even 90 forest fights leave no record.
    caller.kids = 3;
    caller.forest_fights = c.forest_fights;
    caller.player_fights = c.player_fights;
    make_league_realm(realm, std::string("Check_For_Cheating TRUE\n") + c.limits, caller);
    PtySession door(realm.visit());
    journey_back(door);  // the caller is never told
    // A record is four 16-bit little-endian fields, the last two the fight counts; the counts stay
    // below 128, so one char per low byte holds them. When nothing is recorded, the file reads
    // back empty.
    const std::string expected = c.recorded ? std::string{2, 0, 0, 0, static_cast<char>(c.forest_fights), 0,
                                                          static_cast<char>(c.player_fights), 0}
                                            : std::string{};
    EXPECT_EQ(realm.read_program_file("PLAYINFO.DAT"), expected) << c.forest_fights << " " << c.limits;
  }
}

// Each name is padded with NULs to a 13-byte record: "ARENA.EXE" has 9 characters and gets 4 NULs.
// A longer name would be cut to 13.
std::string allowed_names(const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) {
    std::string record = name;
    record.resize(13, '\0');
    bytes += record;
  }
  return bytes;
}

TEST(LeagueChecksE2E, IllegalModuleEndsTheVisit) {
  RealmFixture realm;
  make_league_realm(realm, "Check_For_Illegal_IGMs TRUE\n");
  realm.write_program_file("IGMINFO.DAT", allowed_names({"KESSAVAR.EXE", "ARENA.EXE"}));
  // Lines starting with ';' are comments. Each path line is followed by a display line carrying
  // backtick colour codes. "kessavar.exe" passes against "KESSAVAR.EXE", so file names compare
  // without case. "`!Che`3at `2Module" is shown as "Cheat Module" with the codes stripped.
  realm.write_host_file("3RDPARTY.DAT",
                        "; the add-ons\r\n"
                        "C:\\GAMES\\kessavar.exe * c:\\vesk\\\r\n"
                        "`!Kessavar\r\n"
                        "/bbs/bad/CHEAT.EXE * /bbs/vesk/\r\n"
                        "`!Che`3at `2Module\r\n"
                        "/bbs/arena/ARENA.EXE * /bbs/vesk/\r\n"
                        "`!Arena\r\n");
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for("Press any key"));
  EXPECT_TRUE(door.shows("ILLEGAL IGM: Cheat Module"));
  EXPECT_FALSE(door.screen_contains("ILLEGAL IGM: Kessavar"));
  EXPECT_FALSE(door.screen_contains("ILLEGAL IGM: Arena"));
  EXPECT_TRUE(door.shows("The above IGMs are not allowed in this network game,"));
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
  // The refusal ends the visit before the main menu is ever drawn.
  EXPECT_FALSE(door.raw_output().find(kMainMenu) != std::string::npos);
  // Only a refusal writes this four-byte file; the comments-only test checks that it is absent
  // when nothing is refused.
  EXPECT_EQ(realm.read_program_file("NEWDATA.DAT"), std::string({2, 0, 1, 0}));
}

TEST(LeagueChecksE2E, CommentsOnlyAddOnListLetsEveryonePlay) {
  RealmFixture realm;
  make_league_realm(realm, "Check_For_Illegal_IGMs TRUE\n");
  realm.write_program_file("IGMINFO.DAT", allowed_names({"KESSAVAR.EXE"}));
  // With only comment lines there is no module to check, so the visit goes on to the main menu.
  realm.write_host_file("3RDPARTY.DAT", "; nothing installed\n; yet\n");
  PtySession door(realm.visit());
  journey_back(door);
  EXPECT_FALSE(realm.program_file_exists("NEWDATA.DAT"));
}

TEST(LeagueChecksE2E, MissingAllowedListEndsTheVisit) {
  RealmFixture realm;
  make_league_realm(realm, "Check_For_Illegal_IGMs TRUE\n");
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for("Press any key"));
  // A missing allowed list also ends the visit, after an error message that gives the file's full
  // path; the errorlevel is still 0.
  EXPECT_NE(door.raw_output().find("ERROR: Opening " + realm.program_dir() + "IGMINFO.DAT"), std::string::npos);
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
}

}  // namespace
}  // namespace kes::test

namespace kes::test {
namespace {

// The demo league's Fenna Rook (account 20) is the same BBS user as a warrior
// of Ironwood Keep; Kaelen Ashford is nobody else.
TEST(LeagueChecksE2E, DemoRealmStopsTheDuplicate) {
  DemoRealm demo({.account = 20});
  // A failed demo setup stops the test here rather than as a time-out in the waits below.
  ASSERT_TRUE(demo.made);
  PtySession door(demo.visit());
  ASSERT_TRUE(door.wait_for("Do this"));
  EXPECT_TRUE(door.shows("Olga Berg was already found in the database on"));
  EXPECT_TRUE(door.shows("Ironwood Keep.  If you are not playing on that BBS, then"));
  door.type("n");
  EXPECT_EQ(door.wait_exit(), 0);
}

}  // namespace
}  // namespace kes::test
