// Drives a program through a pseudo-terminal, as a BBS caller's terminal
// would, for the end-to-end tests.
//
//   kes::test::TempDir realm;                       // fixtures, removed at the end
//   realm.write("KESSAVAR.CFG", "...");
//   kes::test::PtySession door({.program = kes::test::kessavar_binary(),
//                               .args = {"1", realm.path()},
//                               .working_dir = realm.path()});
//   ASSERT_TRUE(door.wait_for("Main Menu"));         // on failure: the screen
//   door.type("v");
//   door.type(kes::test::keys::kEnter);
//   EXPECT_EQ(door.row(3), "...");                   // UTF-8, trailing blanks cut
//   door.hang_up();
//   EXPECT_EQ(door.wait_exit(), 0);
//
// The program's standard input, output and error are the slave side of an
// 80 x 25 pseudo-terminal (unless `stdin_pipe` is set). A reader thread takes
// everything the program writes, keeps the raw bytes and feeds them to a
// VirtualScreen, which reads them as a BBS caller's ANSI terminal would (CP437,
// or UTF-8 with `utf8_terminal`).
//
// Waiting: wait_for() and friends return testing::AssertionResult, so wrap
// them in ASSERT_TRUE/EXPECT_TRUE; a failure message shows the screen, the
// tail of the raw output and whether the program still runs. Waits never
// assume speed: the default time-out is 10 s and a wait ends as soon as the
// text is there (or at once when the program has ended without showing it).
//
// Typing: before the program puts its terminal into raw mode the line
// discipline echoes and buffers keys, so wait for a prompt before typing. A
// lone Escape is told apart from the start of an arrow key by a pause, so
// after keys::kEscape wait for its effect before typing more.
//
// The session is a test object: failures in the plumbing (fork, write) are
// reported as test failures (ADD_FAILURE), never thrown. The destructor kills
// the program's process group if it still runs.
#pragma once

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/doorkit/virtual_screen.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

using std::chrono::milliseconds;

// Generous: the test machine is a loaded 2-core box.
inline constexpr milliseconds kDefaultWait{10000};

// What the caller's terminal sends for the keys a door understands.
namespace keys {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kBackspace = "\b";
inline constexpr std::string_view kCtrlC = "\x03";
}  // namespace keys

struct LaunchOptions {
  std::string program = {};            // a path; without '/' it is looked up on PATH
  std::vector<std::string> args = {};  // argv[1..]
  std::string working_dir = {};        // empty = the test's own
  // Added to (or replacing in) the environment. The session starts from the
  // test's environment with the locale variables (LANG, LC_*) and every
  // KESSAVAR_* variable removed, LANG=C and TERM=ansi, so that a program
  // that looks at the locale behaves the same on every machine.
  std::vector<std::pair<std::string, std::string>> env = {};
  // Standard input is a pipe instead of the terminal: close_input() then
  // gives the program an end of file while its output still reaches the
  // screen. type() writes into the pipe.
  bool stdin_pipe = false;
  // Sent back whenever the program writes Ctrl-E (ENQ), as a terminal with an
  // answerback string does. Empty: no answer, as most terminals.
  std::string enq_answerback = {};
  // Answer ESC[6n with the cursor position, as ANSI BBS terminals do.
  bool answer_cursor_queries = true;
  // The screen reads the output as UTF-8, as a sysop's local console does
  // (set LANG=C.UTF-8 or KESSAVAR_UTF8=1 in `env` too, so the program sends
  // UTF-8). Otherwise it reads CP437, as a BBS caller's terminal does.
  bool utf8_terminal = false;
};

// How a program ended.
struct ExitStatus {
  bool exited = false;    // ended by exit(): `code` is the errorlevel
  int code = 0;
  int signal = 0;         // ended by this signal (exited is false)
  std::string describe() const;
};

class PtySession {
 public:
  explicit PtySession(LaunchOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when the program could not be started (a test failure was added).
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // ---- waiting for output ----
  // Until the screen (UTF-8, CP437 translated, rows joined by '\n') or the raw
  // output contains `text`.
  testing::AssertionResult wait_for(std::string_view text, milliseconds timeout = kDefaultWait);
  // Until the raw bytes the program wrote contain `bytes` (no translation).
  testing::AssertionResult wait_for_raw(std::string_view bytes,
                                        milliseconds timeout = kDefaultWait);
  // Until `text` appears in the raw output after position `mark` (see raw_size()),
  // or on the screen when it was not there at the mark. Use it to wait for a
  // prompt that is already on the screen to be drawn again:
  //   auto mark = door.raw_size(); door.type("x"); door.wait_for_after(mark, "Choice");
  testing::AssertionResult wait_for_after(std::size_t mark, std::string_view text,
                                          milliseconds timeout = kDefaultWait);
  // Until any of `texts` shows (as wait_for); `which` gets the index of the
  // first one that did.
  testing::AssertionResult wait_for_any(const std::vector<std::string>& texts,
                                        std::size_t* which = nullptr,
                                        milliseconds timeout = kDefaultWait);
  // Until `predicate(screen)` holds; `what` names it in the failure message.
  testing::AssertionResult wait_until(const std::function<bool(const VirtualScreen&)>& predicate,
                                      std::string_view what, milliseconds timeout = kDefaultWait);
  // Until the screen shows `utf8`: for text a program prints after the text
  // a test waited for, which a busy machine may not have drawn yet.
  testing::AssertionResult shows(std::string_view utf8, milliseconds timeout = kDefaultWait);
  // Until the program has closed the terminal (its output is complete).
  testing::AssertionResult wait_output_closed(milliseconds timeout = kDefaultWait);

  // ---- what the caller sees ----
  VirtualScreen screen() const;                 // a copy
  std::string screen_text() const;              // UTF-8, rows joined with '\n'
  std::string row(int row) const;               // 1-based, UTF-8, trailing blanks cut
  bool screen_contains(std::string_view utf8) const;
  std::string raw_output() const;               // every byte the program wrote
  std::size_t raw_size() const;
  std::string raw_since(std::size_t mark) const;
  // The screen with row numbers, for messages.
  std::string dump() const;

  // ---- the caller's side ----
  // Writes keys as the caller's terminal sends them (see keys::).
  void type(std::string_view keys);
  // Bytes typed that the program has not read from its line yet.
  std::size_t unread_keys() const;
  // Bytes the program wrote that the reader has not taken yet.
  std::size_t unread_output() const;
  // Closes the line: the program's terminal hangs up (SIGHUP, then EIO on
  // reads). Output written afterwards is lost.
  void hang_up();
  // Closes standard input (only with stdin_pipe): the program reads end of file.
  void close_input();
  void send_signal(int signal);
  // A terminal whose user has stopped reading: the program's output stays in
  // the line until resume_reading(), and its writes block once the line is
  // full. (A chunk already being read still reaches the screen.)
  void pause_reading();
  bool reading_paused() const;
  void resume_reading();
  // Until the program is seen sitting in a write to its standard output.
  testing::AssertionResult wait_blocked_writing(milliseconds timeout = kDefaultWait);

  // The terminal settings of the program's side of the line, as the program
  // left them. Empty after hang_up().
  std::optional<termios> terminal_mode() const;
  // The settings the line had when the program started.
  const termios& initial_mode() const { return initial_mode_; }
  // True when the settings that a door changes for raw mode (canonical input,
  // echo, signals, output processing, input translation, VMIN/VTIME) match
  // those the line started with.
  testing::AssertionResult terminal_mode_restored() const;

  // ---- the end ----
  // Waits for the program to end, then for its last output to reach the
  // screen; empty on time-out (a failure is added).
  std::optional<ExitStatus> wait_exit_status(milliseconds timeout = kDefaultWait);
  // The errorlevel; on time-out or a death by signal a failure is added and
  // the result is empty (-signal stored in ExitStatus only).
  std::optional<int> wait_exit(milliseconds timeout = kDefaultWait);
  bool running();

 private:
  void spawn();
  void read_loop();
  void answer_queries(std::size_t from);
  void stop_reader();
  void write_all(int fd, std::string_view bytes);
  testing::AssertionResult wait_condition(const std::function<bool()>& done,
                                          const std::string& what, milliseconds timeout);
  std::string failure_context() const;  // called with mutex_ held

  LaunchOptions options_;
  pid_t pid_ = -1;
  int master_fd_ = -1;
  int input_fd_ = -1;        // stdin pipe write end when stdin_pipe
  int wake_pipe_[2] = {-1, -1};
  termios initial_mode_{};
  std::thread reader_;
  std::optional<ExitStatus> exit_status_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable resumed_;
  bool paused_ = false;
  bool stopping_ = false;
  VirtualScreen screen_;
  std::string raw_;
  bool output_closed_ = false;
  std::size_t answered_upto_ = 0;
};

// The programs under test.
std::string kessavar_binary();
std::string build_path(std::string_view relative);   // inside the build tree
std::string source_path(std::string_view relative);  // inside the source tree
// A test door built from tests/doors/<name>.cpp.
std::string test_door(std::string_view name);

// Bytes made readable for messages: printable ASCII as is, others as \xNN.
std::string escape_bytes(std::string_view bytes);

}  // namespace kes::test
