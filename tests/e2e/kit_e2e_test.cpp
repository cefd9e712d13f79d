// The real door kit on a pseudo-terminal, through the test door
// tests/doors/kit_door.cpp: every way out saves once and gives the terminal
// back, junk from the caller does no harm, and the box-drawing characters
// reach a local UTF-8 console and a remote caller each in their own form.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr char kRunsFile[] = "runs.txt";

int count_lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Builds the launch of the test door with the runs file's path always as its first argument and
// any extra arguments after it, run from the temporary directory so each test starts with no runs
// file.
LaunchOptions kit_door(const TempDir& dir, std::vector<std::string> extra_args = {}) {
  LaunchOptions options;
  options.program = test_door("kit_door");
  options.args = {dir.file(kRunsFile)};
  options.args.insert(options.args.end(), extra_args.begin(), extra_args.end());
  options.working_dir = dir.path();
  return options;
}

// ---- every way out ----

enum class WayOut { Quit, HangUp, Sighup, Sigterm, SighupThenSigterm, EndOfInput, TimeUp };

// One row of the way-out table; its name also names the generated test, through PrintTo and the
// instantiation's name lambda.
struct WayOutCase {
  const char* name;
  WayOut way;
  const char* runs_line;        // what the before-exit callback wrote
  // False only for HangUp, where the line is gone once the door has left, so the terminal's mode
  // cannot be read back.
  bool line_still_there;        // the terminal can be checked afterwards
};

void PrintTo(const WayOutCase& c, std::ostream* out) { *out << c.name; }

class KitWayOut : public testing::TestWithParam<WayOutCase> {};

// Only takes the step out; waiting for the exit is left to the caller. TimeUp needs no step
// because the door was given zero minutes and leaves by itself.
void take_way_out(PtySession& door, WayOut way) {
  switch (way) {
    case WayOut::Quit:
      door.type("q");
      break;
    case WayOut::HangUp:
      door.hang_up();
      break;
    case WayOut::Sighup:
      door.send_signal(SIGHUP);
      break;
    case WayOut::Sigterm:
      door.send_signal(SIGTERM);
      break;
    // The test adds --slow-exit for this case, and the runs file must still hold a single line
    // after both signals.
    case WayOut::SighupThenSigterm:
      door.send_signal(SIGHUP);
      door.send_signal(SIGTERM);
      break;
    case WayOut::EndOfInput:
      door.close_input();
      break;
    case WayOut::TimeUp:
      break;  // the door was started without time
  }
}

TEST_P(KitWayOut, RunsTheBeforeExitCallbackOnceAndRestoresTheTerminal) {
  const WayOutCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args;
  if (c.way == WayOut::SighupThenSigterm) args.push_back("--slow-exit");
  // With zero minutes the door shows "used up" instead of its Command prompt, which is why the
  // wait below picks its text by case.
  if (c.way == WayOut::TimeUp) args.insert(args.end(), {"--minutes", "0"});
  LaunchOptions options = kit_door(dir, args);
  // Input on a pipe gives no terminal line to take raw, so the mode check below is skipped for
  // EndOfInput, as it is for TimeUp.
  options.stdin_pipe = c.way == WayOut::EndOfInput;
  PtySession door(options);
  ASSERT_TRUE(door.wait_for(c.way == WayOut::TimeUp ? "used up" : "Command:"));
  if (!options.stdin_pipe && c.way != WayOut::TimeUp) {
    std::optional<termios> mode = door.terminal_mode();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->c_lflag & (ICANON | ECHO), 0u) << "the kit did not take the line raw";
  }

  take_way_out(door, c.way);
  std::optional<ExitStatus> status = door.wait_exit_status();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited) << status->describe();
  // An exact compare of the whole file: a second line would mean the before-exit callback ran
  // twice.
  EXPECT_EQ(dir.read(kRunsFile), std::string(c.runs_line) + "\n");
  if (c.line_still_there) {
    EXPECT_TRUE(door.terminal_mode_restored());
  }
}

// The lambda names each generated test after its case's name field, so a failure reads as Sighup
// or TimeUp rather than a bare index.
INSTANTIATE_TEST_SUITE_P(
    Kit, KitWayOut,
    testing::Values(WayOutCase{"Quit", WayOut::Quit, "exit normal", true},
                    WayOutCase{"HangUp", WayOut::HangUp, "exit carrier-lost", false},
                    WayOutCase{"Sighup", WayOut::Sighup, "exit carrier-lost", true},
                    WayOutCase{"Sigterm", WayOut::Sigterm, "exit carrier-lost", true},
                    WayOutCase{"SighupThenSigterm", WayOut::SighupThenSigterm,
                               "exit carrier-lost", true},
                    WayOutCase{"EndOfInput", WayOut::EndOfInput, "exit carrier-lost", true},
                    WayOutCase{"TimeUp", WayOut::TimeUp, "exit time-up", true}),
    [](const testing::TestParamInfo<WayOutCase>& info) { return info.param.name; });

// The sysop's CONFIG and view sessions have no time limit, whatever the
// minutes the kit was given.
TEST(Kit, LocalModeHasNoTimeLimit) {
  TempDir dir;
  PtySession door(kit_door(dir, {"--local-mode", "--minutes", "0"}));
  ASSERT_TRUE(door.wait_for("Command:"));
  // The mark keeps the search for "pong" to output that came after the key, not the start-up text.
  const std::size_t mark = door.raw_size();
  door.type("p");
  ASSERT_TRUE(door.wait_for_after(mark, "pong"));
  door.type("q");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(dir.read(kRunsFile), "exit normal\n");
  EXPECT_EQ(door.raw_output().find("used up"), std::string::npos);
}

TEST(Kit, ExitKeepsTheErrorlevel) {
  TempDir dir;
  PtySession door(kit_door(dir));
  ASSERT_TRUE(door.wait_for("Command:"));
  door.type("x");
  EXPECT_EQ(door.wait_exit(), 3);
  // Only the count is pinned here: one line, so one save for this way out.
  EXPECT_EQ(count_lines(dir.read(kRunsFile)), 1);
  EXPECT_TRUE(door.terminal_mode_restored());
}

// ---- a caller sending junk ----

std::string junk_bytes(std::mt19937& random, std::size_t count) {
  // The door's command letters stay out, so that the junk cannot end it.
  const std::string commands = "pbwiqx";
  // Truncated or absurd escape sequences, a NUL, a CR LF, two high bytes and DEL; on average one
  // draw in four appends one of these whole.
  const std::string pieces[] = {"\x1b", "\x1b[", "\x1b[99999999999999999A", "\x1bO", "\x1b[1;",
                                "\x1b[Z", std::string(1, '\0'), "\r\n", "\xff\xfe", "\x7f"};
  std::string junk;
  while (junk.size() < count) {
    if (random() % 4 == 0) {
      junk += pieces[random() % std::size(pieces)];
    } else {
      char c = static_cast<char>(random() % 256);
      // A random byte that is a command letter is dropped, not replaced, so the loop simply draws
      // again; because a piece is appended whole, the result can run a few bytes past count.
      if (commands.find(c) == std::string::npos) junk += c;
    }
  }
  return junk;
}

TEST(Kit, JunkFromTheCallerDoesNoHarm) {
  TempDir dir;
  PtySession door(kit_door(dir));
  ASSERT_TRUE(door.wait_for("Command:"));
  // A fixed seed makes the junk the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int burst = 0; burst < 20; ++burst) door.type(junk_bytes(random, 500));
  door.type(std::string(5000, 'k'));  // a flood of plain keys

  // Everything typed so far gets answered before the ping.
  std::size_t mark = door.raw_size();
  door.type("p");
  // A long timeout, since the door must first work through about 10,000 junk bytes and 5,000 plain
  // keys before it answers the ping.
  ASSERT_TRUE(door.wait_for_after(mark, "pong", milliseconds(60000)));
  door.type("i");
  ASSERT_TRUE(door.wait_for_after(mark, "Line:"));
  std::string pong = door.raw_since(mark);
  // The number after "pong " is read with atol, which stops at the first non-digit; it must cover
  // at least the 5,000 flooded keys.
  pong = pong.substr(pong.find("pong ") + 5);
  EXPECT_GE(std::atol(pong.c_str()), 5000) << "keys were lost";
  // The length is given explicitly so the embedded NUL does not cut the literal short and the
  // bytes after it are typed too.
  door.type(std::string("ab\x01\x1b[Zc\0d\xB0", 11) + std::string(keys::kEnter));
  ASSERT_TRUE(door.wait_for("You typed ["));
  door.type("q");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(dir.read(kRunsFile), "exit normal\n");
  EXPECT_TRUE(door.terminal_mode_restored());
}

// ---- windows on the real line ----

TEST(Kit, WindowOpensAndRestoresWhatWasUnderIt) {
  TempDir dir;
  PtySession door(kit_door(dir));
  ASSERT_TRUE(door.wait_for("Command:"));
  door.type("b");
  ASSERT_TRUE(door.wait_for("╔══╗"));
  VirtualScreen before = door.screen();
  door.type("w");
  ASSERT_TRUE(door.wait_for("Inside the window"));
  ASSERT_TRUE(door.wait_for("Test Window"));
  EXPECT_EQ(door.screen().char_at(8, 20), 0xDA);  // the frame's top-left corner
  door.type(" ");
  ASSERT_TRUE(door.wait_for("Window closed"));
  VirtualScreen after = door.screen();
  // Rows 8 to 14 are compared with the screenshot taken before the window opened, so any cell the
  // window left behind fails with its row named.
  for (int row = 8; row <= 14; ++row) {
    EXPECT_EQ(after.row_text(row), before.row_text(row)) << "row " << row;
  }
  door.type("q");
  EXPECT_EQ(door.wait_exit(), 0);
}

// ---- CP437 for callers, UTF-8 for a local sysop's console ----

struct CharsetCase {
  const char* name;
  bool local;
  // Replaces the launch environment, so LANG or KESSAVAR_UTF8 are the only settings a case adds.
  std::vector<std::pair<std::string, std::string>> env;
  // Both what the pseudo-terminal is told it is and which byte form the test expects from the
  // door.
  bool utf8;
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

class KitCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(KitCharset, BoxDrawingReachesTheTerminalInItsOwnCode) {
  const CharsetCase& c = GetParam();
  TempDir dir;
  LaunchOptions options = kit_door(dir, c.local ? std::vector<std::string>{"--local"}
                                                : std::vector<std::string>{});
  options.env = c.env;
  options.utf8_terminal = c.utf8;
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("Command:"));
  std::size_t mark = door.raw_size();
  door.type("b");
  if (c.utf8) {
    // In the UTF-8 cases the raw bytes must hold the UTF-8 glyphs and none of the CP437 bytes,
    // while shows checks the decoded screen.
    ASSERT_TRUE(door.wait_for_raw("╔══╗ ░▒▓█ ┌─┐"));
    EXPECT_EQ(door.raw_since(mark).find("\xC9\xCD"), std::string::npos);
    EXPECT_TRUE(door.shows("╔══╗ ░▒▓█ ┌─┐"));
  } else {
    // The same string byte for byte in CP437; the virtual screen still shows the glyphs, and no
    // UTF-8 corner may appear in the raw output.
    ASSERT_TRUE(door.wait_for_raw("\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \xDA\xC4\xBF"));
    EXPECT_TRUE(door.shows("╔══╗ ░▒▓█ ┌─┐"));
    EXPECT_EQ(door.raw_since(mark).find("╔"), std::string::npos);
  }
  door.type("q");
  EXPECT_EQ(door.wait_exit(), 0);
}

// Only a local console with a UTF-8 locale, or KESSAVAR_UTF8 set to 1 locally or remotely, gets
// UTF-8; a remote caller with a UTF-8 LANG still gets CP437.
INSTANTIATE_TEST_SUITE_P(
    Kit, KitCharset,
    testing::Values(CharsetCase{"RemoteCaller", false, {}, false},
                    CharsetCase{"RemoteCallerUtf8Locale", false, {{"LANG", "C.UTF-8"}}, false},
                    CharsetCase{"LocalPlainLocale", true, {}, false},
                    CharsetCase{"LocalUtf8Locale", true, {{"LANG", "C.UTF-8"}}, true},
                    CharsetCase{"LocalAskedFor", true, {{"KESSAVAR_UTF8", "1"}}, true},
                    CharsetCase{"RemoteAskedFor", false, {{"KESSAVAR_UTF8", "1"}}, true}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kes::test
