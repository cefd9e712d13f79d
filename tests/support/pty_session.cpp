/*
 * Runs a program under a pseudo-terminal for end-to-end tests. spawn opens a pty sized to the
 * virtual screen, forks and execs the program with a fixed environment, and starts a reader
 * thread. The reader appends every byte to raw_, feeds it to the VirtualScreen, answers ENQ and
 * cursor-position queries, and notifies changed_; mutex_ guards all of this shared state. The wait
 * methods block on changed_ until a predicate holds, the line closes or time runs out, and report
 * the screen and the raw tail on failure. Keys go in through the master, or through a separate
 * pipe when stdin_pipe is set.
 */
#include "tests/support/pty_session.h"
#include "shell/program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

// The test process's own environment, which child_environment copies and filters for the program.
extern char** environ;

namespace kes::test {
namespace {

using Clock = std::chrono::steady_clock;

// The ANSI cursor-position request; the reply takes the form ESC [ row ; col R.
constexpr std::string_view kCursorQuery = "\x1b[6n";
// The ENQ control byte, answered with options.enq_answerback when that is set.
constexpr char kEnq = 5;
// How many of the last raw bytes a failure message shows.
constexpr std::size_t kRawTailShown = 600;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text before '='. An entry without '=' is taken whole, because find returns npos and substr
// then keeps everything.
std::string key_of(std::string_view assignment) {
  return std::string(assignment.substr(0, assignment.find('=')));
}

// The test's environment made predictable (see LaunchOptions::env).
std::vector<std::string> child_environment(const LaunchOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view assignment(*entry);
    std::string key = key_of(assignment);
    // Locale, terminal type, screen size and KESSAVAR_ settings of the shell running the tests are
    // dropped, so they cannot change what the program prints.
    if (key == "LANG" || starts_with(key, "LC_") || starts_with(key, "KESSAVAR_") ||
        key == "TERM" || key == "LINES" || key == "COLUMNS") {
      continue;
    }
    env.emplace_back(assignment);
  }
  env.emplace_back("LANG=C");
  env.emplace_back("TERM=ansi");
  // Each entry of options.env replaces any entry with the same key, LANG and TERM included, and is
  // appended at the end.
  for (const auto& [key, value] : options.env) {
    std::erase_if(env, [&](const std::string& entry) { return key_of(entry) == key; });
    env.push_back(key + "=" + value);
  }
  return env;
}

// A name with a slash is used as given. The child changes directory before execve, so a relative
// path like that is resolved against working_dir.
std::string find_program(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  return kes::find_on_path(program);
}

// The pointers point into the strings' own buffers, so the strings must stay alive and unchanged
// until execve. The closing nullptr ends the array, as execve needs.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Keeps these descriptors from passing through exec into other programs. The child's copies on 0
// to 2 are made by dup2, which clears the flag.
void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(int slave_fd, int stdin_fd, const char* dir, const char* path,
                             char* const argv[], char* const envp[]) {
  setsid();
  ioctl(slave_fd, TIOCSCTTY, 0);
  dup2(stdin_fd >= 0 ? stdin_fd : slave_fd, 0);
  dup2(slave_fd, 1);
  dup2(slave_fd, 2);
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  if (dir != nullptr && chdir(dir) != 0) {
    constexpr char kMessage[] = "pty session: cannot change to the working directory\r\n";
    [[maybe_unused]] ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  execve(path, argv, envp);
  constexpr char kMessage[] = "pty session: cannot start the program\r\n";
  [[maybe_unused]] ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
  _exit(127);
}

// A status that is neither an exit nor a signal keeps the defaults, which describe() reports as
// still running.
ExitStatus status_from(int wait_status) {
  ExitStatus status;
  if (WIFEXITED(wait_status)) {
    status.exited = true;
    status.code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status.signal = WTERMSIG(wait_status);
  }
  return status;
}

// Lists only the fields that differ, each as "name is 0x.., was 0x..; ". An empty string means the
// modes match in every field checked.
std::string describe_mode_difference(const termios& now, const termios& before) {
  std::ostringstream out;
  auto field = [&](const char* name, unsigned long a, unsigned long b) {
    if (a != b) out << name << " is 0x" << std::hex << a << ", was 0x" << b << std::dec << "; ";
  };
  field("c_iflag", now.c_iflag, before.c_iflag);
  field("c_oflag", now.c_oflag, before.c_oflag);
  field("c_cflag", now.c_cflag, before.c_cflag);
  field("c_lflag", now.c_lflag, before.c_lflag);
  field("VMIN", now.c_cc[VMIN], before.c_cc[VMIN]);
  field("VTIME", now.c_cc[VTIME], before.c_cc[VTIME]);
  return out.str();
}

}  // namespace

std::string ExitStatus::describe() const {
  if (exited) return "exited with errorlevel " + std::to_string(code);
  if (signal != 0) return std::string("killed by signal ") + strsignal(signal);
  return "still running";
}

// ESC comes out as \x1B and a backslash as \x5C, so a literal backslash in the output is never
// confused with an escape. A newline becomes \n followed by a real line break, so dumps stay
// readable.
std::string escape_bytes(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      out += "\\n\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The binary and directories are fixed when the tests are compiled, through the KES_ macros.
std::string kessavar_binary() { return KES_BINARY; }

std::string build_path(std::string_view relative) {
  return std::string(KES_BUILD_DIR) + "/" + std::string(relative);
}

std::string source_path(std::string_view relative) {
  return std::string(KES_SOURCE_DIR) + "/" + std::string(relative);
}

std::string test_door(std::string_view name) {
  return std::string(KES_TEST_DOORS_DIR) + "/" + std::string(name);
}

// UTF-8 input is set before spawn, so the screen decodes even the program's first bytes the right
// way.
PtySession::PtySession(LaunchOptions options) : options_(std::move(options)) {
  screen_.set_utf8_input(options_.utf8_terminal);
  spawn();
}

// The whole process group is killed first, then the pid itself, and the child is reaped, retrying
// on EINTR. The reader is stopped before any descriptor closes, so it never polls a closed one.
PtySession::~PtySession() {
  if (pid_ > 0 && !exit_status_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  stop_reader();
  for (int fd : {master_fd_, input_fd_, wake_pipe_[0], wake_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void PtySession::spawn() {
  winsize size{};
  size.ws_row = VirtualScreen::kRows;
  size.ws_col = VirtualScreen::kCols;
  int slave_fd = -1;
  // Passing the size here means the program sees a terminal of kRows by kCols from its start.
  if (openpty(&master_fd_, &slave_fd, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed: " << strerror(errno);
    return;
  }
  set_cloexec(master_fd_);
  set_cloexec(slave_fd);
  // Taken before the child runs; terminal_mode_restored compares against this.
  tcgetattr(slave_fd, &initial_mode_);

  int stdin_pipe[2] = {-1, -1};
  if (options_.stdin_pipe && pipe2(stdin_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << strerror(errno);
    close(slave_fd);
    return;
  }
  if (pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << strerror(errno);
    close(slave_fd);
    return;
  }

  // argv[0] stays the program as the options give it, not the resolved path.
  std::string path = find_program(options_.program);
  std::vector<std::string> arg_strings{options_.program};
  arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());
  std::vector<std::string> env_strings = child_environment(options_);
  std::vector<char*> argv = c_strings(arg_strings);
  std::vector<char*> envp = c_strings(env_strings);
  const char* dir = options_.working_dir.empty() ? nullptr : options_.working_dir.c_str();

  pid_ = fork();
  if (pid_ == 0) exec_child(slave_fd, stdin_pipe[0], dir, path.c_str(), argv.data(), envp.data());
  // Once the parent's slave copy is closed, reading the master fails only after every program has
  // closed its side. The reader takes that as the end of output.
  close(slave_fd);
  if (stdin_pipe[0] >= 0) close(stdin_pipe[0]);
  // Stays -1 unless stdin_pipe is set, because the pipe array starts as {-1, -1}.
  input_fd_ = stdin_pipe[1];
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed: " << strerror(errno);
    return;
  }
  // Non-blocking, so write_all can wait for room with poll and the reader's read never blocks
  // after a poll wake-up.
  fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
  reader_ = std::thread([this] { read_loop(); });
}

// While paused, the reader waits on resumed_ without reading, so the program's output backs up in
// the pty. A byte on the wake pipe from stop_reader ends the loop without setting output_closed_;
// hang_up sets that flag itself.
void PtySession::read_loop() {
  char buffer[4096];
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      resumed_.wait(lock, [&] { return !paused_ || stopping_; });
      if (stopping_) return;
    }
    pollfd fds[2] = {{master_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    ssize_t got = read(master_fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    std::lock_guard lock(mutex_);
    if (got <= 0) break;  // EIO: every program holding the terminal has closed it
    // Marks where this chunk begins, so ENQ is searched for only in new bytes.
    std::size_t from = raw_.size();
    raw_.append(buffer, static_cast<std::size_t>(got));
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    answer_queries(from);
    changed_.notify_all();
  }
  std::lock_guard lock(mutex_);
  output_closed_ = true;
  changed_.notify_all();
}

// Called with mutex_ held, from the reader.
void PtySession::answer_queries(std::size_t from) {
  int reply_fd = options_.stdin_pipe ? input_fd_ : master_fd_;
  if (!options_.enq_answerback.empty()) {
    for (std::size_t i = from; i < raw_.size(); ++i) {
      if (raw_[i] == kEnq) {
        [[maybe_unused]] ssize_t ignored =
            write(reply_fd, options_.enq_answerback.data(), options_.enq_answerback.size());
      }
    }
  }
  if (!options_.answer_cursor_queries) return;
  for (std::size_t at = raw_.find(kCursorQuery, answered_upto_); at != std::string::npos;
       at = raw_.find(kCursorQuery, answered_upto_)) {
    std::string reply = "\x1b[" + std::to_string(screen_.cursor_row()) + ";" +
                        std::to_string(screen_.cursor_col()) + "R";
    [[maybe_unused]] ssize_t ignored = write(reply_fd, reply.data(), reply.size());
    answered_upto_ = at + kCursorQuery.size();
  }
  // A query cut in two by the read is found on the next pass.
  if (raw_.size() >= kCursorQuery.size()) {
    answered_upto_ = std::max(answered_upto_, raw_.size() - (kCursorQuery.size() - 1));
  }
}

// stopping_ wakes a paused reader, and the byte on the wake pipe breaks a poll in progress. The
// join comes before callers close the descriptors the reader uses.
void PtySession::stop_reader() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  resumed_.notify_all();
  [[maybe_unused]] ssize_t ignored = write(wake_pipe_[1], "x", 1);
  reader_.join();
}

// Takes effect at the reader's next pass, so a chunk already being polled for is still read.
void PtySession::pause_reading() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

bool PtySession::reading_paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void PtySession::resume_reading() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

// Samples taken 5 ms apart must show the write three times in a row, so a write that passes in a
// moment does not count as blocked.
testing::AssertionResult PtySession::wait_blocked_writing(milliseconds timeout) {
  // /proc/<pid>/syscall starts with the number of the call the program sits
  // in and its first argument: write on descriptor 1.
  const std::string wanted = std::to_string(SYS_write) + " 0x1 ";
  const auto deadline = Clock::now() + timeout;
  int seen = 0;
  while (Clock::now() < deadline && running()) {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
    std::string line;
    std::getline(file, line);
    seen = starts_with(line, wanted) ? seen + 1 : 0;
    if (seen >= 3) return testing::AssertionSuccess();
    std::this_thread::sleep_for(milliseconds(5));
  }
  return testing::AssertionFailure() << "the program was not seen blocked writing to its terminal";
}

// Short writes go on with the rest. When the line is full (EAGAIN), poll waits up to 100 ms for
// room, and the whole send is limited to kDefaultWait.
void PtySession::write_all(int fd, std::string_view bytes) {
  if (fd < 0) {
    ADD_FAILURE() << "typing on a line that is closed";
    return;
  }
  const auto deadline = Clock::now() + kDefaultWait;
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "writing keys failed: " << strerror(errno);
      return;
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      ADD_FAILURE() << "the program took no keys for " << kDefaultWait.count() << " ms; "
                    << bytes.size() << " bytes not sent\n" << dump();
      return;
    }
    pollfd out{fd, POLLOUT, 0};
    poll(&out, 1, static_cast<int>(std::min<long long>(left, 100)));
  }
}

void PtySession::type(std::string_view keys) {
  write_all(options_.stdin_pipe ? input_fd_ : master_fd_, keys);
}

// For a pipe, FIONREAD on the write end gives the bytes still in it. For the pty, the slave is
// opened by name with O_NOCTTY so the test process does not take it as its terminal. Any error
// counts as 0.
std::size_t PtySession::unread_keys() const {
  int waiting = 0;
  if (options_.stdin_pipe) {
    if (input_fd_ < 0 || ioctl(input_fd_, FIONREAD, &waiting) != 0) return 0;
    return static_cast<std::size_t>(waiting);
  }
  // The program's side of the terminal holds what it has not read; it is
  // opened for a moment to ask.
  char name[64];
  if (master_fd_ < 0 || ptsname_r(master_fd_, name, sizeof name) != 0) return 0;
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave < 0) return 0;
  if (ioctl(slave, FIONREAD, &waiting) != 0) waiting = 0;
  close(slave);
  return static_cast<std::size_t>(waiting);
}

// Bytes the program has written that the reader has not taken yet.
std::size_t PtySession::unread_output() const {
  int waiting = 0;
  if (master_fd_ < 0 || ioctl(master_fd_, FIONREAD, &waiting) != 0) return 0;
  return static_cast<std::size_t>(waiting);
}

// The reader is stopped before the master closes. Closing the master is a hang-up for the
// program's side, and output_closed_ is set so that every wait ends at once.
void PtySession::hang_up() {
  stop_reader();
  if (master_fd_ >= 0) close(master_fd_);
  master_fd_ = -1;
  close_input();
  std::lock_guard lock(mutex_);
  output_closed_ = true;
}

void PtySession::close_input() {
  std::lock_guard lock(mutex_);  // the reader answers queries through it
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

// Sent to the program's pid only, unlike the destructor, which kills the whole group.
void PtySession::send_signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

// Read through the master, which shares its settings with the program's side; empty after hang_up.
std::optional<termios> PtySession::terminal_mode() const {
  termios mode{};
  if (master_fd_ < 0 || tcgetattr(master_fd_, &mode) != 0) return std::nullopt;
  return mode;
}

testing::AssertionResult PtySession::terminal_mode_restored() const {
  std::optional<termios> now = terminal_mode();
  if (!now) return testing::AssertionFailure() << "the line is closed; no terminal settings";
  std::string difference = describe_mode_difference(*now, initial_mode_);
  if (difference.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "terminal settings not restored: " << difference;
}

// The status is stored the first time waitpid reaps the child. Later calls return early, since a
// reaped pid cannot be waited for again.
bool PtySession::running() {
  if (pid_ <= 0 || exit_status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_status_ = status_from(status);
    return false;
  }
  return true;
}

// Polls every 10 ms. Once the program has ended, it waits for output_closed_ until the deadline or
// 100 ms from now, whichever is later. A program that never started gives no status.
std::optional<ExitStatus> PtySession::wait_exit_status(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms\n" << dump();
      return std::nullopt;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (!exit_status_) {
    ADD_FAILURE() << "the program was never started";
    return std::nullopt;
  }
  // Let the reader take what the program wrote last, so the screen is whole.
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, std::max(deadline, Clock::now() + milliseconds(100)),
                      [&] { return output_closed_; });
  return exit_status_;
}

// An end by a signal counts as a failure, just like a time-out.
std::optional<int> PtySession::wait_exit(milliseconds timeout) {
  std::optional<ExitStatus> status = wait_exit_status(timeout);
  if (!status) return std::nullopt;
  if (!status->exited) {
    ADD_FAILURE() << "the program " << status->describe() << "\n" << dump();
    return std::nullopt;
  }
  return status->code;
}

// done() runs with mutex_ held, so it may read raw_ and screen_ but must not lock. The wait also
// ends when the line closes, and done() is checked once more, so text in the last chunk still
// counts.
testing::AssertionResult PtySession::wait_condition(const std::function<bool()>& done,
                                                    const std::string& what,
                                                    milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return done() || output_closed_; });
  if (done()) return testing::AssertionSuccess();
  running();  // so that the message tells whether the program has ended
  const char* why = output_closed_ ? "the line closed" : "time-out";
  return testing::AssertionFailure() << why << " while waiting " << timeout.count() << " ms for "
                                     << what << "\n" << failure_context();
}

// The screen catches text split by escape codes, and the raw bytes catch text already overwritten
// or scrolled away.
testing::AssertionResult PtySession::wait_for(std::string_view text, milliseconds timeout) {
  std::string wanted(text);
  return wait_condition(
      [&] { return screen_.contains(wanted) || raw_.find(wanted) != std::string::npos; },
      "\"" + escape_bytes(wanted) + "\"", timeout);
}

// The first entry in the vector's order that matches wins, not the one that appeared first. Its
// index goes to `which` when that is given.
testing::AssertionResult PtySession::wait_for_any(const std::vector<std::string>& texts,
                                                  std::size_t* which, milliseconds timeout) {
  std::string names;
  for (const std::string& text : texts) {
    names += (names.empty() ? "\"" : " or \"") + escape_bytes(text) + "\"";
  }
  return wait_condition(
      [&] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (screen_.contains(texts[i]) || raw_.find(texts[i]) != std::string::npos) {
            if (which != nullptr) *which = i;
            return true;
          }
        }
        return false;
      },
      names, timeout);
}

testing::AssertionResult PtySession::wait_for_raw(std::string_view bytes, milliseconds timeout) {
  std::string wanted(bytes);
  return wait_condition([&] { return raw_.find(wanted) != std::string::npos; },
                        "the bytes \"" + escape_bytes(wanted) + "\"", timeout);
}

// Only output after `mark`, such as the size type_when_waiting returns, is searched. It is
// searched both as raw bytes and converted from CP437 to UTF-8, so a UTF-8 test string matches
// CP437 output. A mark at or past the end never matches.
testing::AssertionResult PtySession::wait_for_after(std::size_t mark, std::string_view text,
                                                    milliseconds timeout) {
  std::string wanted(text);
  return wait_condition(
      [&] {
        if (mark >= raw_.size()) return false;
        std::string_view fresh = std::string_view(raw_).substr(mark);
        return fresh.find(wanted) != std::string_view::npos ||
               cp437_to_utf8(fresh).find(wanted) != std::string::npos;
      },
      "\"" + escape_bytes(wanted) + "\" after byte " + std::to_string(mark), timeout);
}

// The predicate sees the live screen with mutex_ held.
testing::AssertionResult PtySession::wait_until(
    const std::function<bool(const VirtualScreen&)>& predicate, std::string_view what,
    milliseconds timeout) {
  return wait_condition([&] { return predicate(screen_); }, std::string(what), timeout);
}

testing::AssertionResult PtySession::wait_output_closed(milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (changed_.wait_for(lock, timeout, [&] { return output_closed_; })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the program kept its terminal open for "
                                     << timeout.count() << " ms\n" << failure_context();
}

// The caller holds mutex_. It lists every screen row, numbered from 1, then the last kRawTailShown
// raw bytes escaped, and the exit status if one is known.
std::string PtySession::failure_context() const {
  std::ostringstream out;
  out << "screen (cursor at row " << screen_.cursor_row() << ", column " << screen_.cursor_col()
      << "):\n";
  for (int row = 1; row <= VirtualScreen::kRows; ++row) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", row);
    out << number << screen_.row_utf8(row) << "\n";
  }
  std::size_t tail = std::min(raw_.size(), kRawTailShown);
  out << "last " << tail << " of " << raw_.size() << " raw bytes:\n"
      << escape_bytes(std::string_view(raw_).substr(raw_.size() - tail)) << "\n";
  if (exit_status_) out << "the program " << exit_status_->describe() << "\n";
  return out.str();
}

// Takes the lock that failure_context expects its caller to hold.
std::string PtySession::dump() const {
  std::lock_guard lock(mutex_);
  return failure_context();
}

// Returns a copy, so a test can inspect it while the reader goes on.
VirtualScreen PtySession::screen() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

std::string PtySession::screen_text() const {
  std::lock_guard lock(mutex_);
  return screen_.text_utf8();
}

std::string PtySession::row(int row) const {
  std::lock_guard lock(mutex_);
  return screen_.row_utf8(row);
}

testing::AssertionResult PtySession::shows(std::string_view utf8, milliseconds timeout) {
  const std::string text(utf8);
  return wait_until([&text](const VirtualScreen& screen) { return screen.contains(text); }, "\"" + text + "\" on the screen",
                    timeout);
}

bool PtySession::screen_contains(std::string_view utf8) const {
  std::lock_guard lock(mutex_);
  return screen_.contains(utf8);
}

std::string PtySession::raw_output() const {
  std::lock_guard lock(mutex_);
  return raw_;
}

std::size_t PtySession::raw_size() const {
  std::lock_guard lock(mutex_);
  return raw_.size();
}

// Empty when mark is at or past the end.
std::string PtySession::raw_since(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  return mark >= raw_.size() ? std::string() : raw_.substr(mark);
}

}  // namespace kes::test
