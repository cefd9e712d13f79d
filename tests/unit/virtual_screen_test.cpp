/*
 * Checks a VirtualScreen model of an 80 by 25 ANSI terminal by feeding it byte strings and reading
 * back its rows, cursor, attributes and raw cells. Most cases are table-driven, and each one
 * starts from a fresh screen, so no state leaks between cases. Other tests cover scrolling,
 * printable runs drawn in one call against byte-by-byte feeding, SGR colours mapped into a PC
 * attribute byte, sequences split across feeds, and cell save and restore. They also cover CP437
 * translation to and from UTF-8, and a seeded random test checks that arbitrary input keeps the
 * cursor in range and the parser usable.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/doorkit/virtual_screen.h"

namespace kes {
namespace {

using namespace std::string_literals;

// One table row: the bytes fed to a fresh screen, the expected text of the leading rows, and the
// cursor position afterwards. Any row past the listed ones must come out empty.
struct ScreenCase {
  const char* name;
  std::string input;
  std::vector<std::string> rows;  // rows 1.. as CP437 bytes, trailing blanks cut
  // Both cursor fields are 1-based, as the cursor position sequences are.
  int cursor_row;
  int cursor_col;
};

// Used for the 78- and 80-column lines and for the 500-digit parameter below.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The table is a function-local static returned by reference, built on first use and shared by
// every iteration of the test loop.
const std::vector<ScreenCase>& screen_cases() {
  // Worked case, tab stops at column 80: after 78 x's the cursor is at 79. The first tab moves it
  // to 80, and the second finds no further stop and stays. Z then lands in column 80 and the
  // cursor wraps to 2,1. In the broken sequence case, the CR ends the unfinished sequence and
  // still acts, so b lands on row 2.
  static const std::vector<ScreenCase> cases = {
      {"plain text", "Hello", {"Hello"}, 1, 6},
      {"CR LF", "ab\r\ncd", {"ab", "cd"}, 2, 3},
      {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, 2, 5},
      {"backspace is not destructive", "abc\b\bX", {"aXc"}, 1, 3},
      {"backspace stops at column 1", "\b\bA", {"A"}, 1, 2},
      {"destructive backspace echo", "abc\b \b", {"ab"}, 1, 3},
      {"tab to next stop", "a\tb", {"a       b"}, 1, 10},
      {"tab stops at column 80", repeat('x', 78) + "\t\tZ", {repeat('x', 78) + " Z"}, 2, 1},
      {"bell and NUL leave no trace", "a\a\0b"s, {"ab"}, 1, 3},
      {"control glyphs are drawn", "\x10\x11", {"\x10\x11"}, 1, 3},
      {"wrap at column 80", repeat('a', 80) + "b", {repeat('a', 80), "b"}, 2, 2},
      {"cursor position", "\x1b[3;5HX", {"", "", "    X"}, 3, 6},
      {"cursor position with f", "\x1b[2;2fY", {"", " Y"}, 2, 3},
      {"cursor position defaults home", "abc\x1b[HZ", {"Zbc"}, 1, 2},
      {"cursor position clamps", "\x1b[99;99H", {}, 25, 80},
      {"cursor moves", "\x1b[5;10H\x1b[2A\x1b[3C\x1b[B\x1b[4DQ", {"", "", "", "        Q"}, 4, 10},
      {"moves clamp at the edges", "\x1b[50A\x1b[50DX", {"X"}, 1, 2},
      {"save and restore with s/u", "\x1b[3;3H\x1b[s\x1b[1;1HA\x1b[uB", {"A", "", "  B"}, 3, 4},
      {"save and restore with ESC 7/8", "\x1b[2;4H\x1b" "7\x1b[HA\x1b" "8B", {"A", "   B"}, 2, 5},
      {"erase to end of line", "abcdef\x1b[1;3H\x1b[K", {"ab"}, 1, 3},
      {"erase to start of line", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, 1, 3},
      {"erase whole line", "abcdef\x1b[1;3H\x1b[2K", {""}, 1, 3},
      {"erase below", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[J", {"aaa", "b"}, 2, 2},
      {"erase above", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[1J", {"", "  b", "ccc"}, 2, 2},
      {"erase all homes the cursor", "aaa\r\nbbb\x1b[2J", {}, 1, 1},
      {"form feed clears", "aaa\fb", {"b"}, 1, 2},
      {"unknown sequences are swallowed", "a\x1b[?25lb\x1b[5nc\x1b(Bd", {"abcd"}, 1, 5},
      {"broken sequence gives back the control byte", "a\x1b[12\r\nb", {"a", "b"}, 2, 2},
      {"overlong parameters are ignored", "\x1b[" + repeat('9', 500) + "HX", {"X"}, 1, 2},
      {"huge numbers clamp", "\x1b[99999999999999999999;3H", {}, 25, 3},
  };
  return cases;
}

// Every one of the kRows rows is compared, not just the listed ones, so stray output anywhere on
// the screen fails the case.
TEST(VirtualScreen, TextAndCursorSequences) {
  for (const ScreenCase& c : screen_cases()) {
    // All cases run inside one test, so the trace names the case that failed.
    SCOPED_TRACE(c.name);
    VirtualScreen screen;
    screen.feed(c.input);
    for (int row = 1; row <= VirtualScreen::kRows; ++row) {
      // Rows are 1-based while the vector is 0-based, hence row - 1; missing rows mean an empty
      // string.
      std::string expected =
          row <= static_cast<int>(c.rows.size()) ? c.rows[static_cast<std::size_t>(row - 1)] : "";
      EXPECT_EQ(screen.row_text(row), expected) << "row " << row;
    }
    EXPECT_EQ(screen.cursor_row(), c.cursor_row);
    EXPECT_EQ(screen.cursor_col(), c.cursor_col);
  }
}

TEST(VirtualScreen, ScrollsAtTheBottom) {
  VirtualScreen screen;
  for (int i = 1; i <= 26; ++i) screen.feed("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(screen.row_text(1), "line 3");
  EXPECT_EQ(screen.row_text(24), "line 26");
  EXPECT_EQ(screen.row_text(25), "");
  EXPECT_EQ(screen.cursor_row(), 25);
}

// Writing X into cell 25,80 moves the cursor past the last cell, which scrolls at once. The row
// holding "top" leaves the screen, the X row rises to 24, and the cursor lands at 25,1.
TEST(VirtualScreen, WritingTheBottomRightCellScrolls) {
  VirtualScreen screen;
  screen.feed("top\x1b[25;80HX");
  EXPECT_EQ(screen.row_text(1), "");
  EXPECT_EQ(screen.row_text(24), repeat(' ', 79) + "X");
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_col(), 1);
}

// A run drawn at once lands as the same text fed a byte at a time would,
// wrapping at the margin and scrolling, except that it stops short of the
// bottom right cell, which would scroll the caller's screen.
TEST(VirtualScreen, PrintableRunDrawsAsByteByByteAndStopsBeforeTheLastCell) {
  // A start position, a run length, and the expected count returned by draw_printable.
  struct RunCase {
    int row, col;
    std::size_t length;
    std::size_t drawn;  // how much of the run lands
  };
  // Worked case {20, 40, 600}: row 20 has 41 cells from column 40, and rows 21 to 25 add 400,
  // giving 441. Leaving out the bottom right cell gives 440. With {25, 70, 30}, columns 70 to 79
  // hold 10 bytes.
  const RunCase cases[] = {
      {1, 1, 10, 10},     // inside a row
      {3, 75, 6, 6},      // exactly to the margin
      {3, 75, 20, 20},    // across the margin
      {2, 1, 400, 400},   // several rows
      {20, 40, 600, 440}, // down to the last cell, never scrolling
      {25, 70, 9, 9},     // the last row, short of its last cell
      {25, 70, 30, 10},   // the last row stops before its last cell
      {25, 80, 5, 0},     // nothing when at the last cell
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " +" + std::to_string(c.length));
    std::string run;
    // The bytes cycle from '!' through 'z', so every one is printable and none is a control or
    // escape byte.
    for (std::size_t i = 0; i < c.length; ++i) run += static_cast<char>('!' + i % 90);
    VirtualScreen whole, bytes;
    for (VirtualScreen* screen : {&whole, &bytes}) {
      // Both screens get the same non-default attribute and position, so comparing cells() checks
      // attributes as well as characters.
      screen->feed("\x1b[1;33m");
      screen->move_to(c.row, c.col);
    }
    // printable_run counts the leading printable bytes, which here is the whole run.
    EXPECT_EQ(whole.printable_run(run), run.size());
    EXPECT_EQ(whole.draw_printable(run), c.drawn);
    // Only the drawn prefix is fed byte by byte, since feeding more would scroll the reference
    // screen.
    for (std::size_t i = 0; i < c.drawn; ++i) bytes.feed(run.substr(i, 1));
    EXPECT_EQ(whole.cells(), bytes.cells());
    EXPECT_EQ(whole.cursor_row(), bytes.cursor_row());
    EXPECT_EQ(whole.cursor_col(), bytes.cursor_col());
  }
}

// An SGR string and the attribute byte it should leave current and on the next written cell.
struct AttrCase {
  const char* sgr;
  std::uint8_t attr;
};

TEST(VirtualScreen, ColoursMapToThePcAttribute) {
  // Worked case "\x1b[5;1;37;41m" gives 0xCF: blink 0x80, red background 0x40, bright 0x08 and
  // white 0x07. 22 cancels bold, so "1;31" then "22" is back to 0x04. 49 restores the default
  // background, and the unknown 99 leaves 0x07.
  const AttrCase cases[] = {
      {"\x1b[0m", 0x07},          {"\x1b[m", 0x07},         {"\x1b[31m", 0x04},
      {"\x1b[34m", 0x01},         {"\x1b[33m", 0x06},       {"\x1b[36m", 0x03},
      {"\x1b[1;31m", 0x0C},       {"\x1b[1;33m", 0x0E},     {"\x1b[37;44m", 0x17},
      {"\x1b[5;1;37;41m", 0xCF},  {"\x1b[30;47m", 0x70},    {"\x1b[1m\x1b[0;32m", 0x02},
      {"\x1b[1;5;35;46m", 0xBD},  {"\x1b[1;31m\x1b[22m", 0x04},
      {"\x1b[41m\x1b[49m", 0x07}, {"\x1b[99m", 0x07},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.sgr)));
    VirtualScreen screen;
    screen.feed(std::string(c.sgr) + "X");
    EXPECT_EQ(screen.attr(), c.attr);
    EXPECT_EQ(screen.attr_at(1, 1), c.attr);
    EXPECT_EQ(screen.char_at(1, 1), 'X');
  }
}

// An erase fills cells with the attribute current at that moment. The blue background clear gives
// 0x17 everywhere, and the later red erase of row 3 leaves row 2 at 0x17.
TEST(VirtualScreen, ErasingUsesTheCurrentAttribute) {
  VirtualScreen screen;
  screen.feed("\x1b[44m\x1b[2J");
  EXPECT_EQ(screen.attr_at(1, 1), 0x17);
  EXPECT_EQ(screen.attr_at(25, 80), 0x17);
  screen.feed("\x1b[0m\x1b[3;1H\x1b[41m\x1b[K");
  EXPECT_EQ(screen.attr_at(3, 80), 0x47);
  EXPECT_EQ(screen.attr_at(2, 80), 0x17);
}

TEST(VirtualScreen, SequencesSplitAcrossFeeds) {
  VirtualScreen screen;
  // One byte per feed call, so the parser must keep a half-read sequence between calls.
  for (char c : std::string("\x1b[1;31m\x1b[4;7HOK")) screen.feed(std::string(1, c));
  EXPECT_EQ(screen.row_text(4), "      OK");
  EXPECT_EQ(screen.attr_at(4, 7), 0x0C);
}

// cells() and set_cells() carry characters and attributes together. 0x0A is the bold green written
// by "1;32".
TEST(VirtualScreen, CellsRoundTripForSaveAndRestore) {
  VirtualScreen screen;
  screen.feed("\x1b[1;32mSaved\x1b[10;10Hhere");
  std::vector<std::uint16_t> saved = screen.cells();
  screen.feed("\x1b[2Jgone");
  screen.set_cells(saved);
  EXPECT_EQ(screen.row_text(1), "Saved");
  EXPECT_EQ(screen.row_text(10), "         here");
  EXPECT_EQ(screen.attr_at(1, 1), 0x0A);
  screen.set_cells({1, 2, 3});  // wrong size: ignored
  EXPECT_EQ(screen.row_text(1), "Saved");
}

// row_utf8 translates CP437 and draws control bytes as glyphs, so 0x01 shows as ☺. contains()
// searches the UTF-8 view, so a raw CP437 byte is not found. text_utf8 joins the 25 rows with '\n'
// and adds no trailing one, giving 24 newlines.
TEST(VirtualScreen, Utf8ViewTranslatesCp437) {
  VirtualScreen screen;
  screen.feed("\xC9\xCD\xBB \xB0\xB1\xB2\xDB \x82t\x82 \x01");
  EXPECT_EQ(screen.row_utf8(1), "╔═╗ ░▒▓█ été ☺");
  EXPECT_TRUE(screen.contains("╔═╗"));
  EXPECT_FALSE(screen.contains("\xC9"));
  screen.feed("\r\nnext");
  EXPECT_EQ(screen.text_utf8(), screen.row_utf8(1) + "\nnext" + std::string(23, '\n'));
}

// With UTF-8 input on, decoded characters are stored as CP437 bytes, and the glyphs of control
// bytes are drawn rather than acted on. A character with no CP437 form, a sequence cut short, or a
// stray continuation byte becomes '?'. Whatever byte cut the sequence short is then handled
// normally.
TEST(VirtualScreen, Utf8InputLandsAsCp437) {
  struct Case {
    const char* name;
    std::string input;
    std::string row;  // CP437 bytes
  };
  const Case cases[] = {
      {"box drawing", "╔═╗ ░▒▓█", "\xC9\xCD\xBB \xB0\xB1\xB2\xDB"},
      {"control glyphs draw, not act", "a◙b♪c←d", "a\x0A" "b\x0D" "c\x1B" "d"},
      {"no CP437 form", "x€y", "x?y"},
      {"cut short by ASCII", "x\xE2\x95y", "x?y"},
      {"cut short by an escape", "x\xE2\x1b[1mz", "x?z"},
      {"stray continuation", "x\x95y", "x?y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualScreen screen;
    screen.set_utf8_input(true);
    screen.feed(c.input);
    EXPECT_EQ(screen.row_text(1), c.row);
  }
}

// Byte 0 is skipped. The 255 glyphs fill rows 1 to 3 (240 cells) and 15 cells of row 4. A newline
// has no glyph form, so it maps to -1 like the euro sign.
TEST(Cp437, EveryGlyphFindsItsByteAgain) {
  std::string bytes;
  std::string utf8;
  for (int c = 1; c <= 255; ++c) {
    bytes += static_cast<char>(c);
    utf8 += cp437_to_utf8(static_cast<unsigned char>(c), true);
  }
  VirtualScreen screen;
  screen.set_utf8_input(true);
  screen.feed(utf8);
  EXPECT_EQ(screen.row_text(1) + screen.row_text(2) + screen.row_text(3) + screen.row_text(4),
            bytes);
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(cp437_from_unicode(U'\n'), -1);
}

TEST(Cp437, TableSpotChecks) {
  struct Case {
    unsigned char byte;
    bool glyphs;
    const char* utf8;
  };
  // The glyphs flag chooses between passing control bytes and 0x7F through as themselves and
  // giving their drawn symbol.
  const Case cases[] = {
      {'A', false, "A"},      {0x80, false, "Ç"},      {0x9E, false, "₧"},
      {0x9F, false, "ƒ"},     {0xA9, false, "⌐"},      {0xB3, false, "│"},
      {0xC4, false, "─"},     {0xC5, false, "┼"},      {0xDA, false, "┌"},
      {0xD9, false, "┘"},     {0xDF, false, "▀"},      {0xE1, false, "ß"},
      {0xE6, false, "µ"},     {0xEE, false, "ε"},      {0xF9, false, "∙"},
      {0xFA, false, "·"},     {0xFE, false, "■"},      {0xFF, false, "\u00A0"},
      {0x0D, false, "\r"},    {0x1B, false, "\x1b"},   {0x7F, false, "\x7f"},
      {0x01, true, "☺"},      {0x10, true, "►"},       {0x1F, true, "▼"},
      {0x7F, true, "⌂"},      {0x14, true, "¶"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(cp437_to_utf8(c.byte, c.glyphs), c.utf8);
  }
  // The string overload leaves escape sequences and CR LF untouched and translates only the high
  // bytes.
  EXPECT_EQ(cp437_to_utf8(std::string_view("\x1b[1m\xDA\xC4\xBF\r\n")), "\x1b[1m┌─┐\r\n");
}

// Each high byte must give its own UTF-8 sequence of at least two bytes, so none can be mistaken
// for ASCII or for another byte.
TEST(Cp437, HighHalfIsDistinctAndNeverAscii) {
  std::vector<std::string> seen;
  for (int c = 0x80; c <= 0xFF; ++c) {
    std::string utf8 = cp437_to_utf8(static_cast<unsigned char>(c));
    ASSERT_GE(utf8.size(), 2u) << c;
    for (const std::string& other : seen) EXPECT_NE(utf8, other) << c;
    seen.push_back(utf8);
  }
}

TEST(VirtualScreen, RandomJunkNeverBreaksIt) {
  // The fixed seed makes any failing round reproducible.
  std::mt19937 random(20240501);
  const std::string pieces[] = {"\x1b", "[", ";", "?", "9", "H", "J", "K", "m", "s", "u", "\r",
                                "\n", "\b", "\t", "\f", "\x7f", "\xff", "\0"s, "7", "8"};
  for (int round = 0; round < 300; ++round) {
    VirtualScreen screen;
    std::string junk;
    for (int i = 0; i < 2000; ++i) {
      // Half the bytes are random and half are pieces that tend to form sequences and control
      // actions.
      if (random() % 2 == 0) {
        junk += static_cast<char>(random() % 256);
      } else {
        junk += pieces[random() % std::size(pieces)];
      }
    }
    screen.feed(junk);
    ASSERT_GE(screen.cursor_row(), 1);
    ASSERT_LE(screen.cursor_row(), VirtualScreen::kRows);
    ASSERT_GE(screen.cursor_col(), 1);
    ASSERT_LE(screen.cursor_col(), VirtualScreen::kCols);
    // A reset and clear afterwards must still draw OK on row 1, which shows the parser has not
    // been left stuck inside a sequence.
    screen.feed("\x1b[0m\x1b[2JOK");
    ASSERT_EQ(screen.row_text(1), "OK");
  }
}

}  // namespace
}  // namespace kes
