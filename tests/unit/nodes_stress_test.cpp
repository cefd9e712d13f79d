// Four nodes queueing actions for one node while its owner takes the queue
// over by renaming it, again and again: every record arrives exactly once
// and whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "nodes/node_actions.h"
#include "nodes/node_records.h"
#include "shell/visit.h"
#include "tests/support/concurrent_nodes.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

constexpr int kWriters = 4;
constexpr int kRecordsPerWriter = 2500;
constexpr int kOwner = 1;

// Each record names its writer and number in its text and its changes, so
// that a torn or mixed record shows.
ActionRecord numbered(int writer, int number) {
  ActionRecord record;
  record.lines[0] = "node " + std::to_string(writer) + " record " + std::to_string(number) + "\n\r";
  record.lines[2] = std::string(static_cast<std::size_t>(number % 100), static_cast<char>('a' + writer));
  record.changes[3] = writer;
  record.changes[4] = number;
  return record;
}

int run_writer(const test::TempDir& dir, int writer) {
  std::unique_ptr<ScriptedKit> scripted = make_scripted_kit();
  test::RealTimeKit kit(*scripted);
  Visit visit(kit);
  visit.paths.program_dir = dir.path();
  visit.paths.node = std::to_string(writer + 1);
  visit.settings.total_nodes = kWriters + 1;
  for (int number = 0; number < kRecordsPerWriter; ++number) {
    send_node_action(visit, numbered(writer, number), kOwner);
    // A caller types between two telegrams: the owner gets to take the
    // queue over many times while the others are still writing.
    ::usleep(50);
  }
  return scripted->output().find("DENIED") == std::string::npos ? 0 : 1;
}

// The owner: takes the queue over whenever it is there, until told to stop.
int run_owner(const test::TempDir& dir) {
  const std::string queue = dir.file("ACTION.1");
  const std::string taken = dir.file("ACTTEMP.1");
  std::string collected;
  int takeovers = 0;
  for (bool last_pass = false; !last_pass;) {
    last_pass = dir.exists("STOP");
    if (const auto bytes = take_over_queue(queue, taken)) {
      collected.append(bytes->begin(), bytes->end());
      ::unlink(taken.c_str());
      ++takeovers;
    }
    ::usleep(100);
  }
  std::fprintf(stderr, "[ owner    ] %d takeovers of the queue\n", takeovers);
  dir.write("TAKEN", collected);
  return 0;
}

TEST(NodeActionStress, FourWritersAndTheOwnersTakeoverLoseNothing) {
  test::TempDir dir;
  dir.write("ZOQ_IGMS.1", std::string(63, '\0'));
  test::Gate gate;
  const pid_t owner = test::start(gate, [&] { return run_owner(dir); });
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.push_back(test::start(gate, [&dir, writer] { return run_writer(dir, writer); }));
  }
  gate.open_gate();
  for (pid_t pid : writers) EXPECT_EQ(test::wait_for(pid), 0);
  dir.write("STOP", "");
  ASSERT_EQ(test::wait_for(owner), 0);

  const std::string all = dir.read("TAKEN") + dir.read("ACTION.1");
  ASSERT_EQ(all.size() % kActionRecordSize, 0u) << "a torn record";
  std::map<std::pair<int, int>, int> seen;
  const auto records = decode_action_queue(std::span(reinterpret_cast<const Byte*>(all.data()), all.size()));
  for (const ActionRecord& record : records) {
    const int writer = record.changes[3];
    const int number = record.changes[4];
    ASSERT_EQ(record, numbered(writer, number)) << "a mixed record";
    ++seen[{writer, number}];
  }
  int duplicated = 0;
  for (const auto& [key, count] : seen) duplicated += count > 1;
  EXPECT_EQ(duplicated, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRecordsPerWriter)) << "records lost";
}

}  // namespace
}  // namespace kes
