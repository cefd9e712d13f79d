#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "shell/screen_library.h"

namespace kes {
namespace {

std::string shifted(std::string text) {
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + kScrambleOffset);
  return text;
}

TEST(ScreenLibraryScrambling, UnscramblesByTheRule) {
  struct Row {
    std::string swapped_and_reversed;  // before the offset is added
    std::string plain;
  };
  const Row rows[] = {
      {"DEBCA", "ABCDE"},  // swap 1-2 and 3-4, then reverse
      {"BAC", "CBA"},      // three bytes: only the first pair swaps
      {"X", "X"},
      {"", ""},
      {"\r\nBCA", "ABC\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.plain);
    EXPECT_EQ(unscramble_library_text(shifted(row.swapped_and_reversed)), row.plain);
    EXPECT_EQ(scramble_library_text(row.plain), shifted(row.swapped_and_reversed));
  }
  // Blanks that end up trailing are dropped.
  EXPECT_EQ(unscramble_library_text(shifted("  AB")), "AB");
}

TEST(ScreenLibraryScrambling, RoundTripsEveryByteButTrailingBlanks) {
  std::string all;
  for (int c = 255; c >= 0; --c) all += static_cast<char>(c);
  EXPECT_EQ(unscramble_library_text(scramble_library_text(all)), all);
  EXPECT_EQ(unscramble_library_text(scramble_library_text("a b  ")), "a b");
}

TEST(ScreenLibraryFile, HeadersAndLineEnds) {
  EXPECT_EQ(library_line_content("abc\r\n"), "abc");
  EXPECT_EQ(library_line_content("abc\n"), "abc");
  EXPECT_EQ(library_line_content("abc"), "abc");
  EXPECT_EQ(library_line_content("ab\r\r\n"), "ab\r");
  EXPECT_TRUE(is_section_header("@#" + scramble_library_text("KESVA001")));
  EXPECT_EQ(section_name("@#" + scramble_library_text("KESVA001")), "KESVA001");
  EXPECT_FALSE(is_section_header("#@x"));
}

// A screen with the awkward parts: lines longer than a library line, blanks
// before line ends, a long run of blanks, an ending that would scramble into
// a header, a line feed alone, and no line end at the close.
std::string awkward_ansi_screen() {
  std::string screen = "\x1b[2J\x1b[1;33mWelcome   \r\n";
  screen += std::string(450, '\xdb') + "\r\n";
  screen += "x" + std::string(600, ' ') + "y\n";
  screen += std::string("ab\xb5\x98") + "cd\r\n";
  screen += std::string("\xb5\x98\xb5\x98\xb5\x98");
  screen += "\n\n\x1b[0mthe end";
  return screen;
}

TEST(ScreenLibraryBuild, GraphicsScreensComeBackByteForByte) {
  const std::vector<LibraryScreen> screens = {
      {"KESVA001", awkward_ansi_screen()},
      {"ZOQ_KEYS", "!|1K\r\n"},
      {"MONS0001", std::string(1000, '\xfe')},
      {"OBJS0001", "abc\xb5\x98"},  // ends in the two bytes that scramble to "@#"
  };
  for (LibraryKind kind : {LibraryKind::Ans, LibraryKind::Rip}) {
    const LibraryBuild build = build_screen_library(kind, screens);
    ASSERT_TRUE(build.errors.empty());
    EXPECT_TRUE(build.warnings.empty());
    const std::vector<LibrarySection> sections = parse_screen_library(build.bytes);
    ASSERT_EQ(sections.size(), screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
      EXPECT_EQ(sections[i].name, screens[i].name);
      EXPECT_EQ(section_screen_bytes(sections[i], kind), screens[i].bytes) << screens[i].name;
      for (const std::string& line : sections[i].lines) EXPECT_FALSE(line.ends_with(' '));
    }
  }
}

TEST(ScreenLibraryBuild, TextScreensGetDosLineEnds) {
  const LibraryBuild build = build_screen_library(
      LibraryKind::Asc, {{"KESVA001", "Line one\r\n\r\nLine three\r\n"},
                         {"KESVA002", "unix\nblanks   \nlast"}});
  ASSERT_TRUE(build.errors.empty());
  EXPECT_EQ(build.warnings.size(), 2u);  // the blanks and the missing last line end
  const std::vector<LibrarySection> sections = parse_screen_library(build.bytes);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(section_screen_bytes(sections[0], LibraryKind::Asc), "Line one\r\n\r\nLine three\r\n");
  EXPECT_EQ(section_screen_bytes(sections[1], LibraryKind::Asc), "unix\r\nblanks\r\nlast\r\n");
}

TEST(ScreenLibraryBuild, RefusesWhatItCannotKeep) {
  struct Row {
    const char* what;
    std::vector<LibraryScreen> screens;
  };
  const Row rows[] = {
      {"empty name", {{"", "x"}}},
      {"name too long", {{"KESVA0001", "x"}}},
      {"path in the name", {{"../ETC", "x"}}},
      {"same name twice", {{"KESVA001", "x"}, {"kesva001", "y"}}},
      {"byte that scrambles to a line feed", {{"KESVA001", "a\x7f"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LibraryBuild build = build_screen_library(LibraryKind::Ans, row.screens);
    EXPECT_FALSE(build.errors.empty());
    EXPECT_TRUE(build.bytes.empty());
  }
}

TEST(ScreenLibraryParse, SkipsWhatTheProgramSkips) {
  std::string file = "stray line before any header\r\n";
  file += "@#\r\n" + scramble_library_text("orphan") + "\r\n";  // header naming nothing
  file += "@#" + scramble_library_text("KESVA001") + "\n" + scramble_library_text("hello") + "\n";
  file += "@#" + scramble_library_text("KESVA002");  // last line without a line end
  const std::vector<LibrarySection> sections = parse_screen_library(file);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "KESVA001");
  EXPECT_EQ(sections[0].lines, std::vector<std::string>{"hello"});
  EXPECT_EQ(sections[1].name, "KESVA002");
  EXPECT_TRUE(sections[1].lines.empty());
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// Libraries are data of the installation: whatever bytes they hold, reading
// them must neither crash nor read past the end.
TEST(ScreenLibraryParse, SurvivesArbitraryBytes) {
  std::mt19937 random(1234);
  const std::string pieces[] = {"@#", "\n", "\r\n", " ", "\x8b", "", "\x7f"};
  for (int round = 0; round < 2000; ++round) {
    std::string file;
    const int parts = static_cast<int>(random() % 40);
    for (int i = 0; i < parts; ++i) {
      if (random() % 3 == 0) {
        file += pieces[random() % std::size(pieces)];
      } else {
        file += static_cast<char>(random() % 256);
      }
    }
    for (const LibrarySection& section : parse_screen_library(file)) {
      EXPECT_FALSE(section.name.empty());
      EXPECT_LE(section_screen_bytes(section, LibraryKind::Asc).size(), 2 * file.size() + 2);
    }
  }
}

}  // namespace
}  // namespace kes
