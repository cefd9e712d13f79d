// How much processor time a node spends while its caller sits at a menu.
//
// A door is started on a pseudo-terminal, as a BBS starts it for a caller;
// once it waits at its menu key wait, the processor time it uses during the
// next 30 seconds of wall time is read from /proc and printed against the
// target (under 0.3 s). Two doors are measured: a visit of the real program
// on a throw-away realm, waiting at its main menu with POLLTIME 50, and this
// program itself in its key-wait role (the real door kit on the terminal,
// POLLTIME 50, one menu key wait), which shows the key wait's own share.
// Then sixteen visits of the program idle at once, each on its own node of
// the same realm, their processor times added up.
//
//   bench_menu_idle_cpu [seconds]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/doorkit/door_kit.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes {
namespace {

constexpr const char* kKeyWaitRole = "--key-wait-door";
constexpr const char* kReadyText = "Waiting at the menu";
constexpr int kPollTimeMs = 50;
constexpr double kTargetSeconds = 0.3;
constexpr int kDefaultIdleSeconds = 30;
constexpr int kManyVisits = 16;

// The door side: the real kit on this process's terminal, one key wait.
int run_key_wait_door() {
  std::unique_ptr<DoorKit> kit = make_door_kit();
  kit->setup().program_name = "Kessavar idle benchmark";
  kit->setup().caller_info_reader = [](KitSetup& setup) {
    setup.caller.name = "Idle Caller";
    setup.caller.graphics = Graphics::Ansi;
    setup.caller.local = true;
    setup.caller.minutes_left = 60;
  };
  kit->start();
  Visit visit(*kit);
  visit.settings.poll_time = kPollTimeMs;
  kit->print(kReadyText);
  key_wait(visit);
  kit->exit(0, false);
  return 0;
}

// Processor time (user and system) of a running process, in seconds.
std::optional<double> cpu_seconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long on_cpu_ns = 0;
  if (schedstat >> on_cpu_ns) return static_cast<double>(on_cpu_ns) / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct IdleScene {
  std::string what;
  test::LaunchOptions launch;
  std::string ready_text;  // on the screen once the door waits at its menu
  std::string leave_keys;  // what the caller types to end the visit afterwards
};

std::string own_path() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

std::vector<IdleScene> scenes(const test::RealmFixture& realm) {
  IdleScene visit;
  visit.what = "visit of the program at its main menu, POLLTIME 50";
  visit.launch.program = realm.binary();
  visit.launch.args = {"1", realm.host_dir()};
  visit.launch.working_dir = realm.root();
  visit.ready_text = "ourney back";
  visit.leave_keys = "j";

  IdleScene key_wait_door;
  key_wait_door.what = "menu key wait, real kit on a terminal, POLLTIME 50";
  key_wait_door.launch.program = own_path();
  key_wait_door.launch.args = {kKeyWaitRole};
  key_wait_door.ready_text = kReadyText;
  key_wait_door.leave_keys = "q";
  return {visit, key_wait_door};
}

bool measure(const IdleScene& scene, int seconds) {
  test::PtySession door(scene.launch);
  if (!door.started() || !door.wait_for(scene.ready_text, std::chrono::seconds(30))) {
    std::printf("%s: the door did not reach its menu\n", scene.what.c_str());
    return false;
  }
  const std::optional<double> before = cpu_seconds(door.pid());
  const auto wall_start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::optional<double> after = cpu_seconds(door.pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  door.type(scene.leave_keys);
  door.wait_exit();
  if (!before || !after) {
    std::printf("%s: no processor times in /proc\n", scene.what.c_str());
    return false;
  }
  const double used = *after - *before;
  const bool met = used * 30.0 / wall < kTargetSeconds;
  std::printf("%s: %.3f s of CPU in %.1f s idle (target under %.1f s for 30 s) %s\n", scene.what.c_str(),
              used, wall, kTargetSeconds, met ? "OK" : "OVER");
  return met;
}

test::LaunchOptions visit_on_node(const test::RealmFixture& realm, int node) {
  test::LaunchOptions launch;
  launch.program = realm.binary();
  launch.args = {std::to_string(node), realm.host_dir()};
  launch.working_dir = realm.root();
  return launch;
}

// Callers on nodes 1 to 16 (accounts 0 to 15), all at their main menus.
void measure_many_visits(const test::RealmFixture& realm, int seconds) {
  std::vector<std::unique_ptr<test::PtySession>> doors;
  for (int node = 1; node <= kManyVisits; ++node) {
    doors.push_back(std::make_unique<test::PtySession>(visit_on_node(realm, node)));
  }
  for (auto& door : doors) {
    if (!door->started() || !door->wait_for("ourney back", std::chrono::seconds(60))) {
      std::printf("%d visits at once: a door did not reach its menu\n", kManyVisits);
      return;
    }
  }
  const auto total_cpu = [&doors]() -> std::optional<double> {
    double sum = 0;
    for (auto& door : doors) {
      const std::optional<double> used = cpu_seconds(door->pid());
      if (!used) return std::nullopt;
      sum += *used;
    }
    return sum;
  };
  const std::optional<double> before = total_cpu();
  const auto wall_start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::optional<double> after = total_cpu();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  for (auto& door : doors) door->type("j");
  for (auto& door : doors) door->wait_exit();
  if (!before || !after) {
    std::printf("%d visits at once: no processor times in /proc\n", kManyVisits);
    return;
  }
  const double used = *after - *before;
  std::printf("%d visits of the program idle at once at their main menus, POLLTIME 50: %.3f s of CPU in all in "
              "%.1f s idle (%.3f s for 30 s)\n",
              kManyVisits, used, wall, used * 30.0 / wall);
}

}  // namespace
}  // namespace kes

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kes::kKeyWaitRole) return kes::run_key_wait_door();
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kes::kDefaultIdleSeconds;
  kes::test::RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_config("POLLTIME 50\n");
  bool all_met = true;
  for (const kes::IdleScene& scene : kes::scenes(realm)) all_met = kes::measure(scene, seconds) && all_met;
  std::vector<kes::test::HostWarrior> warriors(kes::kManyVisits);
  for (int account = 0; account < kes::kManyVisits; ++account) {
    warriors[static_cast<std::size_t>(account)].name = "Idle Caller " + std::to_string(account + 1);
    realm.write_info(std::to_string(account + 1), account);
    realm.write_node_file(std::to_string(account + 1));
  }
  realm.write_players(warriors);
  kes::measure_many_visits(realm, seconds);
  return all_met ? 0 : 1;
}
