// The player information screen, the spy report and the title screen, as a
// caller sees them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mail/player_info.h"
#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

struct Door {
  // Members are built in declaration order: dir, then kit, then visit, so *kit exists before visit
  // binds to it. All three paths of the visit point into the temporary directory.
  explicit Door(Graphics graphics) : kit(make_scripted_kit(graphics)), visit(*kit) {
    // The title set here is the one the title screen test expects to find on screen.
    kit->setup().program_title = "The Kessavar (tm) IGM";
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.paths.info_dir = dir.path();
  }
  // What was shown, without the ANSI control sequences.
  std::string text() { return strip_escape_sequences(kit->take_output()); }

  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

// A sample male warrior. married_to 1 should show "Mirela Thorn" from the roster the test sets up.
// Only the first skill and use points are non-zero, so the other two skills show None.
PlayerRecord kaelen() {
  PlayerRecord p;
  p.name.set("`2Kaelen Ashford");
  p.plain_name.set("Kaelen Ashford");
  p.gems = 14;
  p.hit_points = 94;
  p.max_hit_points = 110;
  p.gold = 5000;
  p.bank_gold = 12000;
  p.forest_fights = 12;
  p.player_fights = 3;
  p.weapon_name.set("Broadsword");
  p.strength = 68;
  p.armour_name.set("Chain Mail");
  p.defense = 45;
  p.lays = 4;
  p.charm = 12;
  p.experience = 23150;
  p.level = 5;
  p.player_kills = 6;
  p.married_to = 1;
  p.kids = 1;
  p.skill_points = {3, 0, 0};
  p.use_points = {2, 0, 0};
  p.skill_focus = 1;
  p.horse = 1;
  return p;
}

std::string pad(const std::string& text, std::size_t width) {
  // Pads with blanks up to the width; longer text is returned whole, never cut.
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
// A row of the two-column table: the left item fills 37 columns.
std::string row(const std::string& left_label, const std::string& left, const std::string& right) {
  // Two blanks, a 14-column label, ": " and a 17-column value add up to 35 columns. With the two
  // blanks after them, the right-hand item begins in column 38.
  return "  " + pad(left_label, 14) + ": " + pad(left, 17) + "  " + right;
}

// Row by row on the ANSI screen, with rows numbered from 1. The second skill line uses a different
// label spacing from the first.
TEST(PlayerInformation, ShowsTheWarriorLineByLine) {
  Door door(Graphics::Ansi);
  door.visit.player = kaelen();
  door.visit.roster = {{"Kaelen Ashford", 0, 0}, {"Mirela Thorn", 0, 1}};
  door.visit.node_info.fairy = true;
  // One key for the closing pause.
  door.kit->type("x");
  player_information(door.visit);

  const std::string expected[] = {
      "Kaelen Ashford's (Male) Information",
      std::string(79, '\0'),  // the separator, checked below
      row("Gems on Hand", "14", "Hit Points           : 94 of 110"),
      row("Gold on hand", "5000", "Gold in bank         : 12000"),
      row("Forest Fights", "12", "Player Fights Left   : 3"),
      "",
      row("Weapon", "Broadsword", "Attack Strength      : 68"),
      row("Armour", "Chain Mail", "Defensive Strength   : 45"),
      row("Total Lays", "4", "Charm                : 12"),
      row("Experience", "23150", "Current Player Level : 5"),
      row("Player Kills", "6", "Total Game Wins      : 0"),
      row("Married to", "Mirela Thorn", "Number of Your Kids  : 1"),
      "",
      std::string(29, ' ') + "Player Skills",
      row("Death Knight", "3", "Use Points           : 2"),
      "  Mystical       : " + pad("None", 17) + "  Use Points         : None",
      "  Thieving       : " + pad("None", 17) + "  Use Points         : None",
      "",
      "  You are currently interested in Warrior Skills.",
      "  You are travelling with a Horse.",
      "  You currently have a Fairy.",
      "",
  };
  const VirtualScreen& screen = door.kit->screen();
  for (int r = 1; r <= static_cast<int>(std::size(expected)); ++r) {
    // Row 2 is the box-drawing separator; its placeholder is skipped here and checked as UTF-8
    // below.
    if (r == 2) continue;
    EXPECT_EQ(screen.row_utf8(r), expected[r - 1]) << "row " << r;
  }
  std::string separator;
  for (int i = 0; i < 79; ++i) separator += "─";
  EXPECT_EQ(screen.row_utf8(2), separator);
  EXPECT_TRUE(screen.contains("Press any key to continue"));
  EXPECT_EQ(door.kit->keys_left(), 0u);  // the pause took the key
}

// In plain text the separator is 79 hyphens and lines end "\n\r". married_to −1 shows "Not
// Married" and sex 1 shows Female. A use-point count of 4 is shown even though the skill itself
// reads None. With no horse and no fairy, neither line appears.
TEST(PlayerInformation, PlainTextSeparatorAndAbsentExtras) {
  Door door(Graphics::Plain);
  PlayerRecord p = kaelen();
  p.married_to = -1;
  p.horse = 0;
  p.sex = 1;
  p.skill_focus = 7;
  p.skill_points = {0, 0, 0};
  p.use_points = {0, 4, 0};
  door.visit.player = p;
  door.kit->type("x");
  player_information(door.visit);
  const std::string text = door.text();
  EXPECT_NE(text.find("Kaelen Ashford's (Female) Information\n\r" + std::string(79, '-') + "\n\r"),
            std::string::npos);
  EXPECT_NE(text.find("  Married to    : " + pad("Not Married", 17) + "  "), std::string::npos);
  EXPECT_NE(text.find("  Death Knight   : " + pad("None", 17) + "  Use Points         : None"),
            std::string::npos);
  EXPECT_NE(text.find("  Mystical       : " + pad("None", 17) + "  Use Points           : 4"),
            std::string::npos);
  EXPECT_NE(text.find("interested in Thieving Skills."), std::string::npos);
  EXPECT_EQ(text.find("Horse"), std::string::npos);
  EXPECT_EQ(text.find("Fairy"), std::string::npos);
}

// For level 12, tiers open at 10, 50, 100, 200, 300 and 1000 times the level (120, 600, 1200,
// 2400, 3600, 12000 gold). A free view opens tiers 1–5 at once; tier 6 then needs 100 times the
// level (1200 for level 12). Level 100 needs 100000 gold for tier 6, more than 16 bits hold. Level
// 0 makes every threshold 0.
TEST(SpyReport, TiersByPaymentAgainstLevel) {
  struct Case {
    std::int16_t level;
    std::int32_t paid;
    bool free_view;
    const char* tiers;  // which of tiers 1-6 show
  };
  const Case cases[] = {
      {12, 120, false, "100000"},     // exactly 10 x level
      {12, 119, false, "000000"},     // one gold less: refused
      {12, 600, false, "110000"},
      {12, 1200, false, "111000"},
      {12, 2400, false, "111100"},
      {12, 3600, false, "111110"},
      {12, 11999, false, "111110"},
      {12, 12000, false, "111111"},   // the last tier of a level-12 warrior
      {1, 1000, false, "111111"},
      {1, 0, true, "111110"},         // the free view keeps the last tier
      {30000, 0, true, "111110"},
      {12, 1200, true, "111111"},     // free view and 100 x level
      {12, 1199, true, "111110"},
      {100, 100000, false, "111111"}, // thresholds pass 16 bits
      {100, 99999, false, "111110"},
      {0, 0, false, "111111"},
  };
  for (const Case& c : cases) {
    const SpyTiers tiers = spy_tiers(c.level, c.paid, c.free_view);
    std::string shown;
    // Tiers are read from index 1 to 6, so tier[0] is not looked at.
    for (int t = 1; t <= 6; ++t) shown += tiers.tier[t] ? '1' : '0';
    EXPECT_EQ(shown, c.tiers) << "level " << c.level << " paid " << c.paid << " free " << c.free_view;
  }
}

// A female level-12 warrior with the marker set for being dead. The Inn and SeenDragon markers
// read yes.
PlayerRecord sable() {
  PlayerRecord r;
  r.plain_name.set("Sable Wren");
  r.sex = 1;
  r.level = 12;
  r.on_now = 1;
  r.dead = kDeadMarker;
  r.hit_points = 230;
  r.max_hit_points = 245;
  r.weapon_number = 9;
  r.armour_number = 8;
  r.host_day = 41;
  r.married_to = -1;
  host_marker(r, HostMarker::Inn) = kHostYes;
  host_marker(r, HostMarker::SeenDragon) = kHostYes;
  host_marker(r, HostMarker::WeirdEvent) = 4;  // only 5 means yes
  last_day_played(r) = 40;
  last_day_reincarnated(r) = 30;
  time_entered(r).set("23:59");
  return r;
}

TEST(SpyReport, ExactlyTenTimesTheLevelTellsTheFirstTier) {
  Door door(Graphics::Ansi);
  // Three keys, one for each pause the report may take.
  door.kit->type("xxx");
  spy_report(door.visit, sable(), 120, false);
  const std::string told = door.text();
  EXPECT_NE(told.find("This is what I will tell you.\n\r"), std::string::npos);
  EXPECT_NE(told.find("Player Name  : Sable Wren\n\rPlayer Sex   : Female\n\r"
                      "Is Player On Now?         : Yes\n\rIs the Player in the Inn? : Yes\n\r"
                      "Is the Player Dead?       : Yes\n\r\n\r"),
            std::string::npos);
  // At exactly 120 gold only tier 1 is told: no marriage line and no refusal.
  EXPECT_EQ(told.find("Married to"), std::string::npos);
  EXPECT_EQ(told.find("pay me more"), std::string::npos);
}

TEST(SpyReport, OneGoldLessIsRefused) {
  Door door(Graphics::Ansi);
  door.kit->type("xxx");
  // 119 is one gold below 10 × 12, so nothing is told; the refusal names the warrior by plain
  // name.
  spy_report(door.visit, sable(), 119, false);
  const std::string told = door.text();
  EXPECT_NE(told.find("You will have to pay me more than that to find out anything about Sable Wren!\n\r\n\r"
                      "Remeber, I know how strong your opponents are and you must pay more for\n\r"
                      "information about stronger opponents.\n\r"),
            std::string::npos);
  EXPECT_EQ(told.find("Player Name"), std::string::npos);
}

TEST(SpyReport, EverythingForTheLastTierThenTheScreenComesBack) {
  Door door(Graphics::Ansi);
  // The screen is captured after some text and the output cleared, so `told` holds only the
  // report. The final check shows the report restores the captured screen.
  door.kit->print("before the report");
  const ScreenSnapshot before = door.kit->save_screen();
  door.kit->take_output();
  door.kit->type("xxx");
  spy_report(door.visit, sable(), 12000, false);
  const std::string told = door.text();
  for (const char* line : {
           "Last Day Played       : 40\n\r",
           "Last Day Reincarnated : 30\n\r",
           "Hit Points   : ( 230 of 245 ) \n\r",
           "Seen the Master?  : No\n\rSeen the Dragon?  : Yes\n\r",
           "Does the Player Have a Horse? : No\n\r",
           "\n\rPlayer is currently interested in : Thieving Skills\n\r",
           "You have given me so much money, that I will tell you everything else I know!\n\r",
           "Weapon Number : 9\n\rArmour Number : 8\n\r",
           "Should Weird Event Occur? : No\n\r",
           "Time Player Entered VESK  : 23:59\n\r",
           "Last Day On Stat used     : 41\n\r",
       }) {
    EXPECT_NE(told.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(door.kit->keys_left(), 0u);  // three pauses
  EXPECT_EQ(door.kit->save_screen().cells, before.cells);
}

// In ANSI the title sits in a box whose corners are code page 437 characters 218 and 217. The
// title starts at offset 6 of row 2, and the cursor ends at row 15, column 1. Plain text prints
// the same lines without the box.
TEST(TitleScreen, BoxForAnsiLinesForPlainText) {
  Door ansi(Graphics::Ansi);
  title_screen(ansi.visit);
  const VirtualScreen& screen = ansi.kit->screen();
  EXPECT_EQ(screen.char_at(1, 5), 218);  // the box's top-left corner
  EXPECT_EQ(screen.char_at(13, 75), 217);
  EXPECT_EQ(screen.row_text(2).find("The Kessavar (tm) IGM TM"), 6u);
  EXPECT_EQ(screen.row_text(12).find("Thank you to all the beta testers, users and friends."), 6u);
  EXPECT_EQ(screen.cursor_row(), 15);
  EXPECT_EQ(screen.cursor_col(), 1);

  Door plain(Graphics::Plain);
  title_screen(plain.visit);
  EXPECT_NE(plain.text().find("The Kessavar (tm) IGM TM\n\r\n\r"
                              "Thank you to all the beta testers, users and friends.\n\r\n\r"),
            std::string::npos);
}

}  // namespace
}  // namespace kes
