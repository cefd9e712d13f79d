// The colour help screen as the caller sees it, cell by cell, and the
// colour delimiter around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mail/colour_help.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"

namespace kes {
namespace {

// A row as its text with every change of attribute marked "{AA}" (hex).
std::string row_with_colours(const VirtualScreen& screen, int row) {
  // Trailing cells are trimmed only while they are blank and have a zero background nibble, so a
  // blank on a coloured background still shows. Columns are 1-based, and a fully blank row yields
  // "".
  std::string out;
  int last = VirtualScreen::kCols;
  while (last > 0 && screen.char_at(row, last) == ' ' && (screen.attr_at(row, last) & 0xF0) == 0) --last;
  // Starting at -1, which no attribute equals, makes the first cell always emit a mark.
  int attr = -1;
  for (int col = 1; col <= last; ++col) {
    if (screen.attr_at(row, col) != attr) {
      attr = screen.attr_at(row, col);
      char mark[8];
      std::snprintf(mark, sizeof mark, "{%02X}", static_cast<unsigned>(attr));
      out += mark;
    }
    out += cp437_to_utf8(screen.char_at(row, col));
  }
  return out;
}

struct Door {
  // Declaration order builds the kit before the visit that binds to it.
  explicit Door(Graphics graphics) : kit(make_scripted_kit(graphics)), visit(*kit) { kit->start(); }
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

// The screen while the help waits for its key: the caller hangs up there,
// so the screen is not restored.
const VirtualScreen& screen_at_the_key(Door& door) {
  // No key is queued, so the help's key wait ends the session with KitExited. The returned screen
  // is therefore the help itself, not the restored one.
  EXPECT_THROW(colour_help(door.visit), KitExited);
  return door.kit->screen();
}

TEST(ColourHelp, WindowedScreenOfAnAnsiCaller) {
  const std::vector<std::string> expected = {
      "",
      "{07}  {02}┌───────────────────────────{0A} Color Help Screen {02}───────────────────────────┐",
      "{07}  {02}│    {0A}If you want to use {04}C{01}O{0F}L{06}O{03}R{05}S{0A} in your messages, just enclose the {02}        │",
      "{07}  {02}│ {0A} following color names in back-quotes (e.g. `red`) within your message.{02} │",
      "{07}  {02}│ {0A}  To use the background colors or modifiers, use the following format{02}   │",
      "{07}  {02}│ {0A}          `[Modifier] [Foreground] on [Modifier] [Background]`.{02}         │",
      "{07}  {02}│                                                                         │",
      "{07}  {02}│                                                                         │",
      "{07}  {02}│        {0A}Foreground Colors        {02}          {0A}Background Colors        {02}     │",
      "{07}  {02}│ {08}  Black   {01}  Blue    {02}  Green        {07}  Black   {17}  Blue    {27}  Green   {02}       │",
      "{07}  {02}│ {03}  Cyan    {04}  Red     {05}  Magenta {02}     {37}  Cyan    {47}  Red     {57}  Magenta {02}       │",
      "{07}  {02}│ {06}  Brown   {07}  White   {06}  Yellow  {02}     {67}  Brown   {70}  White   {02}                 │",
      "{07}  {02}│                                                                         │",
      "{07}  {02}│        {0A}Color Modifiers{02}                      {0A}Some Examples       {02}        │",
      "{07}  {02}│ {0A}  Bright    {02}Dark    {82}Flashing{02}       {71}`Blue on grey`{07} {1C}`Bright red on blue`{02}  │",
      "{07}  {02}│                                    {07}  {CF}`Bright white on flashing red`{02}     │",
      "{07}  {02}│                                                                         │",
      "{07}  {02}│                     < {0A}Press any key to continue{02} >                       │",
      "{07}  {02}└─────────────────────────────────────────────────────────────────────────┘",
      "",
      "",
      "",
      "",
      "",
      "",
  };
  Door door(Graphics::Ansi);
  const VirtualScreen& screen = screen_at_the_key(door);
  // Rows are 1-based while the expected vector is 0-based, hence row − 1.
  for (int row = 1; row <= VirtualScreen::kRows; ++row) {
    EXPECT_EQ(row_with_colours(screen, row), expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
}

// Without cursor movement: the padding of "Foreground Colors" falls after
// its line end, and "Background Colors" shares a line with the first
// background colours.
TEST(ColourHelp, ScreenOfAPlainCaller) {
  const std::vector<std::string> expected = {
      "Color Help Screen",
      " (Note: you may not be able to see colors, but others will)",
      "   If you want to use COLORS in your messages, just enclose the",
      " following color names in back-quotes (e.g. `red`) within your message.",
      "  To use the background colors or modifiers, use the following format",
      "          `[Modifier] [Foreground] on [Modifier] [Background]`.",
      "Foreground Colors",
      "        Black     Blue      Green",
      "  Cyan      Red       Magenta",
      "  Brown     White     Yellow",
      "Background Colors          Black     Blue      Green",
      "  Cyan      Red       Magenta",
      "  Brown     White",
      "Color Modifiers  Bright    Dark    Flashing",
      "Some Examples       `Blue on grey` `Bright red on blue`",
      "  `Bright white on flashing red`",
      "                         < Press any key to continue >",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
  };
  Door door(Graphics::Plain);
  const VirtualScreen& screen = screen_at_the_key(door);
  for (int row = 1; row <= VirtualScreen::kRows; ++row) {
    EXPECT_EQ(screen.row_utf8(row), expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
}

// A key is typed before the help runs, so it returns normally. The screen cells must match the
// snapshot taken before. Printing a backquoted colour name afterwards must change the attribute,
// which shows the backquote is the active delimiter again.
TEST(ColourHelp, GivesBackTheScreenAndTheBackquote) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    Door door(graphics);
    door.kit->print("`bright red`A letter in the making");
    const std::vector<std::uint16_t> before = door.kit->screen().cells();
    door.kit->type(" ");
    colour_help(door.visit);
    EXPECT_EQ(door.kit->screen().cells(), before);
    EXPECT_EQ(door.kit->colour_delimiter(), '`');
    door.kit->print("`bright yellow`x");
    EXPECT_EQ(door.kit->attribute(), 0x0E);
  }
}

// The line drops while the tilde is the delimiter: whatever the exit does,
// it does with the backquote.
TEST(ColourHelp, HangUpOnTheTildeLinesLeavesTheBackquote) {
  // The first, scoped run only finds where the help body begins in the output. The second run
  // drops the line four bytes into that body, while the tilde delimiter is in force. The exit hook
  // then records the delimiter that was in effect at that moment.
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    std::size_t tilde_text_at = 0;
    {
      Door door(graphics);
      door.kit->type(" ");
      colour_help(door.visit);
      tilde_text_at = door.kit->output().find("If you want to use");
      ASSERT_NE(tilde_text_at, std::string::npos);
    }
    Door door(graphics);
    char delimiter_at_exit = 0;
    door.kit->set_before_exit([&] { delimiter_at_exit = door.kit->colour_delimiter(); });
    door.kit->drop_line_after(tilde_text_at + 4);
    EXPECT_THROW(colour_help(door.visit), KitExited);
    // The later help text never appears, confirming the drop happened mid-screen.
    EXPECT_EQ(door.kit->output().find("following color names"), std::string::npos);
    EXPECT_EQ(delimiter_at_exit, '`');
    EXPECT_EQ(door.kit->colour_delimiter(), '`');
  }
}

}  // namespace
}  // namespace kes
