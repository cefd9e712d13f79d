/*
 * Checks the start-up helpers one function at a time, with no shared state between tests.
 * parse_command_line turns the argument list into a run mode, a node, a host directory and a flag
 * for a third argument. is_plain_node_number decides which node strings may be used in file names.
 * log_file_name and program_directory build paths, and usage_text is compared as a whole.
 */
#include <gtest/gtest.h>

#include "shell/program.h"

namespace kes {
namespace {

// CONFIG is matched whatever its case, and any first argument that is not a mode word becomes the
// node. third_argument is true only with exactly four arguments, so five give false again. The
// 70-character host directory comes back as its first 59 characters.
TEST(CommandLine, ModesAndArguments) {
  struct Case {
    std::vector<std::string> args;
    RunMode mode;
    std::string node;
    std::string host_dir;
    bool third;
  };
  // Longer than the 59 characters that host_dir keeps, so the cut can be seen.
  const std::string seventy(70, 'x');
  const Case cases[] = {
      {{"kessavar"}, RunMode::Usage, "", "", false},
      {{"kessavar", "CONFIG"}, RunMode::Config, "", "", false},
      {{"kessavar", "config"}, RunMode::Config, "", "", false},
      {{"kessavar", "View"}, RunMode::View, "", "", false},
      {{"kessavar", "2"}, RunMode::Normal, "2", "", false},
      {{"kessavar", "2", "/bbs/vesk"}, RunMode::Normal, "2", "/bbs/vesk", false},
      {{"kessavar", "2", "/bbs/vesk", "x"}, RunMode::Normal, "2", "/bbs/vesk", true},
      {{"kessavar", "2", "/bbs/vesk", "x", "y"}, RunMode::Normal, "2", "/bbs/vesk", false},
      {{"kessavar", "01", seventy}, RunMode::Normal, "01", std::string(59, 'x'), false},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.mode, c.mode) << c.args.size();
    EXPECT_EQ(line.node, c.node);
    EXPECT_EQ(line.host_dir, c.host_dir);
    EXPECT_EQ(line.third_argument, c.third);
  }
}

// Only one to five ASCII digits pass. Empty text, signs, dots, leading spaces, path separators, a
// trailing newline and six digits are all refused.
TEST(CommandLine, OnlyPlainNodeNumbersNameFiles) {
  for (const char* good : {"1", "2", "01", "255", "12345"}) {
    EXPECT_TRUE(is_plain_node_number(good)) << good;
  }
  for (const char* bad : {"", "../x", "1/../../etc", "a", "1.2", "-1", " 1", "123456", "1\n"}) {
    EXPECT_FALSE(is_plain_node_number(bad)) << bad;
  }
}

// The node is zero-padded to three digits, so "2" gives 002. An empty or non-numeric node becomes
// 000, and a number longer than three digits is kept whole, as 1234.
TEST(CommandLine, LogFileNameUsesTheNodeAsThreeDigits) {
  EXPECT_EQ(log_file_name("/k/", "2"), "/k/KESSA002.LOG");
  EXPECT_EQ(log_file_name("/k/", "1"), "/k/KESSA001.LOG");
  EXPECT_EQ(log_file_name("/k/", ""), "/k/KESSA000.LOG");
  EXPECT_EQ(log_file_name("/k/", "abc"), "/k/KESSA000.LOG");
  EXPECT_EQ(log_file_name("/k/", "1234"), "/k/KESSA1234.LOG");
}

// The result keeps the directory part of the path with its trailing slash. A relative start path
// is made absolute, so it begins with '/' and still ends in "sub/".
TEST(CommandLine, ProgramDirectoryKeepsTheStartedPath) {
  EXPECT_EQ(program_directory("/bbs/kessavar/kessavar"), "/bbs/kessavar/");
  EXPECT_EQ(program_directory("/bbs/realm/link/KESSAVAR"), "/bbs/realm/link/");
  const std::string relative = program_directory("sub/kessavar");
  EXPECT_EQ(relative.front(), '/');
  EXPECT_EQ(relative.substr(relative.size() - 4), "sub/");
  EXPECT_EQ(program_directory("sh"), "/usr/bin/");  // found on PATH
}

TEST(CommandLine, UsageTextIsExact) {
  EXPECT_EQ(usage_text(),
            "The required line parameters are:\n\n"
            "  1- Node Number or CONFIG\n"
            "  2- Path to vesk directory\n"
            "  e.g. C:\\QUENORA\\KESSAVAR.EXE * c:\\vesk\\\n"
            "       KESSAVAR.EXE config  (to config Kessavar: IBBS Gaming for VESK v3.00)\n\n"
            "  Kessavar is made by the Kessavar team.\n"
            "  Ask your league coordinator for help with a league.\n\n");
}

}  // namespace
}  // namespace kes
