// The screenlib tool, run as the sysop runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "shell/screen_library.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

test::ToolRun run_tool(const std::string& arguments) {
  // Standard error is discarded, so output holds only what the tool wrote to standard output, and
  // status is its exit code.
  return test::run_shell(test::build_path("screenlib") + " " + arguments + " 2>/dev/null");
}

// shell_quote keeps temporary paths intact as single shell words.
std::string quoted(const fs::path& path) { return shell_quote(path.string()); }

std::string read_file(const fs::path& path) { return test::read_file(path.string()); }
void write_file(const fs::path& path, const std::string& bytes) { test::write_file(path.string(), bytes); }

TEST(ScreenlibTool, BuildsListsAndExtractsEveryScreen) {
  test::TempDir screens, libraries, extracted;
  // The lower-case kesva002.ans is listed and extracted as KESVA002. NOTES.TXT has no screen
  // extension and is left out of every library.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"KESVA001.ANS", "\x1b[2J\x1b[1;36mThe town gate   \r\n" + std::string(300, '\xb1') + "\r\n"},
      {"kesva002.ans", "\x1b[0mno line end"},
      {"KESVA001.ASC", "The town gate\r\n\r\n"},
      {"ZOQ_KEYS.RIP", "!|*|1K|#|#|#\r\n"},
      {"NOTES.TXT", "not a screen"},
  };
  for (const auto& [name, bytes] : files) write_file(fs::path(screens.path()) / name, bytes);

  const test::ToolRun built = run_tool("build " + quoted(fs::path(screens.path())) + " " + quoted(fs::path(libraries.path())));
  ASSERT_EQ(built.status, 0) << built.output;
  // One library per kind is written, because the sources include RIP, ANS and ASC screens.
  for (const char* library : {"KESSRIP.ART", "KESSANS.ART", "KESSASC.ART"})
    EXPECT_TRUE(fs::exists(fs::path(libraries.path()) / library)) << library;

  const test::ToolRun listed = run_tool("list " + quoted(fs::path(libraries.path()) / "KESSANS.ART"));
  EXPECT_EQ(listed.status, 0);
  // 331 bytes is 4 + 7 for the two escapes, 16 for the title and its blanks, 2 + 300 + 2 for the
  // rest. 15 bytes is a 4-byte escape plus "no line end".
  EXPECT_EQ(listed.output,
            "KESVA001      3 lines      331 bytes\n"
            "KESVA002      1 lines       15 bytes\n");

  for (const char* library : {"KESSRIP.ART", "KESSANS.ART", "KESSASC.ART"}) {
    const test::ToolRun out = run_tool("extract " + quoted(fs::path(libraries.path()) / library) + " " + quoted(fs::path(extracted.path())));
    EXPECT_EQ(out.status, 0) << library;
  }
  // Extraction gives back the source bytes exactly, trailing blanks and missing last line end
  // included.
  EXPECT_EQ(read_file(fs::path(extracted.path()) / "KESVA001.ANS"), files[0].second);
  EXPECT_EQ(read_file(fs::path(extracted.path()) / "KESVA002.ANS"), files[1].second);
  EXPECT_EQ(read_file(fs::path(extracted.path()) / "KESVA001.ASC"), files[2].second);
  EXPECT_EQ(read_file(fs::path(extracted.path()) / "ZOQ_KEYS.RIP"), files[3].second);
  EXPECT_FALSE(fs::exists(fs::path(extracted.path()) / "NOTES.TXT"));
}

TEST(ScreenlibTool, RefusesBadInputWithoutWriting) {
  test::TempDir screens;
  write_file(fs::path(screens.path()) / "TOOLONGNAME.ANS", "x");
  // A build given only a source folder writes its libraries there. A bad name exits with 1 and no
  // library is written.
  EXPECT_EQ(run_tool("build " + quoted(fs::path(screens.path()))).status, 1);
  EXPECT_FALSE(fs::exists(fs::path(screens.path()) / "KESSANS.ART"));

  // Usage errors exit with 2, while --help exits with 0 and shows the build form.
  EXPECT_EQ(run_tool("").status, 2);
  EXPECT_EQ(run_tool("frobnicate").status, 2);
  const test::ToolRun help = run_tool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("screenlib build"), std::string::npos);

  // Extraction keeps what is there and never writes outside the folder.
  write_file(fs::path(screens.path()) / "OK.ANS", "fine");
  fs::remove(fs::path(screens.path()) / "TOOLONGNAME.ANS");
  ASSERT_EQ(run_tool("build " + quoted(fs::path(screens.path()))).status, 0);
  // Extracting over files that already exist fails with 1 unless --force is given. Naming a screen
  // the library lacks also fails with 1.
  EXPECT_EQ(run_tool("extract " + quoted(fs::path(screens.path()) / "KESSANS.ART") + " " + quoted(fs::path(screens.path()))).status, 1);
  EXPECT_EQ(run_tool("extract --force " + quoted(fs::path(screens.path()) / "KESSANS.ART") + " " + quoted(fs::path(screens.path()))).status, 0);
  EXPECT_EQ(run_tool("extract " + quoted(fs::path(screens.path()) / "KESSANS.ART") + " " + quoted(fs::path(screens.path())) + " MISSING").status, 1);

  const fs::path inner = fs::path(screens.path()) / "inner";
  fs::create_directory(inner);
  // This hand-made library names a section with a path that climbs out of the folder, and
  // extraction must refuse it and write nothing into the parent.
  write_file(inner / "EVILANS.ART", "@#" + scramble_library_text("../EVIL") + "\r\n" + scramble_library_text("x") + "\r\n");
  EXPECT_EQ(run_tool("extract " + quoted(inner / "EVILANS.ART") + " " + quoted(inner)).status, 1);
  EXPECT_FALSE(fs::exists(fs::path(screens.path()) / "EVIL.ANS"));
}

}  // namespace
}  // namespace kes
