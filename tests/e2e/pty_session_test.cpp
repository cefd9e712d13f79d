// The pseudo-terminal driver itself, run against small shell scripts.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

// Only program and args are overwritten, so a caller's env, working_dir, stdin_pipe or
// enq_answerback settings pass through unchanged.
PtySession shell(const std::string& script, LaunchOptions options = {}) {
  options.program = "/bin/sh";
  options.args = {"-c", script};
  return PtySession(std::move(options));
}

TEST(PtySession, ShowsCp437OutputAndReportsTheErrorlevel) {
  // The octal escapes send the bytes 0xC9 0xCD 0xBB, which the screen shows as CP437 box
  // characters while raw_output keeps them as sent; ESC[1;31m gives bright red, read back as
  // attribute 0x0C (0x08 intensity plus 0x04 red, on black).
  PtySession door = shell(R"(printf '\033[1;31m\311\315\273 hello\r\n'; exit 7)");
  ASSERT_TRUE(door.wait_for("╔═╗ hello"));
  EXPECT_EQ(door.wait_exit(), 7);
  EXPECT_EQ(door.row(1), "╔═╗ hello");
  EXPECT_EQ(door.screen().attr_at(1, 1), 0x0C);
  EXPECT_NE(door.raw_output().find("\xC9\xCD\xBB"), std::string::npos);
}

TEST(PtySession, WaitsForTheFirstOfSeveralTexts) {
  PtySession door = shell("printf 'second'");
  // 99 is no valid index, so reading 1 afterwards proves wait_for_any reported the second text of
  // the list, counting from 0.
  std::size_t which = 99;
  ASSERT_TRUE(door.wait_for_any({"first", "second"}, &which));
  EXPECT_EQ(which, 1u);
}

TEST(PtySession, TypedKeysReachTheProgram) {
  PtySession door = shell(R"(printf 'Name? '; read name; printf 'Hi %s!\n' "$name")");
  ASSERT_TRUE(door.wait_for("Name?"));
  door.type("Bob");
  door.type(keys::kEnter);
  ASSERT_TRUE(door.wait_for("Hi Bob!"));
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(PtySession, HangUpSendsSighup) {
  PtySession door = shell("printf ready; while :; do sleep 1; done");
  ASSERT_TRUE(door.wait_for("ready"));
  door.hang_up();
  std::optional<ExitStatus> status = door.wait_exit_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGHUP) << status->describe();
  EXPECT_FALSE(door.terminal_mode());
}

TEST(PtySession, SeesTheTerminalModeTheProgramLeaves) {
  // While the terminal is raw, dd holds the script waiting for one byte, so the mode can be read
  // before stty restores the saved settings.
  PtySession door = shell(R"(saved=$(stty -g); stty raw -echo; printf 'raw\r\n'; )"
                          R"(dd bs=1 count=1 2>/dev/null >/dev/null; stty "$saved"; printf done)");
  ASSERT_TRUE(door.wait_for("raw"));
  std::optional<termios> mode = door.terminal_mode();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->c_lflag & (ICANON | ECHO), 0u);
  EXPECT_FALSE(door.terminal_mode_restored());
  door.type("x");
  ASSERT_TRUE(door.wait_for("done"));
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_TRUE(door.terminal_mode_restored());
}

TEST(PtySession, ClosingAPipedStandardInputGivesEndOfFile) {
  LaunchOptions options;
  options.stdin_pipe = true;
  // With stdin_pipe the shell reads a pipe instead of the terminal, so cat ends only when
  // close_input closes it, not on any typed key.
  PtySession door = shell("printf ready; cat >/dev/null; printf 'end of input'; exit 4", options);
  ASSERT_TRUE(door.wait_for("ready"));
  door.type("some keys");
  door.close_input();
  ASSERT_TRUE(door.wait_for("end of input"));
  EXPECT_EQ(door.wait_exit(), 4);
}

TEST(PtySession, AnswersTerminalQueriesLikeABbsTerminal) {
  LaunchOptions options;
  options.enq_answerback = "ANSWER";
  // Raw mode lets dd take the six reply bytes without a line end or echo: ESC[6n asks for the
  // cursor that ESC[5;7H placed, od -c prints the reply's ESC as 033, and the ENQ byte 0x05 then
  // draws the six-letter answerback.
  PtySession door = shell(R"(stty raw -echo; printf '\033[5;7H\033[6n';)"
                          R"( dd bs=1 count=6 2>/dev/null | od -An -c | tr -d ' \n';)"
                          R"( printf '\005'; dd bs=1 count=6 2>/dev/null; stty sane)",
                          options);
  ASSERT_TRUE(door.wait_for("033[5;7R"));
  ASSERT_TRUE(door.wait_for("ANSWER"));
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(PtySession, EnvironmentIsPredictable) {
  LaunchOptions options;
  options.env = {{"KES_EXTRA", "yes"}, {"LANG", "C.UTF-8"}};
  options.working_dir = "/";
  PtySession door =
      shell(R"(printf '[%s|%s|%s|%s|%s]' "$LANG" "$TERM" "$KES_EXTRA" "$KESSAVAR_UTF8" "$PWD")",
            options);
  // TERM and KESSAVAR_UTF8 are not in options.env, yet the test expects ansi and an empty value,
  // and PWD to follow working_dir.
  ASSERT_TRUE(door.wait_for("[C.UTF-8|ansi|yes||/]"));
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(PtySession, FailedWaitShowsTheScreen) {
  PtySession door = shell("printf 'something else'; sleep 30");
  ASSERT_TRUE(door.wait_for("something else"));
  testing::AssertionResult result = door.wait_for("never shown", milliseconds(200));
  EXPECT_FALSE(result);
  // A failed wait's message holds the screen, each row printed after its number and a bar.
  EXPECT_NE(std::string(result.message()).find(" 1|something else"), std::string::npos)
      << result.message();
}

TEST(PtySession, TempDirHoldsFixtureFiles) {
  std::string kept;
  {
    TempDir dir;
    kept = dir.path();
    // write creates the missing IN directory, and the explicit length 3 keeps the leading NUL byte
    // in the data.
    dir.write("IN/DATA.BIN", std::string("\0\x01\xFF", 3));
    dir.append("IN/DATA.BIN", "z");
    EXPECT_EQ(dir.read("IN/DATA.BIN"), std::string("\0\x01\xFFz", 4));
    EXPECT_TRUE(dir.exists("IN"));
    EXPECT_FALSE(dir.exists("missing"));
    EXPECT_EQ(dir.read("missing"), "");
  }
  // The TempDir's destructor at the end of the block must have removed the whole directory.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace kes::test
