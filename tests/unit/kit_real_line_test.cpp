// The real kit over pipes, in a child process (it takes the process's
// signals): what reaches the wire for a local and a remote caller, and the
// end of input as a carrier loss.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "shell/doorkit/real_kit.h"
#include "shell/doorkit/stdio_line.h"

namespace kes {
namespace {

struct ChildRun {
  std::string output;
  int exit_code = -1;
};

// Runs `door` in a child with a kit on two pipes; `input` is all the caller
// sends before hanging up.
ChildRun run_child(const std::string& input, const std::function<void(DoorKit&)>& door,
                   const std::map<std::string, std::string>& environment) {
  int to_door[2];
  int from_door[2];
  if (pipe(to_door) != 0 || pipe(from_door) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(to_door[1]);
    close(from_door[0]);
    auto kit = make_door_kit_on(to_door[0], from_door[1], [&](const char* name) -> const char* {
      auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    });
    door(*kit);
    _exit(100);
  }
  close(to_door[0]);
  close(from_door[1]);
  [[maybe_unused]] ssize_t sent = write(to_door[1], input.data(), input.size());
  close(to_door[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(from_door[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<std::size_t>(got));
  close(from_door[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void box_then_wait(DoorKit& kit, bool local) {
  kit.caller().local = local;
  kit.caller().graphics = Graphics::Ansi;
  kit.start();
  kit.set_before_exit([&kit] { kit.print("[saved]"); });
  kit.print("\xda\xc4\xbf");
  kit.get_key(true);
  kit.get_key(true);  // the pipe is at its end: carrier loss
}

TEST(KitRealLine, LocalUtf8ConsoleGetsBoxDrawingAsUtf8) {
  const ChildRun run = run_child("x", [](DoorKit& kit) { box_then_wait(kit, true); },
                                 {{"LANG", "en_GB.UTF-8"}});
  EXPECT_EQ(run.output, "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90");
  EXPECT_EQ(run.exit_code, kExitCarrierLost);
}

TEST(KitRealLine, RemoteCallerGetsCodePage437) {
  const ChildRun run = run_child("x", [](DoorKit& kit) { box_then_wait(kit, false); },
                                 {{"LANG", "en_GB.UTF-8"}});
  EXPECT_EQ(run.output, "\xda\xc4\xbf");  // nothing more once the line is gone
  EXPECT_EQ(run.exit_code, kExitCarrierLost);
}

TEST(KitRealLine, ExitRunsTheCallbackAndEndsWithTheErrorlevel) {
  const ChildRun run = run_child("", [](DoorKit& kit) {
    kit.start();
    kit.set_before_exit([&kit] { kit.print("bye"); });
    kit.exit(-10, false);
  }, {});
  EXPECT_EQ(run.output, "bye");
  EXPECT_EQ(run.exit_code, 246);
}

// ---- the line's writes to a caller who has stopped reading ----

// Fills a pipe that nobody reads, leaving it blocking again.
void fill(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
}

enum class Before { HangUp, Nothing };

struct StuckWriteCase {
  const char* name;
  Before before;
  int give_up_after_ms;  // negative: no limit
  LineWrite expected;
};

void PrintTo(const StuckWriteCase& c, std::ostream* out) { *out << c.name; }

class KitRealLineStuck : public testing::TestWithParam<StuckWriteCase> {};

// In a child (the line takes the process's signals); the child's exit code
// is the LineWrite it got, 99 when it had to be stopped.
TEST_P(KitRealLineStuck, WriteToAFullLineEnds) {
  const StuckWriteCase& c = GetParam();
  int to_door[2];
  int from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(from_door[0]);
    auto line = make_stdio_line(to_door[0], from_door[1]);
    line->open();
    fill(from_door[1]);
    if (c.before == Before::HangUp) raise(SIGHUP);  // just before the write
    const std::int64_t give_up_at =
        c.give_up_after_ms < 0 ? -1 : static_cast<std::int64_t>(line->now_ms()) + c.give_up_after_ms;
    _exit(static_cast<int>(line->write("more for the screen", give_up_at)));
  }
  close(from_door[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the write stayed blocked";
      break;
    }
    usleep(10'000);
  }
  close(from_door[0]);
  close(to_door[0]);
  close(to_door[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Kit, KitRealLineStuck,
    testing::Values(StuckWriteCase{"HangUpJustBefore", Before::HangUp, -1, LineWrite::Signal},
                    StuckWriteCase{"CallersTimeRunsOut", Before::Nothing, 300, LineWrite::Late}),
    [](const testing::TestParamInfo<StuckWriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kes
