// The caller's line under stress, as a BBS package treats a door: a terminal
// that stops reading, a hang-up while a screen is being sent, a hang-up and
// Ctrl-C during the daily maintenance. However the visit ends, the warrior
// is saved, INFO.<node> rewritten and the node files removed at once.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "store/daily_info.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kMainMenu = "ourney back";
// A BBS sends SIGTERM a few seconds after SIGHUP, then SIGKILL.
constexpr milliseconds kPromptly{2000};
constexpr std::int32_t kGoldInPlay = 500;  // HostWarrior's gold
constexpr int kMostRedraws = 400;

// The host's copy of the warrior, changed behind the door's back: only the
// door's save at the end puts the gold it holds back.
void spoil_the_host_copy(const RealmFixture& realm) {
  HostWarrior spoiled;
  spoiled.gold = 1;
  realm.write_players({spoiled});
}

// A maintenance program that says it has begun, then works until the test
// lets it finish (or half a minute has passed), then records the day.
void write_slow_maintenance(const RealmFixture& realm) {
  realm.write_program_file("MAINTAIN.EXE",
                           "#!/bin/sh\n"
                           "dir=$(dirname \"$0\")\n"
                           ": > \"$dir/MAINTAIN.STARTED\"\n"
                           "i=0\n"
                           "while [ ! -e \"$dir/MAINTAIN.GO\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
                           "date +%m/%d/%y > \"$dir/MAINDATE.DAT\"\n"
                           ": > \"$dir/MAINTAIN.DONE\"\n");
  ::chmod((realm.program_dir() + "MAINTAIN.EXE").c_str(), 0755);
  realm.write_program_file("MAINDATE.DAT", "01/01/99\n");
}

testing::AssertionResult wait_for_file(const RealmFixture& realm, const std::string& name) {
  const auto deadline = Clock::now() + kDefaultWait;
  while (Clock::now() < deadline) {
    if (realm.program_file_exists(name)) return testing::AssertionSuccess();
    std::this_thread::sleep_for(milliseconds(10));
  }
  return testing::AssertionFailure() << name << " did not appear";
}

// Redraws the main menu until the door's output fills the unread line.
testing::AssertionResult block_the_output(PtySession& door) {
  door.pause_reading();
  for (int redraw = 0; redraw < kMostRedraws; ++redraw) {
    type_when_waiting(door, "z");  // not a service: the menu is drawn again
    if (door.wait_blocked_writing(milliseconds(60))) return door.wait_blocked_writing();
  }
  std::ifstream syscall("/proc/" + std::to_string(door.pid()) + "/syscall");
  std::string line;
  std::getline(syscall, line);
  return testing::AssertionFailure() << "the door never blocked on the unread line: " << line;
}

// The visit's end as the host and the other nodes see it.
void expect_visit_ended_properly(const RealmFixture& realm, const std::string& minutes) {
  EXPECT_EQ(host_number(realm.read_host_file("PLAYER.DAT"), 0, "gold"), kGoldInPlay)
      << "the warrior was not saved";
  EXPECT_EQ(realm.read_host_file("INFO.1"),
            "0\r\n3\r\nRIP NO\r\nFAIRY NO\r\n" + minutes +
                "\r\nTester\r\nTest\r\nCaller\r\n0\r\n0\r\n0\r\nINTERNAL\r\nHost status\r\nCLEAN MODE OFF\r\n");
  EXPECT_FALSE(realm.program_file_exists("ZOQ_IGMS.1"));
}

// ---- ways out while the door is stuck ----

enum class Stuck { OutputBlocked, OutputBlockedOneMinuteLeft, Maintenance };

struct WayOutCase {
  const char* name;
  Stuck stuck;
  bool sighup;               // SIGHUP to the door's own process, else nothing
  milliseconds ends_within;  // from the signal, or from the block
  int errorlevel;
  const char* minutes;       // written back to INFO.1
};

void PrintTo(const WayOutCase& c, std::ostream* out) { *out << c.name; }

class LineStressWayOut : public testing::TestWithParam<WayOutCase> {};

TEST_P(LineStressWayOut, SavesRewritesAndCleansUpAtOnce) {
  const WayOutCase& c = GetParam();
  RealmFixture realm;
  realm.make_ready_realm("1");
  if (c.stuck == Stuck::OutputBlockedOneMinuteLeft) realm.write_info("1", 0, true, 1);
  // The caller has used the church once today; a visit that ends before
  // its daily block is read leaves that as it is.
  DailyInfo today;
  today.used[0] = 1;
  today.host_day = HostWarrior{}.host_day;
  const auto block = encode_daily_block(today);
  const std::string daily(block.begin(), block.end());
  realm.write_program_file("KESSAVAR.DAT", daily);
  if (c.stuck == Stuck::Maintenance) write_slow_maintenance(realm);

  PtySession door(realm.visit());
  if (c.stuck == Stuck::Maintenance) {
    ASSERT_TRUE(wait_for_file(realm, "MAINTAIN.STARTED"));
  } else {
    ASSERT_TRUE(door.wait_for(kMainMenu));
    ASSERT_TRUE(block_the_output(door));
  }
  spoil_the_host_copy(realm);
  const auto from = Clock::now();
  if (c.sighup) door.send_signal(SIGHUP);
  while (door.running() && Clock::now() - from < c.ends_within + kDefaultWait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - from);
  EXPECT_LE(took.count(), c.ends_within.count()) << "the door took too long to end";
  expect_visit_ended_properly(realm, c.minutes);
  if (c.stuck == Stuck::Maintenance) {
    EXPECT_EQ(realm.read_program_file("KESSAVAR.DAT"), daily);
    // The maintenance run was left to finish its work.
    realm.write_program_file("MAINTAIN.GO", "");
    EXPECT_TRUE(wait_for_file(realm, "MAINTAIN.DONE"));
  }
  door.resume_reading();
  const std::optional<ExitStatus> status = door.wait_exit_status();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited) << status->describe();
  EXPECT_EQ(status->code, c.errorlevel);
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineStressWayOut,
    testing::Values(
        WayOutCase{"OutputBlockedThenSighup", Stuck::OutputBlocked, true, kPromptly, 2, "60"},
        // The time limit (or the minute without progress) ends it.
        WayOutCase{"OutputBlockedOneMinuteLeft", Stuck::OutputBlockedOneMinuteLeft, false,
                   milliseconds(62000), 4, "0"},
        WayOutCase{"MaintenanceThenSighup", Stuck::Maintenance, true, kPromptly, 2, "60"}),
    [](const testing::TestParamInfo<WayOutCase>& info) { return info.param.name; });

// ---- the caller's keys during the maintenance ----

TEST(LineStress, CtrlCDuringMaintenanceNeitherKillsItNorShows) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  write_slow_maintenance(realm);
  PtySession door(realm.visit());
  ASSERT_TRUE(wait_for_file(realm, "MAINTAIN.STARTED"));
  ASSERT_TRUE(door.wait_for("Please wait, doing daily maintenance..."));
  std::optional<termios> mode = door.terminal_mode();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->c_lflag & (ICANON | ECHO | ISIG), 0u) << "the caller's line is not raw";
  door.type(keys::kCtrlC);
  door.type("\x1c" "abc");  // Ctrl-\ and some keys
  realm.write_program_file("MAINTAIN.GO", "");
  ASSERT_TRUE(wait_for_file(realm, "MAINTAIN.DONE"));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  EXPECT_EQ(realm.read_program_file("MAINDATE.DAT"), today_as_maintenance_date() + "\n");
  EXPECT_EQ(door.raw_output().find("ERROR: Spawning"), std::string::npos);
  EXPECT_EQ(door.raw_output().find("abc"), std::string::npos) << "typed keys were echoed";
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  expect_visit_ended_properly(realm, "60");
}

// ---- the terminal given back ----

TEST(LineStress, JourneyBackLeavesTheTerminalInPlainColours) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(door.screen().attr(), 0x07);
}

}  // namespace
}  // namespace kes::test
