// The league file: this realm's number, the link table and the settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "league/interbbs_config.h"
#include "store/decimal_text.h"

namespace kes {
namespace {

// fmemopen (POSIX) serves the string as a read-only FILE*, so the reader is tested without files.
// Mode "r" never writes through the cast-away const.
std::vector<std::string> lines_of(const std::string& text) {
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  EXPECT_NE(stream, nullptr);
  std::vector<std::string> lines = read_league_lines(stream);
  std::fclose(stream);
  return lines;
}

LeagueTable table_of(const std::string& text) {
  LeagueTable table;
  apply_league_lines(lines_of(text), table);
  return table;
}

// The first address 1:2/30 contains 1:2/3, the third block uses a lower-case keyword, names carry
// blanks and a "; comment", and LinkLocation is an extra key.
const std::string kThreeRealms =
    "; The Kessavar league\r\n"
    "Max_Resurrections 7\r\n"
    "LinkWith 1:2/30\r\n"
    "  LinkName  Thirty Oaks   \r\n"
    "LinkNumber 4\r\n"
    "LinkWith 1:2/3\r\n"
    "LinkName Three Rivers ; the hub\r\n"
    "LinkNumber 9\r\n"
    "LinkLocation Somewhere\r\n"
    "linkwith 5:5/5\r\n"
    "LinkName Lower Case\r\n"
    "LinkNumber 12\r\n";

struct OwnNumberCase {
  const char* what;
  std::string file;
  std::string address;
  int expected;
};

// The address is searched as an exact-case substring of LinkWith lines, skipping lines that start
// with ";" after blanks. The first match wins, and the next exact-case LinkNumber after it gives
// the number, even one from a later block. Only the low byte is kept (256 gives 0, the local game;
// 257 gives 1). An empty address matches the first LinkWith, and junk or a missing number gives 0.
TEST(LeagueOwnNumber, FoundByExactCaseSubstringSearch) {
  const OwnNumberCase cases[] = {
      {"own block", "LinkWith 1:2/3\nLinkNumber 9\n", "1:2/3", 9},
      {"empty address takes the first LinkWith", kThreeRealms, "", 4},
      {"1:2/3 is found inside 1:2/30 when that comes first", kThreeRealms, "1:2/3", 4},
      {"exact address of the second block", kThreeRealms, "Thirty", 0},
      {"lower-case linkwith is not this BBS's line", kThreeRealms, "5:5/5", 0},
      {"address not in the file", kThreeRealms, "9:9/9", 0},
      {"block without LinkNumber takes the next block's",
       "LinkWith 1:1/1\nLinkName One\nLinkWith 2:2/2\nLinkNumber 6\n", "1:1/1", 6},
      {"LinkNumber 0 is a local game", "LinkWith 1:1/1\nLinkNumber 0\n", "1:1/1", 0},
      {"LinkNumber 256 is a local game", "LinkWith 1:1/1\nLinkNumber 256\n", "1:1/1", 0},
      {"LinkNumber 257 is realm 1", "LinkWith 1:1/1\nLinkNumber 257\n", "1:1/1", 1},
      {"commented LinkWith is skipped", "  ; LinkWith 1:1/1\nLinkNumber 3\nLinkWith 1:1/1\nLinkNumber 4\n",
       "1:1/1", 4},
      {"junk number", "LinkWith 1:1/1\nLinkNumber abc\n", "1:1/1", 0},
      {"missing number", "LinkWith 1:1/1\nLinkNumber\n", "1:1/1", 0},
      {"no LinkNumber after the line", "LinkWith 1:1/1\nLinkName X\n", "1:1/1", 0},
      {"lower-case linknumber is not taken", "LinkWith 1:1/1\nlinknumber 3\nLinkNumber 8\n", "1:1/1", 8},
      {"tabs around the number", "LinkWith 1:1/1\n\tLinkNumber\t 17 ; c\n", "1:1/1", 17},
  };
  for (const OwnNumberCase& c : cases) {
    EXPECT_EQ(find_own_realm_number(lines_of(c.file), c.address), c.expected) << c.what;
  }
}

// Lines before the first LinkWith are ignored, and the builder matches keywords in any case.
// Addresses are cut to 23 characters and names to 20, with trailing blanks and "; comment"
// removed. The number is kept in 16 bits: 70000 becomes 4464.
TEST(LeagueLinkTable, RealmsInFileOrderWithCutNamesAndAddresses) {
  const LeagueTable table = table_of(
      "LinkName Before any realm\n"
      "LinkNumber 99\n" +
      kThreeRealms +
      "LinkWith 123456789012345678901234567890\n"
      "LinkName A name longer than twenty chars\n"
      "LinkNumber 70000\n");
  ASSERT_EQ(table.links.size(), 4u);
  EXPECT_EQ(table.links[0].link_address, "1:2/30");
  EXPECT_EQ(table.links[0].link_name, "Thirty Oaks");
  EXPECT_EQ(table.links[0].link_number, 4);
  EXPECT_EQ(table.links[1].link_name, "Three Rivers");
  EXPECT_EQ(table.links[1].link_number, 9);
  EXPECT_EQ(table.links[2].link_address, "5:5/5");  // the builder ignores letter case
  EXPECT_EQ(table.links[2].link_number, 12);
  EXPECT_EQ(table.links[3].link_address, "12345678901234567890123");
  EXPECT_EQ(table.links[3].link_name, "A name longer than t");
  EXPECT_EQ(table.links[3].link_number, 70000 - 65536);
}

// ESC and BEL become blanks, while the printable bytes of the sequences stay.
TEST(LeagueLinkTable, ControlBytesOfARealmNameBecomeBlanks) {
  const LeagueTable table = table_of("LinkWith 1:1/1\nLinkName Dusk\x1b]0\x07moor\x1b[2J\nLinkNumber 3\n");
  ASSERT_EQ(table.links.size(), 1u);
  EXPECT_EQ(table.links[0].link_name, "Dusk ]0 moor [2J");
}

// own_realm gives the supplied system name, listed numbers their LinkName, and anything else,
// negatives included, "BBS n (Unknown)".
TEST(LeagueLinkTable, RealmNamesByNumber) {
  LeagueTable table = table_of(kThreeRealms);
  table.own_realm = 9;
  EXPECT_EQ(realm_name_in(table, "My BBS", 9), "My BBS");
  EXPECT_EQ(realm_name_in(table, "My BBS", 4), "Thirty Oaks");
  EXPECT_EQ(realm_name_in(table, "My BBS", 7), "BBS 7 (Unknown)");
  EXPECT_EQ(realm_name_in(table, "My BBS", -5), "BBS -5 (Unknown)");
}

TEST(LeagueSettings, DefaultsWhenAbsent) {
  const LeagueSettings s = table_of("LinkWith 1:1/1\n").settings;
  EXPECT_EQ(s.tourney_length, -1);
  EXPECT_EQ(s.max_resurrections, 3);
  EXPECT_EQ(s.max_human_fights, -1);
  EXPECT_EQ(s.max_forest_fights, -1);
  EXPECT_EQ(s.max_interbbs_fights, 5);
  EXPECT_EQ(s.max_gold_transferred, 1000000);
  EXPECT_EQ(s.max_gems_transferred, 25);
  EXPECT_EQ(s.max_inventory_transferred, 5);
  EXPECT_EQ(s.min_army_cost, 10000000);
  EXPECT_EQ(s.army_cost_per_player, 1000000);
  EXPECT_EQ(s.max_army_cost, 100000000);
  EXPECT_FLOAT_EQ(s.courier_percentage, 0.02f);
  EXPECT_FALSE(s.check_for_cheating);
  EXPECT_FALSE(s.check_for_illegal_igms);
  EXPECT_TRUE(s.check_for_dupes);
}

// Each setting keeps its width. tourney_length is 16 bits (70000 gives 4464), max_resurrections
// and max_interbbs_fights are signed 8 bits (300 gives 44, 128 gives -128), and 32-bit values
// saturate. A number is read up to the first non-digit, flags are true only for "true" in any
// case, and unknown keys are ignored.
TEST(LeagueSettings, EveryKeywordWithItsWidth) {
  const LeagueSettings s = table_of(
                               "tourney_length 70000\n"
                               "MAX_RESURRECTIONS 300\n"
                               "Max_Human_Fights 20\n"
                               "Max_Forest_Fights -3\n"
                               "Max_InterBBS_Fights 128\n"
                               "Max_Gold_Transferred 99999999999\n"
                               "Max_Gems_Transferred -1\n"
                               "Max_Inventory_Transferred 7xyz\n"
                               "Min_Army_Cost +5\n"
                               "Army_Cost_Per_Player 12 ; per head\n"
                               "Max_Army_Cost -2147483649\n"
                               "Courier_Percentage 2.5\n"
                               "Check_For_Cheating TRUE\n"
                               "Check_For_Illegal_IGMs tRuE\n"
                               "Check_For_Dupes no\n"
                               "Use_Wagon_Wheel TRUE\n"
                               "Min_Wall_Cost 5\n")
                               .settings;
  EXPECT_EQ(s.tourney_length, 70000 - 65536);
  EXPECT_EQ(s.max_resurrections, 44);
  EXPECT_EQ(s.max_human_fights, 20);
  EXPECT_EQ(s.max_forest_fights, -3);
  EXPECT_EQ(s.max_interbbs_fights, -128);
  EXPECT_EQ(s.max_gold_transferred, 2147483647);
  EXPECT_EQ(s.max_gems_transferred, -1);
  EXPECT_EQ(s.max_inventory_transferred, 7);
  EXPECT_EQ(s.min_army_cost, 5);
  EXPECT_EQ(s.army_cost_per_player, 12);
  EXPECT_EQ(s.max_army_cost, -2147483647 - 1);
  EXPECT_FLOAT_EQ(s.courier_percentage, 0.025f);
  EXPECT_TRUE(s.check_for_cheating);
  EXPECT_TRUE(s.check_for_illegal_igms);
  EXPECT_FALSE(s.check_for_dupes);
}

// 255 wraps to -1 in 8 bits, and an empty value gives 0. A repeated key takes its last value. The
// flag needs the whole value to be "true", so "yes" and "TRUE junk" both give false.
TEST(LeagueSettings, EdgeValues) {
  struct Case {
    const char* line;
    int resurrections;
    bool dupes;
  };
  const Case cases[] = {
      {"Max_Resurrections 255\nCheck_For_Dupes true\n", -1, true},
      {"Max_Resurrections -1\nCheck_For_Dupes yes\n", -1, false},
      {"Max_Resurrections\nCheck_For_Dupes\n", 0, false},
      {"Max_Resurrections 4\nMax_Resurrections 6\nCheck_For_Dupes TRUE junk\n", 6, false},
  };
  for (const Case& c : cases) {
    const LeagueSettings s = table_of(c.line).settings;
    EXPECT_EQ(s.max_resurrections, c.resurrections) << c.line;
    EXPECT_EQ(s.check_for_dupes, c.dupes) << c.line;
  }
}

TEST(LeagueSettings, CourierPercentageJunkGivesZero) {
  for (const char* value : {"abc", "nan", "inf", "-", "1e999"}) {
    const LeagueSettings s = table_of(std::string("Courier_Percentage ") + value + "\n").settings;
    EXPECT_EQ(s.courier_percentage, 0.0f) << value;
  }
}

// The rest of an overlong line is dropped up to its line end, so the count stays at 3 and the name
// is still cut to 20.
TEST(LeagueFileReading, OverlongLinesAreCutNotSplit) {
  const std::string long_name(200, 'N');
  const std::string text = "LinkWith 1:1/1\nLinkName " + long_name + " LinkWith 9:9/9\r\nLinkNumber 3\n";
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), kLeagueLineLength);
  const LeagueTable table = table_of(text);
  ASSERT_EQ(table.links.size(), 1u);
  EXPECT_EQ(table.links[0].link_name, std::string(20, 'N'));
  EXPECT_EQ(table.links[0].link_number, 3);
  // The text past character 87 is no line of its own, so 9:9/9 is not found.
  EXPECT_EQ(find_own_realm_number(lines, "9:9/9"), 0);
}

// Both CR LF and LF end a line, an empty line stays as "", and a last line without an end is kept.
TEST(LeagueFileReading, LineEndsAndLastLineWithoutEnd) {
  const std::vector<std::string> lines = lines_of("a\r\nb\n\nc");
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
}

// The link table has no cap at 300 entries, but the own number keeps only its low byte: 300 gives
// 44.
TEST(LeagueFileReading, ThreeHundredRealms) {
  std::string text;
  for (int i = 1; i <= 300; ++i) {
    text += "LinkWith 1:1/" + std::to_string(i) + "\nLinkName Realm " + std::to_string(i) +
            "\nLinkNumber " + std::to_string(i) + "\n";
  }
  const LeagueTable table = table_of(text);
  ASSERT_EQ(table.links.size(), 300u);
  EXPECT_EQ(table.links[299].link_number, 300);
  EXPECT_EQ(find_own_realm_number(lines_of(text), "1:1/300"), 300 % 256);
}

// Random bytes before a valid block neither stop the reader nor hide the block.
TEST(LeagueFileReading, BinaryJunkDoesNotCrash) {
  std::string junk;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    junk.push_back(static_cast<char>(state >> 16));
  }
  junk += "\nLinkWith 1:1/1\nLinkNumber 5\n";
  const LeagueTable table = table_of(junk);
  EXPECT_GE(table.links.size(), 1u);
  EXPECT_EQ(find_own_realm_number(lines_of(junk), "1:1/1"), 5);
}

// The 30-byte length keeps the NUL inside the string. The NUL ends the line's content, so "cd" is
// lost.
TEST(LeagueFileReading, NulEndsTheLine) {
  const std::string text("LinkWith 1:1/1\nLinkName Ab\0cd\n", 30);
  const LeagueTable table = table_of(text);
  ASSERT_EQ(table.links.size(), 1u);
  EXPECT_EQ(table.links[0].link_name, "Ab");
}

// Leading blanks are skipped, one sign is allowed, and digits are read until the first non-digit.
// With no digits the result is 0, and overflow saturates at the largest int.
TEST(LeagueDecimal, ReadsLikeTheLeagueFile) {
  EXPECT_EQ(read_decimal_prefix("  42"), 42);
  EXPECT_EQ(read_decimal_prefix("-7x"), -7);
  EXPECT_EQ(read_decimal_prefix("+3"), 3);
  EXPECT_EQ(read_decimal_prefix("x3"), 0);
  EXPECT_EQ(read_decimal_prefix(""), 0);
  EXPECT_EQ(read_decimal_prefix(std::string(400, '9')), 2147483647);
}

}  // namespace
}  // namespace kes
