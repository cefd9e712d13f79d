// The configuration editor's file: reading, writing, the add-on list lines,
// and the whole-or-nothing replacement of a file.
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "shell/doorkit/file_text.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// An empty file leaves every field at its ConfigValues default.
TEST(ConfigFile, EmptyTextGivesTheDefaults) {
  EXPECT_EQ(read_config_values(""), ConfigValues{});
}

TEST(ConfigFile, YesNoValuesFollowTheirOwnRule) {
  // One table row per line: a pointer to a bool member lets a single loop check different yes/no
  // fields.
  struct Case {
    const char* line;
    bool ConfigValues::*flag;
    bool expected;
  };
  // The expected values show two rules. Crash, Hold and MajorBBS become true only for the word
  // yes, in any case. EraseOnSend, EraseOnReceive, IgnoreZonePoint and NetworkNews become false
  // only for no, in any case. The single letters y and n count as neither word. A bare
  // DisableLogging clears logging, while a commented-out one or one followed by No leaves it on.
  const Case cases[] = {
      {"Crash yes", &ConfigValues::crash, true},         {"Crash maybe", &ConfigValues::crash, false},
      {"Hold YES", &ConfigValues::hold, true},           {"MajorBBS y", &ConfigValues::major_bbs, false},
      {"EraseOnSend no", &ConfigValues::erase_on_send, false},
      {"EraseOnSend maybe", &ConfigValues::erase_on_send, true},
      {"EraseOnReceive NO", &ConfigValues::erase_on_receive, false},
      {"IgnoreZonePoint No", &ConfigValues::ignore_zone_point, false},
      {"NetworkNews n", &ConfigValues::network_news, true},
      {"DisableLogging", &ConfigValues::logging, false},
      {";DisableLogging", &ConfigValues::logging, true},
      {"DisableLogging No", &ConfigValues::logging, true},
  };
  // `.*c.flag` reads the field the row names, and streaming the line labels a failing row.
  for (const Case& c : cases) EXPECT_EQ(read_config_values(c.line).*c.flag, c.expected) << c.line;
}

// Only the exact words match, in any case: "windows" is not "win", so it gives 'N'. Four calls to
// next_multitasker bring each of the four letters back to itself.
TEST(ConfigFile, MultitaskerWordsAndTheCycle) {
  EXPECT_EQ(read_config_values("Multitasker dv").multitasker, 'D');
  EXPECT_EQ(read_config_values("Multitasker win").multitasker, 'W');
  EXPECT_EQ(read_config_values("Multitasker OS2").multitasker, 'O');
  EXPECT_EQ(read_config_values("Multitasker windows").multitasker, 'N');
  for (const char start : {'D', 'W', 'O', 'N'}) {
    char m = start;
    for (int i = 0; i < 4; ++i) m = next_multitasker(m);
    EXPECT_EQ(m, start);
  }
}

// A round trip through config_file_text and read_config_values, including an empty directory and
// unrecognised lines. The other lines must come back in their order.
TEST(ConfigFile, WrittenTextReadsBackTheSameValues) {
  ConfigValues values;
  values.sysop_name = "Ann";
  values.host_dir = "/bbs/vesk/";
  values.logging = false;
  values.crash = values.hold = values.major_bbs = true;
  values.erase_on_send = values.erase_on_receive = values.ignore_zone_point = values.network_news = false;
  values.multitasker = 'O';
  values.inbound_dir = "";
  values.other_lines = {"; comment", "MaintainSHA256 ab12", "TraderBuy 7"};
  const std::string text = config_file_text(values);
  EXPECT_EQ(read_config_values(text), values);
  // Writing what was read gives the same text again, so the writer's output is stable.
  EXPECT_EQ(config_file_text(read_config_values(text)), text);
}

TEST(ConfigFile, LastValueWinsAndLineEndsDoNotMatter) {
  // Keywords match in any case and extra blanks are trimmed. A trailing "; comment" is dropped and
  // CR LF ends are accepted. The later SysopName replaces the earlier one, and recognised keywords
  // are not kept among other_lines.
  const ConfigValues values = read_config_values("SysopName A\r\nsysopname  B  \r\nLEAGUE 12 ; the league\r\n");
  EXPECT_EQ(values.sysop_name, "B");
  EXPECT_EQ(values.league, "12");
  EXPECT_TRUE(values.other_lines.empty());
}

TEST(ConfigFile, DirectoryAnswerGetsOneSeparator) {
  // A trailing '/' is added only when it is missing; empty input stays empty rather than becoming
  // "/".
  EXPECT_EQ(directory_answer("/bbs/vesk"), "/bbs/vesk/");
  EXPECT_EQ(directory_answer("/bbs/vesk/"), "/bbs/vesk/");
  EXPECT_EQ(directory_answer(""), "");
}

TEST(ConfigFile, AddOnListInstallAndUninstall) {
  ConfigValues values;
  values.host_dir = "/bbs/vesk/";
  // The line is the program directory plus KESSAVAR.EXE, then "*", then the host directory. "
  // MBBS" is appended only when major_bbs is set.
  const std::string line = add_on_program_line(values, "/bbs/kes/");
  EXPECT_EQ(line, "/bbs/kes/KESSAVAR.EXE * /bbs/vesk/");
  values.major_bbs = true;
  const std::string major = add_on_program_line(values, "/bbs/kes/");
  EXPECT_EQ(major, "/bbs/kes/KESSAVAR.EXE * /bbs/vesk/ MBBS");

  // The title line, with its backtick colour codes, is added after the program line.
  const std::string title = "`!Kessavar`3:`!B`3attle with `!O`3ther `!R`3ealms";
  // The lists cover an empty list, a comment, CR LF lines and a last line with no line end.
  for (const std::string& list : {std::string(""), std::string("; none\n"), std::string("A.EXE\r\nA\r\n"),
                                 std::string("; no line end")}) {
    const std::string installed = add_on_list_with_module(list, major);
    EXPECT_NE(installed.find(major), std::string::npos);
    EXPECT_NE(installed.find(title), std::string::npos);
    const std::string removed = add_on_list_without_module(installed, major);
    // Only lists that are empty or end in a newline must come back byte for byte after removal.
    // The list without a final line end is only checked for the added lines.
    if (list.empty() || list.back() == '\n') {
      EXPECT_EQ(removed, list);
    }
  }
  // CR LF lists get CR LF lines.
  EXPECT_EQ(add_on_list_with_module("A.EXE\r\nA\r\n", line), "A.EXE\r\nA\r\n" + line + "\r\n" + title + "\r\n");
  // Every copy of the line goes, each with the line after it; case ignored.
  const std::string twice = "X.EXE\nX\n" + line + "\nT1\nY.EXE\nY\n/BBS/KES/kessavar.exe * /BBS/VESK/\nT2\n";
  // Both copies match, the second differing only in letter case. Each goes together with the title
  // line that follows it (T1, T2).
  EXPECT_EQ(add_on_list_without_module(twice, line), "X.EXE\nX\nY.EXE\nY\n");
}

// The replacement goes through a sibling file named F.new, which must be gone after a successful
// write.
TEST(ConfigFile, ReplacingAFileIsWholeOrNothing) {
  test::TempDir dir;
  dir.write("F", "old");
  EXPECT_TRUE(write_file_replacing(dir.file("F"), "new contents"));
  EXPECT_EQ(dir.read("F"), "new contents");
  EXPECT_FALSE(dir.exists("F.new"));
  // The new file cannot be written: the old one stays as it was.
  dir.make_dir("F.new");
  // A directory named F.new makes the new file impossible to write, so the call reports false and
  // F keeps its previous contents.
  EXPECT_FALSE(write_file_replacing(dir.file("F"), "lost"));
  EXPECT_EQ(dir.read("F"), "new contents");
}

}  // namespace
}  // namespace kes
