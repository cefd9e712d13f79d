// The league listing of every realm, as a caller reads it on a terminal, and
// the chooser's lookup by a part of a name, over a full league (255 realms
// of 150 warriors, 38,250 warriors).
//
// The listing goes through the real kit's code to a pseudo-terminal whose
// other side is read as fast as it comes; the caller answers every page's
// pause at once, so the figure is the listing without its pauses. Targets:
// the whole listing under 100 ms, a lookup under 10 ms.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <termios.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mail/listings.h"
#include "shell/doorkit/basic_kit.h"
#include "shell/doorkit/kit_line.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "tests/support/league_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRealms = 255;
constexpr int kWarriorsPerRealm = 150;
constexpr int kRounds = 7;
constexpr double kListingTargetMs = 100;
constexpr double kLookupTargetMs = 10;

// A caller's line on a pseudo-terminal: output is written to it, polls for
// keys look at it, and a waiting read is answered at once with Enter.
class TerminalLine final : public kes::KitLine {
 public:
  explicit TerminalLine(int fd) : fd_(fd) {}

  void open() override {}
  void close() override {}
  kes::LineRead read(std::string& into, int timeout_ms) override {
    if (timeout_ms != 0) {
      ++pages_;
      into += '\r';
      return kes::LineRead::Data;
    }
    pollfd look{fd_, POLLIN, 0};
    ::poll(&look, 1, 0);
    return kes::LineRead::Timeout;
  }
  kes::LineWrite write(std::string_view bytes, std::int64_t) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n <= 0) return kes::LineWrite::Closed;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return kes::LineWrite::Done;
  }
  std::uint64_t now_ms() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  unsigned take_signals() override { return 0; }
  void write_log(const std::string&, std::string_view) override {}
  kes::CommandEnd run_command(const std::string&, const std::string&) override { return {}; }
  [[noreturn]] void end_process(int errorlevel, bool) override { std::exit(errorlevel); }

  int pages() const { return pages_; }

 private:
  int fd_;
  int pages_ = 0;
};

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of this thread, user and system: on a machine shared
// with other work it shows what the listing itself costs.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void point_at_league(kes::Visit& visit, const kes::test::TempDir& dir) {
  visit.paths.program_dir = dir.path();
  visit.paths.host_dir = dir.path();
  visit.league.own_realm = 1;
  visit.settings.poll_time = 0;  // a pause waits on the line, not in polling passes
  for (int realm = 1; realm <= kRealms; ++realm)
    visit.league.links.push_back(
        kes::RealmLink{"", static_cast<std::int16_t>(realm), "Realm number " + std::to_string(realm)});
  kes::build_league_listing(visit, kes::ListingOrder::ByScore);
}

// The terminal's side: read and throw away whatever the listing sends.
struct Drain {
  explicit Drain(int master) : master_(master), thread_([this] { run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  void run() {
    char buffer[65536];
    while (!stop_) {
      pollfd look{master_, POLLIN, 0};
      if (::poll(&look, 1, 20) > 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) bytes += static_cast<std::size_t>(n);
      }
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes{0};
  std::thread thread_;
};

bool bench_listing(const kes::test::TempDir& dir) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return false;
  }
  const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::perror("pseudo-terminal");
    return false;
  }
  // The door puts its line raw, as a BBS caller's line is: no output
  // processing, no echo.
  termios raw{};
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  std::vector<double> times;
  std::vector<double> cpu_times;
  int pages = 0;
  std::size_t sent = 0;
  {
    Drain drain(master);
    auto line = std::make_unique<TerminalLine>(slave);
    TerminalLine* terminal = line.get();
    kes::BasicKit<kes::DoorKit> kit(std::move(line));
    kit.setup().caller.graphics = kes::Graphics::Ansi;
    kit.setup().caller.minutes_left = 24 * 60;
    kit.setup().local_mode = true;
    kit.start();
    kes::Visit visit(kit);
    point_at_league(visit, dir);
    for (int round = 0; round < kRounds; ++round) {
      const int pages_before = terminal->pages();
      const std::size_t bytes_before = drain.bytes;
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_cpu_ms();
      kes::list_league_players(visit, kes::kEveryRealm, false);
      cpu_times.push_back(thread_cpu_ms() - cpu_start);
      times.push_back(milliseconds_since(start));
      pages = terminal->pages() - pages_before;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sent = drain.bytes - bytes_before;
    }
  }
  ::close(slave);
  ::close(master);
  const double cpu_ms = median(cpu_times);
  std::printf("  list_league_players(-5) to a terminal (%d pages, %zu bytes), median of %d:\n"
              "    %8.2f ms elapsed, %8.2f ms of processor time  target < %.0f ms  %s\n",
              pages, sent, kRounds, median(times), cpu_ms, kListingTargetMs,
              cpu_ms < kListingTargetMs ? "met" : "MISSED");
  return true;
}

void bench_lookup(const kes::test::TempDir& dir) {
  auto kit = kes::make_scripted_kit(kes::Graphics::Ansi);
  kit->start();
  kes::Visit visit(*kit);
  point_at_league(visit, dir);
  // The last warrior of the listing, by a part of his name that no other
  // name holds: every entry is looked at before him.
  const kes::ListingEntry last = visit.listing.back();
  const std::string part =
      "rior" + std::to_string(last.realm) + "_" + std::to_string(last.account);
  std::vector<double> times;
  std::vector<double> cpu_times;
  bool found = true;
  for (int round = 0; round < kRounds * 3; ++round) {
    kit->type("Y");
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_ms();
    found = kes::find_league_warrior(visit, part) && found;
    cpu_times.push_back(thread_cpu_ms() - cpu_start);
    times.push_back(milliseconds_since(start));
    kit->take_output();
  }
  const double cpu_ms = median(cpu_times);
  std::printf("  find_league_warrior(\"%s\"), the last of the listing%s, median of %d:\n"
              "    %8.2f ms elapsed, %8.2f ms of processor time  target < %.0f ms  %s\n",
              part.c_str(), found ? "" : " (NOT FOUND)", kRounds * 3, median(times), cpu_ms,
              kLookupTargetMs, cpu_ms < kLookupTargetMs ? "met" : "MISSED");
}

}  // namespace

//   bench_listings [listing|lookup]     (default both)
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  kes::test::TempDir dir;
  kes::test::write_generated_league(dir, kRealms, kWarriorsPerRealm);
  std::printf("bench_listings: %d realms x %d warriors\n", kRealms, kWarriorsPerRealm);
  if (only != "lookup" && !bench_listing(dir)) return 1;
  if (only != "listing") bench_lookup(dir);
  return 0;
}
