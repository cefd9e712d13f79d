// The menu key wait and the idle sleep: the only places where the program
// waits, and the only background work (node actions, the death check).
#include <algorithm>
#include <cstdint>

#include "shell/background.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {

namespace {

std::int64_t tick_of(std::uint64_t ms) { return static_cast<std::int64_t>(ms / kTickMs); }

int upper_case_key(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// DESQview, Windows and OS/2 got the rest of the time slice here; on Linux
// the sleep already gives the processor away. WIN's extra sleep is kept so
// that a pass lasts as long as the sysop configured it.
void release_time_slice(Visit& visit) {
  if (visit.settings.multitasker == Multitasker::Windows) idle_sleep(visit, 0);
}

}  // namespace

int idle_sleep_ticks(int milliseconds) {
  milliseconds = std::min(milliseconds, kMaxIdleSleepMs);
  return milliseconds <= 10 ? 0 : (milliseconds - 10) / kTickMs;
}

void idle_sleep(Visit& visit, int milliseconds) {
  const std::int64_t ticks = idle_sleep_ticks(milliseconds);
  const std::int64_t start = tick_of(visit.kit.now_ms());
  std::int64_t last = start;
  for (;;) {
    const std::uint64_t now_ms = visit.kit.now_ms();
    const std::int64_t now = tick_of(now_ms);
    if (now - start > ticks) return;
    if (now < last || now - last >= kClockJumpTicks) return;
    if (visit.kit.take_break()) return;
    last = now;
    // Sleep to the next tick, where the count can change.
    visit.kit.sleep_ms(static_cast<int>((now + 1) * kTickMs - static_cast<std::int64_t>(now_ms)));
  }
}

void discard_waiting_keys(Visit& visit) {
  while (visit.kit.get_key(false) != 0) {
  }
}

int key_wait(Visit& visit) {
  return key_wait(visit, KeyWaitWork{[&visit] { check_node_actions(visit, false); },
                                     [&visit] { death_check(visit); }});
}

int key_wait(Visit& visit, const KeyWaitWork& work) {
  discard_waiting_keys(visit);
  if (visit.settings.poll_time == 0) {
    const int key = visit.kit.get_key(true);
    work.node_actions();
    work.death_check();
    return upper_case_key(key);
  }
  int key = 0;
  for (int pass = 0; key == 0; ++pass) {
    key = visit.kit.get_key(false);
    if (pass % 3 == 0) work.node_actions();
    work.death_check();
    idle_sleep(visit, visit.settings.poll_time);
    release_time_slice(visit);
  }
  return upper_case_key(key);
}

}  // namespace kes
