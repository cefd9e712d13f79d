// The real kit over pipes, in a child process (it takes the process's
// signals): what reaches the wire for a local and a remote caller, and the
// end of input as a carrier loss.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "shell/doorkit/real_kit.h"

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

}  // namespace
}  // namespace kes
