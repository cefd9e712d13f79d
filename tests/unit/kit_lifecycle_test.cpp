// How the scripted kit ends a door: by exit, by carrier loss and by time-out,
// with the before-exit callback run exactly once each time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "shell/doorkit/scripted_kit.h"

namespace kes {
namespace {

// Holds how a run ended: exited stays false when the body returned normally, and how is then left
// default-constructed, so tests read how only after checking exited.
struct Ended {
  bool exited = false;
  KitExited how;
};

// Catches only KitExited and copies it into the result; any other exception leaves the test
// through gtest, and a body that returns yields exited == false.
template <class Body>
Ended run_door(Body body) {
  Ended ended;
  try {
    body();
  } catch (const KitExited& e) {
    ended.exited = true;
    ended.how = e;
  }
  return ended;
}

// The callback asks for errorlevel 1 while exit(0) is under way, and the thrown KitExited carries
// 1. Compare the next test, where a nested exit(0) leaves the outer 10 in place, so only a failing
// value from inside the callback takes over.
TEST(KitLifecycle, FailureDuringTheExitDecidesTheErrorlevel) {
  auto kit = make_scripted_kit();
  kit->start();
  kit->set_before_exit([&] { kit->exit(1, false); });
  Ended ended = run_door([&] { kit->exit(0, false); });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, 1);
}

TEST(KitLifecycle, ExitRunsTheCallbackOnceAndEnds) {
  auto kit = make_scripted_kit();
  int runs = 0;
  kit->start();
  kit->set_before_exit([&] {
    ++runs;
    kit->print("bye");
    kit->exit(0, false);  // an exit already under way returns
  });
  // With hang_up true, the callback runs first and prints before the KitExited leaves exit, so
  // "bye" is the whole output.
  Ended ended = run_door([&] { kit->exit(266, true); });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, 10);  // 266 % 256
  EXPECT_TRUE(ended.how.hang_up);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(kit->before_exit_runs(), 1);
  EXPECT_EQ(kit->output(), "bye");
  // An ordinary exit records no error, unlike the carrier-loss and time-out endings below.
  EXPECT_EQ(kit->last_error(), KitError::None);

  // The door is over: a later exit or wait ends again without the callback.
  EXPECT_TRUE(run_door([&] { kit->exit(0, false); }).exited);
  // A waiting read after the end throws at once, and runs stays at 1, so the callback is not run a
  // second time.
  EXPECT_TRUE(run_door([&] { kit->get_key(true); }).exited);
  EXPECT_EQ(runs, 1);
}

// The errorlevel keeps only its low byte: -10 + 256 = 246.
TEST(KitLifecycle, NegativeErrorlevelsWrapLikeDos) {
  auto kit = make_scripted_kit();
  kit->start();
  EXPECT_EQ(run_door([&] { kit->exit(-10, false); }).how.errorlevel, 246);
}

// With the script empty, a waiting get_key counts as carrier loss. The callback then sees
// carrier() false and last_error CarrierLost, and its own waiting read returns 0 instead of
// throwing a second time.
TEST(KitLifecycle, RunningOutOfKeysIsACarrierLoss) {
  auto kit = make_scripted_kit();
  kit->start();
  int runs = 0;
  KitError seen = KitError::None;
  kit->set_before_exit([&] {
    ++runs;
    seen = kit->last_error();
    EXPECT_FALSE(kit->carrier());
    kit->clear_key_buffer();   // the exit handler's own calls must not end it again
    EXPECT_EQ(kit->get_key(true), 0);
  });
  // Only two keys are scripted, so the third waiting read has nothing to return and ends the door;
  // the failure line after it runs only if that read returns.
  kit->type("ab");
  Ended ended = run_door([&] {
    EXPECT_EQ(kit->get_key(true), 'a');
    EXPECT_EQ(kit->get_key(true), 'b');
    kit->get_key(true);
    ADD_FAILURE() << "the door went on without a caller";
  });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, kExitCarrierLost);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, KitError::CarrierLost);
  // The carrier loss is also written to the kit's log.
  EXPECT_NE(kit->log_text().find("Carrier lost"), std::string::npos);
}

// The loop has no way out of its own: the door ends only because the kit turns the used-up script
// into a carrier loss during the polls and sleeps.
TEST(KitLifecycle, APollingDoorLosesTheCarrierWhenTheScriptIsOver) {
  auto kit = make_scripted_kit();
  kit->start();
  kit->type("x");
  int got = 0;
  Ended ended = run_door([&] {
    for (;;) {  // a menu's polling key wait
      // A poll returns 0 when no key is waiting, so got keeps the last real key.
      if (int key = kit->get_key(false)) got = key;
      kit->sleep_ms(50);
    }
  });
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(got, 'x');
  EXPECT_EQ(kit->before_exit_runs(), 0);  // no callback set
  EXPECT_EQ(kit->last_error(), KitError::CarrierLost);
}

// Two minutes put the limit at 120,000 ms after start. After 61,000 ms one whole minute is used,
// leaving 1. The key at 500,000 ms comes after the limit, so the waiting read ends the door by
// time-out.
TEST(KitLifecycle, TimeUsedUpEndsTheDoorOnce) {
  auto kit = make_scripted_kit();
  kit->caller().minutes_left = 2;
  kit->start();
  int runs = 0;
  kit->set_before_exit([&] { ++runs; });
  kit->sleep_ms(61'000);
  EXPECT_EQ(kit->caller().minutes_left, 1);  // counted down as time passes
  kit->type_at(500'000, "k");                // the caller answers too late
  Ended ended = run_door([&] { kit->get_key(true); });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, kExitTimeUp);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(kit->last_error(), KitError::TimeUp);
  // The clock stops at the deadline rather than running on to the late key at 500,000 ms.
  EXPECT_EQ(kit->now_ms(), 120'000u);
  // The caller is told on screen that the time is over.
  EXPECT_NE(kit->output().find("time"), std::string::npos);
}

// Every way out gives the host back only the minutes the caller has not
// used: here ten minutes and a second pass at a prompt first.
enum class WayOut { Exit, PollThenExit, LineFailsOnOutput, HangUpSignal, TerminateSignal, LineClosed, TimeUp };

// minutes_written is the minutes_left the before-exit callback sees, which is what the host would
// be given back.
struct MinutesCase {
  const char* name;
  WayOut way;
  int errorlevel;
  int minutes_written;
};

// Lets gtest show a case by its name in failure messages.
void PrintTo(const MinutesCase& c, std::ostream* out) { *out << c.name; }

class KitMinutesAtExit : public testing::TestWithParam<MinutesCase> {};

// 600,000 ms is ten minutes and 1,000 ms the extra second. The table still expects 60 - 10 = 50,
// so the part-minute is not charged.
constexpr std::uint64_t kTenMinutesOn = 601'000;

// Each case brings the kit's clock to kTenMinutesOn before the door ends, through a waiting read,
// a polling loop or a line event, except TimeUp, which waits far past the limit.
void wait_and_leave(ScriptedKit& kit, WayOut way) {
  switch (way) {
    case WayOut::Exit:
      kit.type_at(kTenMinutesOn, "k");
      kit.get_key(true);
      kit.exit(0, false);
      break;
    case WayOut::PollThenExit:
      kit.type_at(kTenMinutesOn, "k");
      while (kit.get_key(false) == 0) kit.sleep_ms(50);
      kit.exit(0, false);
      break;
    case WayOut::LineFailsOnOutput:
      kit.type_at(kTenMinutesOn, "k");
      kit.get_key(true);
      // The line is set to fail on output, and the prints that follow end the door with
      // kExitCarrierLost, as the table expects.
      kit.drop_line_after(0);
      kit.print("x");
      kit.print("y");
      break;
    case WayOut::HangUpSignal:
      // The signal arrives while the waiting read below is blocked, at the ten-minute mark.
      kit.line_event_at(kTenMinutesOn, LineEvent::HangUpSignal);
      kit.get_key(true);
      break;
    case WayOut::TerminateSignal:
      kit.line_event_at(kTenMinutesOn, LineEvent::TerminateSignal);
      kit.get_key(true);
      break;
    case WayOut::LineClosed:
      kit.line_event_at(kTenMinutesOn, LineEvent::Closed);
      kit.get_key(true);
      break;
    case WayOut::TimeUp:
      // The key comes two hours on, past the 60-minute limit, so the read ends at the deadline and
      // the callback sees 0 minutes left.
      kit.type_at(2 * 3'600'000, "k");
      kit.get_key(true);
      break;
  }
}

TEST_P(KitMinutesAtExit, CountsTheTimeUpToTheWayOut) {
  const MinutesCase& c = GetParam();
  auto kit = make_scripted_kit();
  kit->caller().minutes_left = 60;
  kit->start();
  int minutes_seen = -1;
  // Records minutes_left at the moment of exit, the value compared with minutes_written.
  kit->set_before_exit([&] { minutes_seen = kit->caller().minutes_left; });
  Ended ended = run_door([&] {
    wait_and_leave(*kit, c.way);
    // Reached only if the way out returned instead of throwing KitExited.
    ADD_FAILURE() << "the door went on";
  });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, c.errorlevel);
  EXPECT_EQ(minutes_seen, c.minutes_written);
}

// The last argument names each instance after its case, for example Kit/KitMinutesAtExit.TimeUp.
INSTANTIATE_TEST_SUITE_P(
    Kit, KitMinutesAtExit,
    testing::Values(MinutesCase{"Exit", WayOut::Exit, 0, 50},
                    MinutesCase{"PollThenExit", WayOut::PollThenExit, 0, 50},
                    MinutesCase{"LineFailsOnOutput", WayOut::LineFailsOnOutput, kExitCarrierLost, 50},
                    MinutesCase{"HangUpSignal", WayOut::HangUpSignal, kExitCarrierLost, 50},
                    MinutesCase{"TerminateSignal", WayOut::TerminateSignal, kExitTerminated, 50},
                    MinutesCase{"LineClosed", WayOut::LineClosed, kExitCarrierLost, 50},
                    MinutesCase{"TimeUp", WayOut::TimeUp, kExitTimeUp, 0}),
    [](const testing::TestParamInfo<MinutesCase>& info) { return info.param.name; });

// The sysop's CONFIG and view sessions have no caller and no time limit.
TEST(KitLifecycle, LocalModeHasNoTimeLimit) {
  auto kit = make_scripted_kit();
  kit->setup().local_mode = true;
  kit->start();
  // Even a key due three hours on is still read, and the door goes on afterwards with no time-out
  // recorded.
  kit->type_at(3 * 3'600'000, "k");
  Ended ended = run_door([&] {
    EXPECT_EQ(kit->get_key(true), 'k');
    kit->sleep_ms(10'000);
    kit->print("still here");
    kit->exit(0, false);
  });
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.how.errorlevel, 0);
  EXPECT_EQ(kit->last_error(), KitError::None);
  EXPECT_EQ(kit->output(), "still here");
}

// Starting with 1 minute and adding 5 after start() gives 6. After 120,000 ms, two minutes are
// used and 4 are left. The carrier is still up, so the deadline moved past the first minute.
TEST(KitLifecycle, GrantedMinutesMoveTheDeadline) {
  auto kit = make_scripted_kit();
  kit->caller().minutes_left = 1;
  kit->start();
  kit->caller().minutes_left += 5;
  kit->sleep_ms(120'000);
  EXPECT_EQ(kit->caller().minutes_left, 4);
  EXPECT_TRUE(kit->carrier());
}

TEST(KitLifecycle, KeysComeWhenTheDoorWaitsForThem) {
  auto kit = make_scripted_kit();
  kit->type("ab");
  // Looking for waiting keys does not take the caller's next answer ...
  EXPECT_EQ(kit->get_key(false), 0);
  // The clear comes between the empty poll and the sleep, and the next poll still gets 0. It drops
  // none of the scripted keys: both are read below and keys_left ends at 0.
  kit->clear_key_buffer();
  kit->sleep_ms(500);
  EXPECT_EQ(kit->get_key(false), 0);
  // ... a polling wait (an empty poll, a sleep, a poll) and a waiting read do.
  kit->sleep_ms(50);
  EXPECT_EQ(kit->get_key(false), 'a');
  // A waiting read takes the next scripted key at once.
  EXPECT_EQ(kit->get_key(true), 'b');
  EXPECT_EQ(kit->keys_left(), 0u);
}

// Keys given a time are held until the clock reaches it: 999 ms is not enough, and one more
// millisecond makes 'x' available.
TEST(KitLifecycle, KeysTypedAtATimeWaitForTheClock) {
  auto kit = make_scripted_kit();
  kit->type_at(1'000, "xy");
  EXPECT_EQ(kit->get_key(false), 0);
  kit->sleep_ms(999);
  EXPECT_EQ(kit->get_key(false), 0);
  kit->sleep_ms(1);
  EXPECT_EQ(kit->get_key(false), 'x');
  kit->clear_key_buffer();  // type-ahead is thrown away
  // The 'y', also due at 1,000 ms, goes with the clear.
  EXPECT_EQ(kit->keys_left(), 0u);
}

// type_key queues whole key codes next to the plain characters from type(); each waiting read
// returns one code.
TEST(KitLifecycle, SpecialKeysAndEscape) {
  auto kit = make_scripted_kit();
  kit->type_key(kKeyUp);
  kit->type_key(kKeyEscape);
  kit->type("q");
  kit->type_key(kKeyShiftTab);
  kit->type("\r\n");
  kit->type_key(kKeyEscape);
  EXPECT_EQ(kit->get_key(true), kKeyUp);
  EXPECT_EQ(kit->get_key(true), kKeyEscape);
  EXPECT_EQ(kit->get_key(true), 'q');
  EXPECT_EQ(kit->get_key(true), kKeyShiftTab);
  EXPECT_EQ(kit->get_key(true), kKeyEnter);  // CR LF is one Enter
  EXPECT_EQ(kit->get_key(true), kKeyEscape);  // even as the very last key
}

// The first sleep returns at once because of the pending break, and the clock does not move. The
// second sleep runs its full 1,000 ms. take_break still reports the break once, then false.
TEST(KitLifecycle, BreakIsTakenOnceAndEndsASleep) {
  auto kit = make_scripted_kit();
  kit->press_break();
  const auto before = kit->now_ms();
  kit->sleep_ms(1'000);
  EXPECT_EQ(kit->now_ms(), before);
  kit->sleep_ms(1'000);  // one break ends one sleep, even when nobody takes it
  EXPECT_EQ(kit->now_ms(), before + 1'000);
  EXPECT_TRUE(kit->take_break());
  EXPECT_FALSE(kit->take_break());
}

// get_answer skips keys outside the allowed set ('x') and matches either case: the typed 'Y' comes
// back as 'y' for "yN". The explicit length puts '\r' in the set, so Enter is an answer.
TEST(KitLifecycle, AnswersAndCommands) {
  auto kit = make_scripted_kit();
  kit->type("xnY\r");
  EXPECT_EQ(kit->get_answer("Yn"), 'n');
  EXPECT_EQ(kit->get_answer("yN"), 'y');
  EXPECT_EQ(kit->get_answer(std::string_view("YN\r", 3)), '\r');
  // set_command_result fixes what the next run_command returns; commands_run lists every command
  // line given, joined by newlines.
  kit->set_command_result(false);
  EXPECT_FALSE(kit->run_command("/srv/kes/MAINTAIN.EXE MAINTAIN"));
  kit->set_command_result(true);
  EXPECT_TRUE(kit->run_command("true"));
  EXPECT_EQ(kit->commands_run(), "/srv/kes/MAINTAIN.EXE MAINTAIN\ntrue");
}

TEST(KitLifecycle, LogKeepsLinesUnlessDisabled) {
  auto kit = make_scripted_kit();
  kit->log("one");
  // logf formats printf-style; each entry ends up as one newline-terminated line of log_text.
  kit->logf("two %d", 2);
  EXPECT_EQ(kit->log_text(), "one\ntwo 2\n");
}

}  // namespace
}  // namespace kes
