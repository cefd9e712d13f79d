// The menus' key wait on a real terminal, the polling way (KESSAVAR_KEY_WAIT=
// ticks) beside the waiting one: how long a node action written by another
// node takes to show, over POLLTIME 0, 50 and 500, and how soon a key typed
// at any moment is taken. The figures are printed; only generous bounds are
// checked.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "nodes/node_records.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kIncoming = "Incoming Inter-IGM Announcement";
constexpr std::string_view kTelegram = "Night Owl : are you still there?";
// However busy the machine, a telegram or a key is seen well within this.
constexpr milliseconds kGenerousBound{3000};

// Looking: the waiting way of a program directory on a network file system,
// which looks at the queue on the polling rhythm.
enum class Way { Polling, Waiting, Looking };
const char* way_name(Way way) {
  switch (way) {
    case Way::Polling:
      return "polling (before)";
    case Way::Waiting:
      return "waiting on events";
    case Way::Looking:
      return "network file sys.";
  }
  return "";
}

LaunchOptions visit_on_node_1(const RealmFixture& realm, Way way) {
  LaunchOptions launch = realm.visit();
  if (way == Way::Polling) launch.env = {{"KESSAVAR_KEY_WAIT", "ticks"}};
  if (way == Way::Looking) launch.env = {{"KESSAVAR_KEY_WAIT", "look"}};
  return launch;
}

// Appends a telegram to node 1's queue as another node does: under the
// exclusive lock, one whole record, to the file the path still names once
// the lock is held (the door may have taken the queue in between).
void send_telegram(const RealmFixture& realm) {
  ActionRecord record;
  record.lines[0] = "`Bright green`" + std::string(kTelegram) + "\n\r";
  const auto bytes = encode_action(record);
  const std::string path = realm.program_dir() + "ACTION.1";
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino) {
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
      return;
    }
    ::close(fd);
  }
}

bool telegram_shown(const VirtualScreen& screen) {
  const std::string text = screen.text_utf8();
  return text.find(kIncoming) != std::string::npos && text.find(kTelegram) != std::string::npos;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string format_ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, " %7.1f", ms);
  return text;
}

// Puts the telegram away and waits for the main menu again.
testing::AssertionResult put_away(PtySession& door) {
  type_when_waiting(door, " ");
  return door.wait_until(
      [](const VirtualScreen& screen) {
        const std::string text = screen.text_utf8();
        return text.find(kIncoming) == std::string::npos && text.find(kMainMenu) != std::string::npos;
      },
      "the telegram put away");
}

// A telegram sent while the caller sits at the main menu: POLLTIME 0 shows it
// only after his next key (its meaning); the others while he waits, on a
// network file system as late as the polling wait did.
TEST(IdleWait, TelegramsShowAsSoonAsBefore) {
  constexpr int kSamples = 3;
  const int poll_times[] = {0, 50, 500};
  std::printf("\n  POLLTIME  key wait            telegram shown after (ms, %d sends)\n", kSamples);
  for (const int poll_time : poll_times) {
    for (const Way way : {Way::Polling, Way::Waiting, Way::Looking}) {
      SCOPED_TRACE(std::string(way_name(way)) + ", POLLTIME " + std::to_string(poll_time));
      RealmFixture realm;
      realm.make_ready_realm("1");
      realm.write_config("POLLTIME " + std::to_string(poll_time) + "\n");
      PtySession door(visit_on_node_1(realm, way));
      ASSERT_TRUE(door.wait_for(kMainMenu));
      std::string figures;
      for (int sample = 0; sample < kSamples; ++sample) {
        // Sent at different moments of the wait's rhythm.
        type_when_waiting(door, "");
        std::this_thread::sleep_for(milliseconds(37 + 150 * sample));
        auto sent = Clock::now();
        send_telegram(realm);
        if (poll_time == 0) {
          // Not while he waits; a key that is no command brings it.
          EXPECT_FALSE(door.wait_until(telegram_shown, "the telegram", milliseconds(700)));
          sent = Clock::now();
          door.type("z");
        }
        ASSERT_TRUE(door.wait_until(telegram_shown, "the telegram"));
        const double took = ms_since(sent);
        figures += format_ms(took);
        if (way != Way::Polling && poll_time != 0) {
          EXPECT_LT(took, kGenerousBound.count());
        }
        ASSERT_TRUE(put_away(door));
      }
      std::printf("  %8d  %-18s %s%s\n", poll_time, way_name(way), figures.c_str(),
                  poll_time == 0 ? "  (after his key; nothing in the 700 ms before)" : "");
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
    }
  }
}

// A key typed at any moment of a long POLLTIME is taken at once: the polling
// wait would sleep up to 30 seconds before looking.
TEST(IdleWait, AKeyIsTakenAtOnce) {
  struct Row {
    int poll_time;
    Way way;
  };
  const Row rows[] = {{500, Way::Polling}, {500, Way::Waiting}, {30000, Way::Waiting}};
  std::printf("\n  POLLTIME  key wait            menu answers a key after (ms)\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(way_name(row.way)) + ", POLLTIME " + std::to_string(row.poll_time));
    RealmFixture realm;
    realm.make_ready_realm("1");
    realm.write_config("POLLTIME " + std::to_string(row.poll_time) + "\n");
    PtySession door(visit_on_node_1(realm, row.way));
    ASSERT_TRUE(door.wait_for(kMainMenu));
    std::string figures;
    for (const int offset_ms : {0, 120, 310}) {
      type_when_waiting(door, "");
      std::this_thread::sleep_for(milliseconds(offset_ms));
      const auto mark = door.raw_size();
      const auto typed = Clock::now();
      door.type("o");
      ASSERT_TRUE(door.wait_for_after(mark, "Press any key to continue"));
      const double took = ms_since(typed);
      figures += format_ms(took);
      if (row.way == Way::Waiting) {
        EXPECT_LT(took, kGenerousBound.count());
      }
      const auto back = type_when_waiting(door, " ");
      ASSERT_TRUE(door.wait_for_after(back, kMainMenu));
    }
    std::printf("  %8d  %-18s %s\n", row.poll_time, way_name(row.way), figures.c_str());
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace kes::test
