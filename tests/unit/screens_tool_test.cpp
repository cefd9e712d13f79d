// The screenlib tool, run as the sysop runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/screen_library.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "screenlib-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RunResult {
  int status = -1;
  std::string output;
};

RunResult run_tool(const std::string& arguments) {
  const std::string command = std::string(KES_BUILD_DIR) + "/screenlib " + arguments + " 2>/dev/null";
  RunResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(ScreenlibTool, BuildsListsAndExtractsEveryScreen) {
  TempFolder screens, libraries, extracted;
  ASSERT_FALSE(screens.path().empty());
  const std::vector<std::pair<std::string, std::string>> files = {
      {"KESVA001.ANS", "\x1b[2J\x1b[1;36mThe town gate   \r\n" + std::string(300, '\xb1') + "\r\n"},
      {"kesva002.ans", "\x1b[0mno line end"},
      {"KESVA001.ASC", "The town gate\r\n\r\n"},
      {"ZOQ_KEYS.RIP", "!|*|1K|#|#|#\r\n"},
      {"NOTES.TXT", "not a screen"},
  };
  for (const auto& [name, bytes] : files) write_file(screens.path() / name, bytes);

  const RunResult built = run_tool("build " + quoted(screens.path()) + " " + quoted(libraries.path()));
  ASSERT_EQ(built.status, 0) << built.output;
  for (const char* library : {"KESSRIP.ART", "KESSANS.ART", "KESSASC.ART"})
    EXPECT_TRUE(fs::exists(libraries.path() / library)) << library;

  const RunResult listed = run_tool("list " + quoted(libraries.path() / "KESSANS.ART"));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output,
            "KESVA001      3 lines      331 bytes\n"
            "KESVA002      1 lines       15 bytes\n");

  for (const char* library : {"KESSRIP.ART", "KESSANS.ART", "KESSASC.ART"}) {
    const RunResult out = run_tool("extract " + quoted(libraries.path() / library) + " " + quoted(extracted.path()));
    EXPECT_EQ(out.status, 0) << library;
  }
  EXPECT_EQ(read_file(extracted.path() / "KESVA001.ANS"), files[0].second);
  EXPECT_EQ(read_file(extracted.path() / "KESVA002.ANS"), files[1].second);
  EXPECT_EQ(read_file(extracted.path() / "KESVA001.ASC"), files[2].second);
  EXPECT_EQ(read_file(extracted.path() / "ZOQ_KEYS.RIP"), files[3].second);
  EXPECT_FALSE(fs::exists(extracted.path() / "NOTES.TXT"));
}

TEST(ScreenlibTool, RefusesBadInputWithoutWriting) {
  TempFolder screens;
  ASSERT_FALSE(screens.path().empty());
  write_file(screens.path() / "TOOLONGNAME.ANS", "x");
  EXPECT_EQ(run_tool("build " + quoted(screens.path())).status, 1);
  EXPECT_FALSE(fs::exists(screens.path() / "KESSANS.ART"));

  EXPECT_EQ(run_tool("").status, 2);
  EXPECT_EQ(run_tool("frobnicate").status, 2);
  const RunResult help = run_tool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("screenlib build"), std::string::npos);

  // Extraction keeps what is there and never writes outside the folder.
  write_file(screens.path() / "OK.ANS", "fine");
  fs::remove(screens.path() / "TOOLONGNAME.ANS");
  ASSERT_EQ(run_tool("build " + quoted(screens.path())).status, 0);
  EXPECT_EQ(run_tool("extract " + quoted(screens.path() / "KESSANS.ART") + " " + quoted(screens.path())).status, 1);
  EXPECT_EQ(run_tool("extract --force " + quoted(screens.path() / "KESSANS.ART") + " " + quoted(screens.path())).status, 0);
  EXPECT_EQ(run_tool("extract " + quoted(screens.path() / "KESSANS.ART") + " " + quoted(screens.path()) + " MISSING").status, 1);

  const fs::path inner = screens.path() / "inner";
  fs::create_directory(inner);
  write_file(inner / "EVILANS.ART", "@#" + scramble_library_text("../EVIL") + "\r\n" + scramble_library_text("x") + "\r\n");
  EXPECT_EQ(run_tool("extract " + quoted(inner / "EVILANS.ART") + " " + quoted(inner)).status, 1);
  EXPECT_FALSE(fs::exists(screens.path() / "EVIL.ANS"));
}

}  // namespace
}  // namespace kes
