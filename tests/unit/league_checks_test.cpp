// The rules and layouts of the league's start-of-visit checks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/player_checks.h"

namespace kes {
namespace {

// The file name is the last part of the program path before any " * " arguments, split at both '\'
// and '/'. A name without an extension gives nullopt, as does an empty line.
TEST(LeagueChecks, AddOnFileNameFromAProgramLine) {
  struct Case {
    const char* line;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"C:\\GAMES\\KESSAVAR.EXE * C:\\VESK\\", "KESSAVAR.EXE"},
      {"/bbs/kessavar/KESSAVAR.EXE * /bbs/vesk/", "KESSAVAR.EXE"},
      {"D:\\DOORS/mixed\\ARENA.EXE", "ARENA.EXE"},
      {"ARENA.EXE * C:\\VESK\\", "ARENA.EXE"},
      {"/bbs/game.x", "game.x"},
      {"C:\\GAMES\\KESSAVAR * C:\\VESK", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(add_on_file_name(c.line), c.name) << c.line;
}

TEST(LeagueChecks, AllowedNamesAreWholeRecords) {
  // Records are 13 bytes each, with the name ended by NULs. The trailing 7-byte "PARTIAL" is too
  // short for a record and is dropped, as is a lone "SHORT".
  std::string bytes = std::string("KESSAVAR.EXE\0", 13) + std::string("ARENA.EXE\0\0\0\0", 13) + "PARTIAL";
  EXPECT_EQ(allowed_module_names(bytes), (std::vector<std::string>{"KESSAVAR.EXE", "ARENA.EXE"}));
  EXPECT_TRUE(allowed_module_names("SHORT").empty());
}

// ';' lines are skipped, even between a program line and its "`!" menu line. The allowed name
// matches in any case. The module without an extension gives two findings, MissingExtension and
// then Illegal. Menu lines lose their colour codes. Lines may end in CRLF, LF or nothing.
TEST(LeagueChecks, AddOnListJudged) {
  const std::vector<std::string> allowed = {"KESSAVAR.EXE"};
  const std::string list =
      "; comment\r\n"
      "C:\\GAMES\\kessavar.exe * c:\\vesk\\\r\n"
      "; a comment between the two lines of a module\r\n"
      "`!Kessavar\r\n"
      "/bbs/NOEXT * /bbs/vesk/\r\n"
      "`!No `3Extension\r\n"
      "/bbs/bad/CHEAT.EXE\n"
      "`!Cheat";
  const std::vector<AddOnFinding> findings = judge_add_on_list(list, allowed);
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].kind, AddOnFinding::MissingExtension);
  EXPECT_EQ(findings[1].kind, AddOnFinding::Illegal);
  EXPECT_EQ(findings[1].menu_line, "No Extension");
  EXPECT_EQ(findings[2].kind, AddOnFinding::Illegal);
  EXPECT_EQ(findings[2].menu_line, "Cheat");
  EXPECT_TRUE(judge_add_on_list("; only\n; comments\n", allowed).empty());
  EXPECT_TRUE(judge_add_on_list("", allowed).empty());
}

// The kids raise the forest limit: 20 + 3 = 23 allows 23 but not 24. A human count of 11 is over
// 10. A limit of -1 checks nothing.
TEST(LeagueChecks, FightLimits) {
  struct Case {
    std::int16_t forest, player, kids;
    std::int8_t max_forest, max_human;
    bool exceeds;
  };
  const Case cases[] = {
      {23, 0, 3, 20, 10, false}, {24, 0, 3, 20, 10, true}, {0, 10, 0, 20, 10, false},
      {0, 11, 0, 20, 10, true},  {99, 99, 0, -1, 10, false}, {99, 99, 0, 20, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exceeds_fight_limits(c.forest, c.player, c.kids, c.max_forest, c.max_human), c.exceeds)
        << c.forest << " " << c.player;
  }
}

TEST(LeagueChecks, RecordLayouts) {
  // Little-endian 16-bit fields, -1 as FF FF; 258 is 0x0102, so its bytes are 02 01.
  EXPECT_EQ(cheat_record_bytes({2, 7, 24, -1}), std::string("\x02\x00\x07\x00\x18\x00\xFF\xFF", 8));
  EXPECT_EQ(illegal_count_bytes(3, 258), std::string("\x03\x00\x02\x01", 4));
}

}  // namespace
}  // namespace kes
