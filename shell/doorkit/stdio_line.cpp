#include "shell/doorkit/stdio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace kes {
namespace {

// A writer that makes no progress for this long has lost its caller.
constexpr int kStuckOutputMs = 60'000;
constexpr std::size_t kReadChunk = 512;

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_break = 0;
int g_wake_write = -1;

// The terminal as it was, for every way out (also a crash, also a return
// from main without the kit's exit).
int g_tty_fd = -1;
termios g_saved_tty{};
volatile sig_atomic_t g_tty_raw = 0;

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, 5> g_previous_fatal{};

void restore_terminal_now() {
  if (g_tty_raw && g_tty_fd >= 0) {
    tcsetattr(g_tty_fd, TCSADRAIN, &g_saved_tty);
    g_tty_raw = 0;
  }
}

void on_line_signal(int signal_number) {
  const int saved_errno = errno;
  switch (signal_number) {
    case SIGHUP:
      g_hangup = 1;
      break;
    case SIGTERM:
      g_terminate = 1;
      break;
    default:
      g_break = 1;
      break;
  }
  if (g_wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

// Puts the terminal back, then lets the signal do what it did before
// (a sanitizer's report, a core dump).
void on_fatal_signal(int signal_number) {
  restore_terminal_now();
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal_number) sigaction(signal_number, &g_previous_fatal[i], nullptr);
  }
  raise(signal_number);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;  // a second kit must not chain the handlers to themselves
  installed = true;
  struct sigaction action {};
  action.sa_handler = on_line_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: waits wake up with EINTR
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed line is a carrier loss, seen by write()

  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &fatal, &g_previous_fatal[i]);
  }
}

termios raw_mode(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // CP437 bytes and our CR LF go out as they are
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

std::uint64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
}

std::string log_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}

class StdioLine final : public KitLine {
 public:
  StdioLine(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  ~StdioLine() override {
    close();
    if (g_wake_write == wake_[1]) g_wake_write = -1;
    for (int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
  }

  void open() override {
    if (wake_[0] < 0 && pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) == 0) g_wake_write = wake_[1];
    install_handlers();
    if (isatty(in_fd_) && tcgetattr(in_fd_, &g_saved_tty) == 0) {
      g_tty_fd = in_fd_;
      raw_ = raw_mode(g_saved_tty);
      static const bool registered = std::atexit(restore_terminal_now) == 0;
      (void)registered;
      enter_raw();
    }
  }

  void close() override { restore_terminal_now(); }

  LineRead read(std::string& into, int timeout_ms) override {
    std::array<pollfd, 2> fds{{{in_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}}};
    const int ready = poll(fds.data(), wake_[0] >= 0 ? 2 : 1, timeout_ms < 0 ? -1 : timeout_ms);
    if (ready < 0) return errno == EINTR ? LineRead::Signal : LineRead::Closed;
    if (ready == 0) return LineRead::Timeout;
    if (wake_[0] >= 0 && fds[1].revents) {
      drain_wake();
      return LineRead::Signal;
    }
    if (fds[0].revents & POLLNVAL) return LineRead::Closed;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return LineRead::Timeout;
    char buffer[kReadChunk];
    const ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return LineRead::Data;
    }
    if (got == 0) return LineRead::Closed;
    if (errno == EINTR) return LineRead::Signal;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return LineRead::Timeout;
    return LineRead::Closed;
  }

  bool write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t sent = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
      if (sent > 0) {
        done += static_cast<std::size_t>(sent);
        continue;
      }
      if (sent < 0 && errno == EINTR) {
        if (g_hangup || g_terminate) return true;  // the kit ends the visit next
        continue;
      }
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait_writable()) return false;
        if (g_hangup || g_terminate) return true;
        continue;
      }
      return false;
    }
    return true;
  }

  std::uint64_t now_ms() override { return monotonic_ms(); }

  void sleep_ms(int ms) override {
    const std::uint64_t until = monotonic_ms() + static_cast<std::uint64_t>(ms);
    for (;;) {
      const std::uint64_t now = monotonic_ms();
      if (now >= until) return;
      pollfd wake{wake_[0], POLLIN, 0};
      const int ready = poll(&wake, wake_[0] >= 0 ? 1 : 0, static_cast<int>(std::min<std::uint64_t>(until - now, INT_MAX)));
      if (ready > 0) {
        drain_wake();
        return;
      }
      if (ready < 0 && errno == EINTR) return;
    }
  }

  unsigned take_signals() override {
    unsigned signals = 0;
    if (g_hangup) {
      g_hangup = 0;
      signals |= kSignalHangup;
    }
    if (g_terminate) {
      g_terminate = 0;
      signals |= kSignalTerminate;
    }
    if (g_break) {
      g_break = 0;
      signals |= kSignalBreak;
    }
    return signals;
  }

  void write_log(const std::string& path, std::string_view line) override {
    if (path.empty()) return;
    std::string text = log_stamp() + "  ";
    for (char c : line) text += (c == '\r' || c == '\n') ? ' ' : c;
    text += '\n';
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;  // never on the caller's line
    [[maybe_unused]] ssize_t ignored = ::write(fd, text.data(), text.size());
    ::close(fd);
  }

  int run_command(const std::string& command_line) override {
    const bool was_raw = g_tty_raw;
    restore_terminal_now();
    int status = -1;
    const pid_t child = fork();
    if (child == 0) {
      for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE}) signal(signal_number, SIG_DFL);
      execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child > 0) {
      int wait_status = 0;
      pid_t done;
      while ((done = waitpid(child, &wait_status, 0)) < 0 && errno == EINTR) {
      }
      if (done == child && WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
    }
    if (was_raw) enter_raw();
    return status;
  }

  [[noreturn]] void end_process(int errorlevel, bool) override {
    close();
    std::exit(errorlevel);
  }

 private:
  void enter_raw() {
    if (g_tty_fd >= 0 && tcsetattr(g_tty_fd, TCSADRAIN, &raw_) == 0) g_tty_raw = 1;
  }

  void drain_wake() {
    char buffer[64];
    while (::read(wake_[0], buffer, sizeof buffer) > 0) {
    }
  }

  bool wait_writable() {
    std::array<pollfd, 2> fds{{{out_fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}}};
    const int ready = poll(fds.data(), wake_[0] >= 0 ? 2 : 1, kStuckOutputMs);
    if (ready == 0) return false;
    if (ready > 0 && wake_[0] >= 0 && fds[1].revents) drain_wake();
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL))) return false;
    return true;
  }

  int in_fd_;
  int out_fd_;
  std::array<int, 2> wake_{-1, -1};
  termios raw_{};
};

}  // namespace

std::unique_ptr<KitLine> make_stdio_line(int in_fd, int out_fd) {
  return std::make_unique<StdioLine>(in_fd, out_fd);
}

}  // namespace kes
