#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/scripted_kit.h"

namespace kes {
namespace {

struct DescriptionCase {
  const char* description;
  Attr attr;
};

TEST(KitColour, DescriptionsGiveTheirAttributes) {
  const DescriptionCase cases[] = {
      {"", 0x07},
      {"   ", 0x07},
      {"red", 0x04},
      {"Bright Red", 0x0C},
      {"bright red on blue", 0x1C},
      {"blue on grey", 0x71},
      {"white on black", 0x07},
      {"black on white", 0x70},
      {"brown", 0x06},
      {"yellow", 0x06},
      {"bright yellow", 0x0E},
      {"GREY", 0x07},
      {"bright Black", 0x08},
      {"Dark green", 0x02},
      {"dark cyan", 0x03},
      {"Bright Red flashing", 0x8C},
      {"Green on Flashing", 0x82},
      {"bright white on flashing red", 0xCF},
      {"flashing", 0x87},
      {"bright", 0x0F},
      {"dark", 0x07},
      {"red green blue", 0x14},  // a later colour replaces the background
      {"MAGENTA", 0x05},
      {"white\ton\tcyan", 0x37},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colour_description_attr(c.description), c.attr) << "\"" << c.description << "\"";
  }
}

TEST(KitColour, TextIsCutAtDescriptions) {
  auto pieces = split_colour_codes("a`red`b``c", '`');
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0].text, "a");
  EXPECT_TRUE(pieces[1].is_colour);
  EXPECT_EQ(pieces[1].attr, 0x04);
  EXPECT_EQ(pieces[2].text, "b");
  EXPECT_EQ(pieces[3].attr, 0x07);
  EXPECT_EQ(pieces[4].text, "c");

  // A delimiter without a partner, or one whose description would cross a
  // line end, is shown as it is.
  auto lone = split_colour_codes("it`s", '`');
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone[0].text, "it`s");
  auto across = split_colour_codes("a`b\r\n`red`c", '`');
  ASSERT_EQ(across.size(), 3u);
  EXPECT_EQ(across[0].text, "a`b\r\n");
  EXPECT_EQ(across[1].attr, 0x04);
}

TEST(KitColour, SgrSendsOnlyWhatChanges) {
  EXPECT_EQ(sgr_change(std::nullopt, 0x07), "\x1b[0;37;40m");
  EXPECT_EQ(sgr_change(0x07, 0x07), "");
  EXPECT_EQ(sgr_change(0x07, 0x01), "\x1b[34m");           // PC blue is ANSI 4
  EXPECT_EQ(sgr_change(0x01, 0x0C), "\x1b[1;31m");         // PC red is ANSI 1
  EXPECT_EQ(sgr_change(0x0C, 0x04), "\x1b[0;31;40m");      // bright off needs a reset
  EXPECT_EQ(sgr_change(0x04, 0x36), "\x1b[33;46m");        // brown on cyan
  EXPECT_EQ(sgr_change(0x07, 0x87), "\x1b[5m");
  EXPECT_EQ(sgr_change(0x87, 0x07), "\x1b[0;37;40m");
}

TEST(KitColour, PrintedColoursReachTheScreen) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->printf("`bright red on blue`%s``x", "Hi");
  EXPECT_EQ(kit->screen().row_text(1), "Hix");
  EXPECT_EQ(kit->screen().attr_at(1, 1), 0x1C);
  EXPECT_EQ(kit->screen().attr_at(1, 2), 0x1C);
  EXPECT_EQ(kit->screen().attr_at(1, 3), 0x07);
  EXPECT_EQ(kit->attribute(), 0x07);
}

TEST(KitColour, ChangedDelimiterShowsBackquotesAsTyped) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->set_colour_delimiter('~');
  kit->print(" ~bright green~following color names in back-quotes (e.g. `red`) within");
  EXPECT_EQ(kit->screen().row_text(1), " following color names in back-quotes (e.g. `red`) within");
  EXPECT_EQ(kit->screen().attr_at(1, 2), 0x0A);
  EXPECT_EQ(kit->screen().attr_at(1, 46), 0x0A);  // the backquoted word keeps the colour
  kit->set_colour_delimiter('`');
  kit->print("`red`x");
  EXPECT_EQ(kit->screen().attr_at(1, 58), 0x04);
  EXPECT_EQ(kit->screen().char_at(1, 58), 'x');
}

TEST(KitColour, PlainTextCallersGetNoEscapeCodes) {
  auto kit = make_scripted_kit(Graphics::Plain);
  kit->print("`bright red`Hello``");
  kit->set_cursor(5, 5);
  kit->clear_to_end_of_line();
  kit->set_attribute(0x1F);
  kit->display_emulated("\x1b[1;31mRed\x1b[0m");
  const std::string out = kit->output();
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out, "HelloRed");
}

// Output held by the door goes to the caller's line only when the door
// waits (for a key or in a sleep), when a few screens have gathered, or when
// the hold ends; a look for a key that does not wait sends nothing.
TEST(KitOutput, HeldOutputGoesWhenTheDoorWaitsOrTheHoldEnds) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->start();
  kit->type("xy");
  kit->take_output();
  {
    HeldOutput held(*kit);
    kit->print("one");
    kit->set_cursor(5, 5);
    kit->get_key(false);
    EXPECT_EQ(kit->take_output(), "");
    kit->sleep_ms(1);
    EXPECT_NE(kit->take_output().find("one"), std::string::npos);
    kit->print("two");
    EXPECT_EQ(kit->get_key(true), 'x');
    EXPECT_NE(kit->take_output().find("two"), std::string::npos);
    std::string screens;
    for (int line = 0; line < 300; ++line) screens += std::string(70, 'a') + "\r\n";
    kit->print(screens);
    EXPECT_GE(kit->take_output().size(), screens.size());
    kit->print("three");
    EXPECT_EQ(kit->take_output(), "");
  }
  EXPECT_NE(kit->take_output().find("three"), std::string::npos);
  kit->print("four");
  EXPECT_NE(kit->take_output().find("four"), std::string::npos);
}

}  // namespace
}  // namespace kes
