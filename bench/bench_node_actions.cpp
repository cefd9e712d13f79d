// What the node action queue costs a node.
//
// 1. The key wait's node check when nothing waits (the common case): the
//    processor time of one check, and what it adds up to on an idle node
//    polling every 50 ms (the check runs on every third poll), against the
//    idle target of 0.3 s in 30 s that bench_menu_idle_cpu measures for a
//    whole visit.
// 2. A queue of 1,000 waiting records taken and shown on a scripted ANSI
//    terminal (one key per record): the whole time, and the share of it that
//    is not screen output (taking the queue over, reading and decoding it).
//
//   bench_node_actions [checks]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "nodes/node_actions.h"
#include "nodes/node_records.h"
#include "shell/background.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

constexpr int kPollTimeMs = 50;
constexpr int kIdleSeconds = 30;
constexpr double kIdleTargetSeconds = 0.3;
constexpr int kQueuedRecords = 1000;

double cpu_now() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Node {
  Node() : kit(make_scripted_kit(Graphics::Ansi)), visit(*kit) {
    kit->start();
    dir.make_dir("host");
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.file("host/");
    visit.paths.node = "1";
    visit.settings.total_nodes = 4;
    visit.player.plain_name.set("Idle Caller");
    visit.player.hit_points = visit.player.max_hit_points = 100;
    save_player_record(visit, visit.player, 0, kModeHost);
  }
  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

void idle_checks(long checks) {
  Node node;
  const double start = cpu_now();
  for (long i = 0; i < checks; ++i) check_node_actions(node.visit, false);
  const double per_check = (cpu_now() - start) / static_cast<double>(checks);
  const double checks_in_idle = kIdleSeconds * 1000.0 / kPollTimeMs / 3.0;
  std::printf("node check, no queue: %.2f us of processor time per check (%ld checks)\n", per_check * 1e6, checks);
  std::printf("  on an idle node, POLLTIME %d: %.0f checks in %d s = %.4f s of processor time (target for the "
              "whole idle node: < %.1f s)\n",
              kPollTimeMs, checks_in_idle, kIdleSeconds, per_check * checks_in_idle, kIdleTargetSeconds);
}

void queued_records() {
  Node node;
  std::string queue;
  for (int i = 0; i < kQueuedRecords; ++i) {
    ActionRecord record;
    record.lines[0] = "`Bright Green`Sable Wren`Dark Green` : telegram number " + std::to_string(i) + "\n\r";
    record.lines[1] = "             with a second line`Dark Green`\n\r";
    record.changes[4] = 1;
    const auto bytes = encode_action(record);
    queue.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  node.dir.write("ACTION.1", queue);
  node.kit->type(std::string(kQueuedRecords, ' '));

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  check_node_actions(node.visit, false);
  const double whole = std::chrono::duration<double>(Clock::now() - start).count();
  const std::size_t output = node.kit->output().size();

  // The part that is not screen output: the queue taken over and decoded.
  node.dir.write("ACTION.1", queue);
  const auto file_start = Clock::now();
  const auto bytes = take_over_queue(node.dir.file("ACTION.1"), node.dir.file("ACTTEMP.1"));
  const std::size_t records = bytes ? decode_action_queue(*bytes).size() : 0;
  const double file_part = std::chrono::duration<double>(Clock::now() - file_start).count();

  std::printf("queue of %d records shown (ANSI windows, one key each): %.1f ms, %.1f us a record, %zu bytes to "
              "the caller, gold %d\n",
              kQueuedRecords, whole * 1e3, whole * 1e6 / kQueuedRecords, output, node.visit.player.gold);
  std::printf("  of which taking over and decoding the queue (%zu records): %.2f ms\n", records, file_part * 1e3);
}

}  // namespace
}  // namespace kes

int main(int argc, char** argv) {
  const long checks = argc > 1 ? std::atol(argv[1]) : 200000;
  kes::idle_checks(checks > 0 ? checks : 200000);
  kes::queued_records();
  return 0;
}
