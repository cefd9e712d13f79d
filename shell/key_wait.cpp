// The menu key wait and the idle sleep: the only places where the program
// waits, and the only background work (node actions, the death check).
#include <algorithm>
#include <cstdint>

#include "nodes/node_actions.h"
#include "shell/background.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {

namespace {

std::int64_t tick_of(std::uint64_t ms) { return static_cast<std::int64_t>(ms / kTickMs); }

// DESQview, Windows and OS/2 got the rest of the time slice here; on Linux
// the sleep already gives the processor away. WIN's extra sleep is kept so
// that a pass lasts as long as the sysop configured it.
void release_time_slice(Visit& visit) {
  if (visit.settings.multitasker == Multitasker::Windows) idle_sleep(visit, 0);
}

// How long a pass of the polling wait lasts once it runs on the clock's
// ticks: its idle sleep to the tick after the count, and WIN's second one.
int polling_pass_ms(const Settings& settings) {
  const int ticks = idle_sleep_ticks(settings.poll_time) + 1;
  return (ticks + (settings.multitasker == Multitasker::Windows ? 1 : 0)) * kTickMs;
}

int polling_key_wait(Visit& visit, const KeyWaitWork& work) {
  int key = 0;
  for (int pass = 0; key == 0; ++pass) {
    key = visit.kit.get_key(false);
    if (pass % 3 == 0) work.node_actions();
    work.death_check();
    idle_sleep(visit, visit.settings.poll_time);
    release_time_slice(visit);
  }
  return key;
}

// Sleeps until something can have changed what the work finds: a key, a
// write to the node's queue, the next minute of the caller's time (and the
// time-up, which the kit ends itself). Where writes go unnoticed, the queue
// is looked at as often as the polling wait looks at it: every third pass.
int event_key_wait(Visit& visit, const KeyWaitWork& work, FileWatch watch) {
  DoorKit& kit = visit.kit;
  const std::uint64_t look_every = 3u * static_cast<std::uint64_t>(polling_pass_ms(visit.settings));
  work.node_actions();
  work.death_check();
  std::uint64_t next_look = kit.now_ms() + look_every;
  for (;;) {
    int timeout = kit.ms_until_minutes_left_change();
    if (watch == FileWatch::Looked) {
      const std::uint64_t now = kit.now_ms();
      const int to_look = next_look > now ? static_cast<int>(next_look - now) : 0;
      timeout = timeout < 0 ? to_look : std::min(timeout, to_look);
    }
    const KeyOrChange end = kit.wait_key_or_change(timeout);
    // A Ctrl-Break during the wait is spent on it, as the polling wait's
    // idle sleep spent it: no later sleep ends early for it.
    kit.take_break();
    if (end.key != kKeyNone) {
      work.death_check();
      return end.key;
    }
    bool look = end.changed;
    if (watch == FileWatch::Looked && kit.now_ms() >= next_look) {
      look = true;
      next_look = kit.now_ms() + look_every;
    }
    if (look) work.node_actions();
    work.death_check();
    // A directory that went away and came back is watched again.
    if (end.changed) watch = kit.watch_file(work.node_queue);
    if (watch == FileWatch::Unsupported) watch = FileWatch::Looked;
  }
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
                                     [&visit] { death_check(visit); }, own_action_path(visit)});
}

int key_wait(Visit& visit, const KeyWaitWork& work) {
  discard_waiting_keys(visit);
  if (visit.settings.poll_time == 0) {
    const int key = visit.kit.get_key(true);
    work.node_actions();
    work.death_check();
    return upper_case_key(key);
  }
  const FileWatch watch = work.node_queue.empty() ? FileWatch::Unsupported : visit.kit.watch_file(work.node_queue);
  if (watch == FileWatch::Unsupported) return upper_case_key(polling_key_wait(visit, work));
  return upper_case_key(event_key_wait(visit, work, watch));
}

}  // namespace kes
