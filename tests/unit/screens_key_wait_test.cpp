// The key wait's rhythm and the idle sleep's ticks, on the scripted clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "shell/doorkit/scripted_kit.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {
namespace {

TEST(IdleSleepTicks, FromMilliseconds) {
  struct Row {
    int ms;
    int ticks;
  };
  const Row rows[] = {{-5, 0}, {0, 0}, {10, 0}, {11, 0}, {64, 0}, {65, 1}, {500, 8},
                      {30000, 545}, {40000, 545}, {2147483647, 545}};
  for (const Row& row : rows) EXPECT_EQ(idle_sleep_ticks(row.ms), row.ticks) << row.ms;
}

TEST(IdleSleep, EndsOnTheTickAfterTheCount) {
  struct Row {
    std::uint64_t start_ms;
    int ms;
    std::uint64_t end_ms;
  };
  const Row rows[] = {
      {0, 500, 495},        // ninth tick: 8 ticks, plus one
      {30, 500, 495},       // the tick under way counts as the first
      {0, 0, 55},           // always at least to the next tick
      {54, 10, 55},
      {1000, 50, 1045},     // POLLTIME 50: to the next tick
      {0, 30000, 30030},
      {0, 40000, 30030},    // capped at 30,000 ms
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    auto kit = make_scripted_kit(Graphics::Ansi);
    Visit visit(*kit);
    kit->set_clock_ms(row.start_ms);
    idle_sleep(visit, row.ms);
    EXPECT_EQ(kit->now_ms(), row.end_ms);
  }
}

TEST(IdleSleep, CtrlBreakEndsItAtOnce) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  Visit visit(*kit);
  kit->set_clock_ms(0);
  kit->press_break();
  idle_sleep(visit, 30000);
  EXPECT_EQ(kit->now_ms(), 0u);
}

struct WaitCounts {
  int node_actions = 0;
  int death_checks = 0;
};

int counted_key_wait(Visit& visit, WaitCounts& counts) {
  return key_wait(visit, KeyWaitWork{[&] { ++counts.node_actions; }, [&] { ++counts.death_checks; }});
}

TEST(KeyWait, PassesAndBackgroundWork) {
  struct Row {
    const char* what;
    int poll_time;
    Multitasker multitasker;
    std::uint64_t key_at;
    int node_actions, death_checks;
    std::uint64_t end_ms;
  };
  const Row rows[] = {
      // Passes at 0, 55, ... 330: the key lands at 300 and is taken in the
      // seventh pass, which still runs its work and its sleep.
      {"POLLTIME 50", 50, Multitasker::None, 300, 3, 7, 385},
      {"key in the second pass", 50, Multitasker::None, 1, 1, 2, 110},
      {"WIN sleeps again", 50, Multitasker::Windows, 300, 2, 4, 440},
      {"DV and OS2 add nothing", 50, Multitasker::DesqView, 300, 3, 7, 385},
      {"longer polls", 1000, Multitasker::Os2, 1500, 1, 3, 3135},
      {"POLLTIME 0 waits for the key", 0, Multitasker::None, 300, 1, 1, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto kit = make_scripted_kit(Graphics::Ansi);
    Visit visit(*kit);
    visit.settings.poll_time = row.poll_time;
    visit.settings.multitasker = row.multitasker;
    kit->set_clock_ms(0);
    kit->type_at(row.key_at, "q");
    WaitCounts counts;
    EXPECT_EQ(counted_key_wait(visit, counts), 'Q');
    EXPECT_EQ(counts.node_actions, row.node_actions);
    EXPECT_EQ(counts.death_checks, row.death_checks);
    EXPECT_EQ(kit->now_ms(), row.end_ms);
  }
}

TEST(KeyWait, DropsKeysTypedBeforeAndUpperCasesOnlyLetters) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  Visit visit(*kit);
  kit->set_clock_ms(10);
  kit->type_at(0, "yyy");  // typed before the menu asked
  kit->type_at(100, "n");
  EXPECT_EQ(key_wait(visit), 'N');
  kit->type_at(kit->now_ms() + 100, "{");
  EXPECT_EQ(key_wait(visit), '{');
  kit->type_at(kit->now_ms() + 100, "7");
  EXPECT_EQ(key_wait(visit), '7');
}

}  // namespace
}  // namespace kes
