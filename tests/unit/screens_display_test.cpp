// Which screen a caller gets, by graphics kind, from files and libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/doorkit/scripted_kit.h"
#include "shell/screen_library.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// A program directory of its own, removed afterwards.
class ScreenFolder : public ::testing::Test {
 protected:
  // Pointing program_dir at the temporary folder makes show_screen look for loose files and
  // libraries there, so it must run before any show_screen call.
  void point_at_folder(Visit& visit) { visit.paths.program_dir = folder_.path(); }

  void file(const std::string& name, const std::string& bytes) { folder_.write(name, bytes); }
  // ASSERT_TRUE inside a void helper only returns from the helper, so a build with errors stops
  // the writing of the library but not the calling test. The library is written under the name
  // library_file_name gives for its kind.
  void library(LibraryKind kind, const std::vector<LibraryScreen>& screens) {
    const LibraryBuild build = build_screen_library(kind, screens);
    ASSERT_TRUE(build.errors.empty());
    file(std::string(library_file_name(kind)), build.bytes);
  }

  // Shows `name` to a caller with `graphics`; what reached the caller.
  std::string shown(Graphics graphics, const std::string& name, bool* found = nullptr) {
    // A fresh kit per call keeps each caller's graphics kind separate, and draining the output
    // before show_screen leaves only the screen's bytes in the returned string.
    auto kit = make_scripted_kit(graphics);
    Visit visit(*kit);
    point_at_folder(visit);
    kit->take_output();
    const bool result = show_screen(visit, name);
    if (found != nullptr) *found = result;
    return kit->take_output();
  }

  test::TempDir folder_;
  // Members are initialised in declaration order, so dir_ can read folder_ only because folder_ is
  // declared first.
  const fs::path dir_{folder_.path()};
};

TEST_F(ScreenFolder, EachCallerGetsTheBestScreenThereIs) {
  struct Row {
    const char* what;
    Graphics graphics;
    std::vector<std::string> files;        // of KESVA001.RIP/.ANS/.ASC
    std::vector<LibraryKind> libraries;    // holding KESVA001
    std::string expected;                  // "" = nothing shown
  };
  // Taken together, the rows give the search order. An ANSI caller tries the ANS file, the ANS
  // library, the ASC file and then the ASC library, and never RIP. A RIP caller tries the RIP
  // file, then the RIP library, then the ANSI order. A plain caller tries only the ASC file and
  // the ASC library. Text from the ASC library comes back with a DOS line end added.
  const Row rows[] = {
      {"ANSI: file before library", Graphics::Ansi, {"ANS"}, {LibraryKind::Ans}, "ans file"},
      {"ANSI: library when no file", Graphics::Ansi, {"ASC"}, {LibraryKind::Ans}, "ans library"},
      {"ANSI: never RIP", Graphics::Ansi, {"RIP", "ASC"}, {LibraryKind::Rip}, "asc file"},
      {"ANSI: text library last", Graphics::Ansi, {"RIP"}, {LibraryKind::Rip, LibraryKind::Asc}, "asc library\r\n"},
      {"RIP: file first", Graphics::Rip, {"RIP", "ANS"}, {LibraryKind::Rip}, "rip file"},
      {"RIP: library before ANSI", Graphics::Rip, {"ANS"}, {LibraryKind::Rip}, "rip library"},
      {"RIP: falls back to ANSI", Graphics::Rip, {"ASC"}, {LibraryKind::Ans}, "ans library"},
      {"plain: ASC file", Graphics::Plain, {"RIP", "ANS", "ASC"}, {LibraryKind::Asc}, "asc file"},
      {"plain: ASC library, never ANS", Graphics::Plain, {"RIP", "ANS"}, {LibraryKind::Rip, LibraryKind::Ans, LibraryKind::Asc}, "asc library\r\n"},
      {"plain: nothing", Graphics::Plain, {"RIP", "ANS"}, {LibraryKind::Rip, LibraryKind::Ans}, ""},
  };
  const std::map<std::string, std::string> file_text = {{"RIP", "rip file"}, {"ANS", "ans file"}, {"ASC", "asc file"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The folder is emptied between rows so that one row's files and libraries cannot answer for
    // the next.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    for (const std::string& extension : row.files) file("KESVA001." + extension, file_text.at(extension));
    for (LibraryKind kind : row.libraries) {
      // Each kind's library holds its own text, so the output alone tells which library was read.
      const std::string text = kind == LibraryKind::Rip ? "rip library" : kind == LibraryKind::Ans ? "ans library" : "asc library";
      // Neighbouring sections on both sides make the lookup find the named section, rather than
      // the first or the last one.
      library(kind, {{"KESVA000", "another screen"}, {"KESVA001", text}, {"KESVA002", "yet another"}});
    }
    bool found = false;
    EXPECT_EQ(shown(row.graphics, "KESVA001", &found), row.expected);
    // show_screen returns true exactly when something reached the caller.
    EXPECT_EQ(found, !row.expected.empty());
  }
}

TEST_F(ScreenFolder, NamesMatchInAnyCase) {
  // The section is stored upper case and asked for in lower case.
  library(LibraryKind::Ans, {{"ZOQ_KEYS", "keys"}});
  EXPECT_EQ(shown(Graphics::Ansi, "zoq_keys"), "keys");
}

TEST_F(ScreenFolder, AKeyStopsALibraryScreen) {
  library(LibraryKind::Asc, {{"KESVA001", "one\r\ntwo\r\nthree\r\n"}});
  auto kit = make_scripted_kit(Graphics::Plain);
  Visit visit(*kit);
  point_at_folder(visit);
  // The key typed at time 0 is already waiting when the screen starts, so only the first library
  // line is sent, and show_screen still reports the screen as found.
  kit->type_at(0, "x");
  kit->take_output();
  EXPECT_TRUE(show_screen(visit, "KESVA001"));
  EXPECT_EQ(kit->take_output(), "one\r\n");
}

TEST_F(ScreenFolder, SlowMenusWaitAndDropTheAnswerback) {
  file("KESVA001.ANS", "screen");
  auto kit = make_scripted_kit(Graphics::Ansi);
  Visit visit(*kit);
  point_at_folder(visit);
  // With slow_menus set, the screen is followed by a wait, and the "junk" typed during that wait
  // is thrown away rather than left for the next prompt.
  visit.slow_menus = true;
  kit->set_clock_ms(0);
  kit->type_at(100, "junk");
  EXPECT_TRUE(show_screen(visit, "KESVA001"));
  // 495 ms is nine ticks of 55 ms from a clock started at 0.
  EXPECT_EQ(kit->now_ms(), 495u);  // the ninth tick
  EXPECT_EQ(kit->keys_left(), 0u);
}

TEST_F(ScreenFolder, ClearScreenShowsTheRipKeysToRipCallersOnly) {
  // This RIP library holds ZOQ_KEYS, and clear_screen is expected to send its "!|" text to RIP
  // callers.
  library(LibraryKind::Rip, {{"ZOQ_KEYS", "!|keys"}});
  {
    auto kit = make_scripted_kit(Graphics::Rip);
    Visit visit(*kit);
    point_at_folder(visit);
    kit->take_output();
    clear_screen(visit);
    const std::string out = kit->take_output();
    EXPECT_NE(out.find("!|keys"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\n\r\n\r"));
  }
  {
    // The same library is present here, but an ANSI caller's clear must not carry the RIP keys.
    auto kit = make_scripted_kit(Graphics::Ansi);
    Visit visit(*kit);
    point_at_folder(visit);
    kit->take_output();
    clear_screen(visit);
    EXPECT_EQ(kit->take_output().find("!|keys"), std::string::npos);
  }
}

// Screens authored as files, built into libraries by the sysop's tool, reach
// the caller exactly.
TEST_F(ScreenFolder, ToolBuiltLibrariesShowEveryScreen) {
  // The sources sit in a subfolder, so show_screen finds none of them as loose files and every
  // screen must come from the libraries the tool writes into dir_.
  const fs::path sources = dir_ / "sources";
  // The screens include blanks before a line end, a 450-byte line, a 300-blank run and a byte pair
  // that scrambles into the section header marker. KESVA001 exists both as ANS and as ASC.
  const std::map<std::string, std::string> screens = {
      {"KESVA001.ANS", "\x1b[2J\x1b[1;33mThe gate   \r\n" + std::string(450, '\xdb') + "\r\n\x1b[0m"},
      {"KESVA018.ANS", "x" + std::string(300, ' ') + "y"},
      {"MONS0001.ANS", "\xb5\x98\r\n\xb5\x98"},
      {"KESVA001.ASC", "The gate\r\n\r\n  indented\r\n"},
      {"ZOQ_KEYS.RIP", "!|1K|#|#|#\r\n"},
  };
  for (const auto& [name, bytes] : screens) folder_.write("sources/" + name, bytes);
  // Each path is wrapped in single quotes and the tool's output is discarded. A nonzero exit fails
  // the test before any screen is checked.
  const std::string command = test::build_path("screenlib") + " build '" + sources.string() +
                              "' '" + dir_.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  for (const auto& [name, bytes] : screens) {
    SCOPED_TRACE(name);
    // The name is split at its first dot: the stem is the section to show, and the extension picks
    // the caller's kind, so each caller reads the library built from that extension.
    const std::string stem = name.substr(0, name.find('.'));
    const std::string extension = name.substr(name.find('.') + 1);
    // ASC maps to a plain caller, so KESVA001 is checked once through the ANS library and once
    // through the ASC library.
    const Graphics graphics = extension == "RIP" ? Graphics::Rip : extension == "ANS" ? Graphics::Ansi : Graphics::Plain;
    EXPECT_EQ(shown(graphics, stem), bytes);
  }
}

}  // namespace
}  // namespace kes
