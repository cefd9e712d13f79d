#include "shell/doorkit/stdio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace kes {
namespace {

// A writer that makes no progress for this long has lost its caller.
constexpr std::uint64_t kStuckOutputMs = 60'000;
// While a write may block, a timer interrupts it this often, so that a
// hang-up, the stuck-output limit and the caller's time limit are seen even
// when the signal came just before the write began.
constexpr int kWriteTickMs = 100;
// How often the wait for an outside command looks at its child.
constexpr int kCommandPollMs = 100;
constexpr std::size_t kReadChunk = 512;
// Changes that matter to a waiting door: the file made, written and closed,
// or renamed into place; and the directory itself going away.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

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
    // Not TCSADRAIN: output that a caller no longer reads would hold the
    // door here for ever.
    tcsetattr(g_tty_fd, TCSANOW, &g_saved_tty);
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

// Only interrupts a blocked write (see kWriteTickMs).
void on_write_tick(int) {}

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
  struct sigaction tick {};
  tick.sa_handler = on_write_tick;
  sigemptyset(&tick.sa_mask);
  tick.sa_flags = 0;  // no SA_RESTART: the blocked write returns
  sigaction(SIGALRM, &tick, nullptr);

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
    if (inotify_fd_ >= 0) ::close(inotify_fd_);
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

  LineRead read(std::string& into, int timeout_ms) override { return wait_and_read(into, timeout_ms, false); }

  FileWatch watch_file(const std::string& path) override {
    if (const char* how = std::getenv("KESSAVAR_KEY_WAIT")) {
      // Only for measuring and testing the other ways of waiting.
      if (std::strcmp(how, "ticks") == 0) return FileWatch::Unsupported;
      if (std::strcmp(how, "look") == 0) return FileWatch::Looked;
    }
    if (path == watched_path_) return watch_;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    watched_path_ = path;
    watched_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    watch_ = FileWatch::Looked;  // whatever cannot be watched is looked at
    struct statfs where {};
    if (statfs(directory.c_str(), &where) != 0 || network_file_system(static_cast<unsigned long>(where.f_type))) {
      return watch_;
    }
    if (inotify_fd_ < 0) inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ < 0) return watch_;
    if (watch_descriptor_ >= 0) inotify_rm_watch(inotify_fd_, watch_descriptor_);
    watch_descriptor_ = inotify_add_watch(inotify_fd_, directory.c_str(), kWatchedChanges);
    if (watch_descriptor_ >= 0) watch_ = FileWatch::Events;
    return watch_;
  }

  LineRead read_or_change(std::string& into, int timeout_ms) override {
    return wait_and_read(into, timeout_ms, watch_ == FileWatch::Events && watch_descriptor_ >= 0);
  }

  LineWrite write(std::string_view bytes, std::int64_t give_up_at_ms) override {
    if (bytes.empty()) return LineWrite::Done;
    const WriteTicker ticker;
    std::size_t done = 0;
    std::uint64_t last_progress = monotonic_ms();
    while (done < bytes.size()) {
      if (g_hangup || g_terminate) return LineWrite::Signal;
      const ssize_t sent = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
      const int error = errno;
      if (sent > 0) {
        done += static_cast<std::size_t>(sent);
        last_progress = monotonic_ms();
        continue;
      }
      const bool blocked = sent == 0 || error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
      if (!blocked) return LineWrite::Closed;
      // The line took nothing this time.
      const std::uint64_t now = monotonic_ms();
      if (now - last_progress >= kStuckOutputMs) return LineWrite::Stuck;
      if (give_up_at_ms >= 0 && static_cast<std::int64_t>(now) >= give_up_at_ms) return LineWrite::Late;
      if (sent < 0 && error != EINTR && !wait_writable()) return LineWrite::Closed;
    }
    return LineWrite::Done;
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

  CommandEnd run_command(const std::string& command_line, const std::string& output_path) override {
    CommandEnd end;
    const int output_fd = output_path.empty()
                              ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                              : ::open(output_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const int input_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = (output_fd >= 0 && input_fd >= 0) ? fork() : -1;
    if (child == 0) {
      // Its own session: the caller's hang-up and the BBS's signals to the
      // door's process group do not cut the command off half-way.
      setsid();
      for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGALRM}) signal(signal_number, SIG_DFL);
      dup2(input_fd, 0);
      dup2(output_fd, 1);
      dup2(output_fd, 2);
      execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int fd : {output_fd, input_fd}) {
      if (fd >= 0) ::close(fd);
    }
    if (child < 0) return end;
    for (;;) {
      int wait_status = 0;
      const pid_t done = waitpid(child, &wait_status, WNOHANG);
      if (done == child) {
        if (WIFEXITED(wait_status)) end.status = WEXITSTATUS(wait_status);
        return end;
      }
      if (done < 0 && errno != EINTR) return end;
      if (g_hangup || g_terminate) {
        end.left_running = true;
        return end;
      }
      // Only a hang-up or an error of the caller's line counts here; his
      // keys wait for the kit.
      std::array<pollfd, 2> fds{{{wake_[0], POLLIN, 0}, {in_fd_, 0, 0}}};
      const int ready = poll(fds.data(), fds.size(), kCommandPollMs);
      if (ready <= 0) continue;
      if (fds[0].revents & POLLIN) drain_wake();
      if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        end.left_running = end.line_gone = true;
        return end;
      }
    }
  }

  [[noreturn]] void end_process(int errorlevel, bool) override {
    close();
    std::exit(errorlevel);
  }

 private:
  LineRead wait_and_read(std::string& into, int timeout_ms, bool changes) {
    std::array<pollfd, 3> fds{{{in_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {changes ? inotify_fd_ : -1, POLLIN, 0}}};
    const int ready = poll(fds.data(), changes ? 3 : wake_[0] >= 0 ? 2 : 1, timeout_ms < 0 ? -1 : timeout_ms);
    if (ready < 0) return errno == EINTR ? LineRead::Signal : LineRead::Closed;
    if (ready == 0) return LineRead::Timeout;
    if (wake_[0] >= 0 && fds[1].revents) {
      drain_wake();
      return LineRead::Signal;
    }
    if (fds[0].revents & POLLNVAL) return LineRead::Closed;
    // A key goes before a change that came with it.
    if (changes && !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && fds[2].revents) return take_changes();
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

  // Changed when a notice names the watched file (or notices were lost, or
  // the directory went away); any other notice is no reason to wake.
  LineRead take_changes() {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
      const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        at += static_cast<ssize_t>(sizeof event + event.len);
        if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          changed = true;
          if (event.mask & IN_IGNORED) {
            // The directory is gone: the next watch_file sets it up again.
            watch_descriptor_ = -1;
            watched_path_.clear();
          }
        } else if (event.len > 0 && watched_name_ == name) {
          changed = true;
        }
      }
    }
    return changed ? LineRead::Changed : LineRead::Timeout;
  }

  void enter_raw() {
    if (g_tty_fd >= 0 && tcsetattr(g_tty_fd, TCSADRAIN, &raw_) == 0) g_tty_raw = 1;
  }

  void drain_wake() {
    char buffer[64];
    while (::read(wake_[0], buffer, sizeof buffer) > 0) {
    }
  }

  // False when the line has gone. Wakes for a signal and after a tick.
  bool wait_writable() {
    std::array<pollfd, 2> fds{{{out_fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}}};
    const int ready = poll(fds.data(), wake_[0] >= 0 ? 2 : 1, kWriteTickMs);
    if (ready > 0 && wake_[0] >= 0 && fds[1].revents) drain_wake();
    return !(ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL)));
  }

  // A periodic SIGALRM while a write may block (see kWriteTickMs).
  class WriteTicker {
   public:
    WriteTicker() {
      itimerval every{};
      every.it_interval.tv_usec = kWriteTickMs * 1000;
      every.it_value = every.it_interval;
      setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~WriteTicker() {
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
    }
    WriteTicker(const WriteTicker&) = delete;
    WriteTicker& operator=(const WriteTicker&) = delete;
  };

  int in_fd_;
  int out_fd_;
  std::array<int, 2> wake_{-1, -1};
  int inotify_fd_ = -1;
  int watch_descriptor_ = -1;
  FileWatch watch_ = FileWatch::Looked;
  std::string watched_path_;
  std::string watched_name_;
  termios raw_{};
};

}  // namespace

bool network_file_system(unsigned long type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB (smbfs)
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2 (ksmbd clients)
    case 0x65735546:  // FUSE (sshfs, glusterfs, s3fs, ...)
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS (OpenAFS)
    case 0x6B414653:  // AFS (kAFS)
    case 0x01021997:  // 9P (v9fs)
    case 0x00C36400:  // Ceph
    case 0x0BD00BD0:  // Lustre
    case 0x7461636F:  // OCFS2
    case 0x01161970:  // GFS2
    case 0x564C:      // NCP (NetWare)
    case 0x13661366:  // OrangeFS
      return true;
    default:
      return false;
  }
}

std::unique_ptr<KitLine> make_stdio_line(int in_fd, int out_fd) {
  return std::make_unique<StdioLine>(in_fd, out_fd);
}

}  // namespace kes
