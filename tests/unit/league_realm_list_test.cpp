// The league table read from the program directory, realm names through the
// visit, and the numbered realm list with its pages.
#include <gtest/gtest.h>

#include <string>

#include "league/league_table.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::LeagueRealm;

// Counts matches including overlapping ones, because each search restarts one byte past the last
// match start: "aaa" holds "aa" twice.
int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Restarts the kit with a config file that names the system, so realm_name for this realm returns
// that name.
void start_kit_with_system_name(LeagueRealm& realm, const std::string& name) {
  realm.dir.write("KESSAVAR.CFG", "SystemName " + name + "\r\n");
  realm.kit->setup().config_file = realm.dir.file("KESSAVAR.CFG");
  realm.kit->start();
}

// With no INTERBBS.CFG, the read resets own_realm to 0, empties the links and restores default
// settings (max_resurrections 9 goes back to 3). It also prints a notice naming the path and
// creates no file.
TEST(ReadLeagueTable, MissingFileForcesALocalGame) {
  LeagueRealm realm(0);
  realm.visit.league.own_realm = 7;
  realm.visit.league.settings.max_resurrections = 9;
  read_league_table(realm.visit);
  EXPECT_EQ(realm.visit.league.own_realm, 0);
  EXPECT_TRUE(realm.visit.league.links.empty());
  EXPECT_EQ(realm.visit.league.settings.max_resurrections, 3);
  EXPECT_NE(realm.kit->output().find("Unable to open " + realm.dir.file("INTERBBS.CFG") +
                                     ", forcing local game."),
            std::string::npos);
  EXPECT_FALSE(realm.exists("INTERBBS.CFG"));
}

// own_realm comes from the LinkNumber in the block whose LinkWith holds this_bbs_address, here 4.
// Both blocks still enter the link table.
TEST(ReadLeagueTable, OwnNumberTableAndSettingsFromTheFile) {
  LeagueRealm realm(0);
  realm.visit.settings.this_bbs_address = "1:2/3";
  realm.dir.write("INTERBBS.CFG",
                  "Max_InterBBS_Fights 9\r\n"
                  "LinkWith 1:2/3\r\nLinkName Home\r\nLinkNumber 4\r\n"
                  "LinkWith 1:2/4\r\nLinkName Away\r\nLinkNumber 5\r\n");
  read_league_table(realm.visit);
  EXPECT_EQ(realm.visit.league.own_realm, 4);
  ASSERT_EQ(realm.visit.league.links.size(), 2u);
  EXPECT_EQ(realm.visit.league.links[1].link_name, "Away");
  EXPECT_EQ(realm.visit.league.settings.max_interbbs_fights, 9);
  EXPECT_EQ(realm.kit->output().find("Unable"), std::string::npos);
}

// A second read replaces the table instead of appending to it, so one block gives one link.
TEST(ReadLeagueTable, ReadingAgainStartsAfresh) {
  LeagueRealm realm(0);
  realm.dir.write("INTERBBS.CFG", "LinkWith 1:1/1\nLinkNumber 3\n");
  read_league_table(realm.visit);
  read_league_table(realm.visit);
  EXPECT_EQ(realm.visit.league.links.size(), 1u);
}

// This realm's own number gives the configured system name rather than its LinkName. Other listed
// numbers give their LinkName, and unlisted ones give "BBS n (Unknown)".
TEST(RealmName, ThisRealmIsTheSystemName) {
  LeagueRealm realm(4);
  start_kit_with_system_name(realm, "Castle Rock BBS");
  realm.add_link(4, "Listed Name");
  realm.add_link(5, "Away");
  EXPECT_STREQ(realm_name(realm.visit, 4), "Castle Rock BBS");
  const std::string away = realm_name(realm.visit, 5);
  EXPECT_EQ(away, "Away");
  EXPECT_STREQ(realm_name(realm.visit, 7), "BBS 7 (Unknown)");
}

// Adds links 1 to count named "Realm 1", "Realm 2" and so on, and returns the realm for chaining.
LeagueRealm& with_realms(LeagueRealm& realm, int count) {
  for (int i = 1; i <= count; ++i) realm.add_link(i, "Realm " + std::to_string(i));
  return realm;
}

// One pause follows each full 24 realms, i.e. realms / 24: 23 gives none, 24 and 25 give one, 48
// and 49 give two. Each case types exactly one key per pause, and keys_left of 0 proves each pause
// took one key.
TEST(RealmList, PagesOfTwentyFour) {
  struct Case {
    int realms;
    int pauses;
  };
  for (const Case c : {Case{1, 0}, Case{23, 0}, Case{24, 1}, Case{25, 1}, Case{48, 2}, Case{49, 2}}) {
    LeagueRealm realm(1);
    with_realms(realm, c.realms);
    realm.kit->type(std::string(static_cast<std::size_t>(c.pauses), ' '));
    show_realm_list(realm.visit);
    EXPECT_EQ(count_of(realm.kit->output(), "Press any key to continue"), c.pauses) << c.realms;
    EXPECT_EQ(realm.kit->keys_left(), 0u) << c.realms;
  }
}

// After the pause at 24 realms the screen is cleared, so realm 25 stands alone on row 1.
TEST(RealmList, TwentyFiveRealmsShowTheLastAloneOnTheNewScreen) {
  LeagueRealm realm(1);
  with_realms(realm, 25);
  realm.kit->type(" ");
  show_realm_list(realm.visit);
  const VirtualScreen& screen = realm.kit->screen();
  EXPECT_EQ(screen.row_text(1), "    25) - Realm 25");
  EXPECT_EQ(screen.row_text(2), "");
}

// Two realms share a row, and each name is padded or cut to 25 columns. "Realm 1" has 7
// characters, so 18 pad blanks plus the 2 separating blanks make the gap of 20. The long name
// keeps its first 25 characters.
TEST(RealmList, TwoToALine) {
  LeagueRealm realm(1);
  with_realms(realm, 3);
  realm.add_link(4, "A very long realm name that is cut");
  show_realm_list(realm.visit);
  const VirtualScreen& screen = realm.kit->screen();
  const std::string gap(20, ' ');  // the name's room of 25 and two blanks
  EXPECT_EQ(screen.row_text(1), "     1) - Realm 1" + gap + "  2) - Realm 2");
  EXPECT_EQ(screen.row_text(2), "     3) - Realm 3" + gap + "  4) - A very long realm name th");
}

// With own realm 0 the list prints only the not-set-up notice, even though links exist.
TEST(RealmList, LocalGameSaysSo) {
  LeagueRealm realm(0);
  with_realms(realm, 3);
  show_realm_list(realm.visit);
  EXPECT_NE(realm.kit->output().find("This Game has NOT been setup for Inter-BBS"), std::string::npos);
  EXPECT_EQ(realm.kit->output().find("Realm 1"), std::string::npos);
}

}  // namespace
}  // namespace kes
