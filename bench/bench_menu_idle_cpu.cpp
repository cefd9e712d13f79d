// How much processor time a node spends while its caller sits at a menu.
//
// A door is started on a pseudo-terminal, as a BBS starts it for a caller;
// once it waits at its menu key wait, the processor time it uses during the
// next 30 seconds of wall time is read from /proc. Each scene runs twice in
// the same run: the polling wait of before (KESSAVAR_KEY_WAIT=ticks, a wake
// every clock tick) and the wait that sleeps until a key, a node action or
// the next minute. Scenes: a visit of the real program on a throw-away realm,
// waiting at its main menu with POLLTIME 50 (target: at most 0.01 s); this
// program itself in its key-wait role (the real door kit on the terminal,
// POLLTIME 50, one menu key wait), which shows the key wait's own share; and
// sixteen visits idle at once, each on its own node of the same realm, their
// processor times added up (target: at most 0.2 s in all). The first scene
// is also measured as on a network file system (KESSAVAR_KEY_WAIT=look),
// where the queue is looked at on the polling rhythm.
//
//   bench_menu_idle_cpu [seconds]     (default 30; figures are per 30 s)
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
constexpr double kTargetSeconds = 0.01;      // one visit, per 30 s
constexpr double kManyTargetSeconds = 0.2;   // sixteen visits, in all, per 30 s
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
  visit.paths.program_dir = "./";  // its queue: ACTION.1 here, never written
  visit.paths.node = "1";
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

// The two ways of waiting, measured one after the other in the same run.
struct Way {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
};
const Way kWays[] = {{"polling (before)", {{"KESSAVAR_KEY_WAIT", "ticks"}}}, {"waiting on events", {}}};

// Processor seconds per 30 s of wall time; nothing when it failed.
std::optional<double> measure(const IdleScene& scene, const Way& way, int seconds) {
  test::LaunchOptions launch = scene.launch;
  launch.env = way.env;
  test::PtySession door(launch);
  if (!door.started() || !door.wait_for(scene.ready_text, std::chrono::seconds(30))) {
    std::printf("%s, %s: the door did not reach its menu\n", scene.what.c_str(), way.name);
    return std::nullopt;
  }
  const std::optional<double> before = cpu_seconds(door.pid());
  const auto wall_start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::optional<double> after = cpu_seconds(door.pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  door.type(scene.leave_keys);
  door.wait_exit();
  if (!before || !after) {
    std::printf("%s, %s: no processor times in /proc\n", scene.what.c_str(), way.name);
    return std::nullopt;
  }
  return (*after - *before) * 30.0 / wall;
}

void print_row(const std::string& what, const std::optional<double>& old_way, const std::optional<double>& new_way,
               std::optional<double> target, bool& all_met) {
  const auto figure = [](const std::optional<double>& seconds) {
    char text[32];
    if (seconds) {
      std::snprintf(text, sizeof text, "%9.4f s", *seconds);
    } else {
      std::snprintf(text, sizeof text, "%11s", "-");  // not measured, or failed (said above)
    }
    return std::string(text);
  };
  std::string verdict;
  if (target) {
    const bool met = new_way && *new_way <= *target;
    all_met = all_met && met;
    char text[48];
    std::snprintf(text, sizeof text, "  (target at most %.2f s) %s", *target, met ? "OK" : "OVER");
    verdict = text;
  }
  std::printf("%-58s %s  %s%s\n", what.c_str(), figure(old_way).c_str(), figure(new_way).c_str(), verdict.c_str());
}

test::LaunchOptions visit_on_node(const test::RealmFixture& realm, int node) {
  test::LaunchOptions launch;
  launch.program = realm.binary();
  launch.args = {std::to_string(node), realm.host_dir()};
  launch.working_dir = realm.root();
  return launch;
}

// Callers on nodes 1 to 16 (accounts 0 to 15), all at their main menus:
// processor seconds of them all per 30 s of wall time.
std::optional<double> measure_many_visits(const test::RealmFixture& realm, const Way& way, int seconds) {
  std::vector<std::unique_ptr<test::PtySession>> doors;
  for (int node = 1; node <= kManyVisits; ++node) {
    test::LaunchOptions launch = visit_on_node(realm, node);
    launch.env = way.env;
    doors.push_back(std::make_unique<test::PtySession>(launch));
  }
  for (auto& door : doors) {
    if (!door->started() || !door->wait_for("ourney back", std::chrono::seconds(60))) {
      std::printf("%d visits at once, %s: a door did not reach its menu\n", kManyVisits, way.name);
      return std::nullopt;
    }
  }
  // Their arrivals have been shown and put away by the time all are idle.
  std::this_thread::sleep_for(std::chrono::seconds(1));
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
    std::printf("%d visits at once, %s: no processor times in /proc\n", kManyVisits, way.name);
    return std::nullopt;
  }
  return (*after - *before) * 30.0 / wall;
}

}  // namespace
}  // namespace kes

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kes::kKeyWaitRole) return kes::run_key_wait_door();
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kes::kDefaultIdleSeconds;
  kes::test::RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_config("POLLTIME 50\n");
  std::printf("Processor time of idle nodes per 30 s (measured over %d s each)\n", seconds);
  std::printf("%-58s %11s  %11s\n", "", "polling", "waiting");
  bool all_met = true;
  const std::vector<kes::IdleScene> scenes = kes::scenes(realm);
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::optional<double> old_way = kes::measure(scenes[i], kes::kWays[0], seconds);
    const std::optional<double> new_way = kes::measure(scenes[i], kes::kWays[1], seconds);
    kes::print_row(scenes[i].what, old_way, new_way,
                   i == 0 ? std::optional<double>(kes::kTargetSeconds) : std::nullopt, all_met);
  }
  // A program directory on a network file system: the queue looked at on
  // the polling rhythm, keys still taken when they come.
  const kes::Way looking{"network file system", {{"KESSAVAR_KEY_WAIT", "look"}}};
  kes::print_row("the same visit, program directory on a network file system", std::nullopt,
                 kes::measure(scenes[0], looking, seconds), std::nullopt, all_met);
  std::vector<kes::test::HostWarrior> warriors(kes::kManyVisits);
  for (int account = 0; account < kes::kManyVisits; ++account) {
    warriors[static_cast<std::size_t>(account)].name = "Idle Caller " + std::to_string(account + 1);
    realm.write_info(std::to_string(account + 1), account);
    realm.write_node_file(std::to_string(account + 1));
  }
  realm.write_players(warriors);
  const std::optional<double> old_many = kes::measure_many_visits(realm, kes::kWays[0], seconds);
  const std::optional<double> new_many = kes::measure_many_visits(realm, kes::kWays[1], seconds);
  kes::print_row(std::to_string(kes::kManyVisits) + " visits idle at once at their main menus, in all", old_many,
                 new_many, kes::kManyTargetSeconds, all_met);
  return all_met ? 0 : 1;
}
