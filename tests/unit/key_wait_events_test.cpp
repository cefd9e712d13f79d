// The menus' key wait sleeping until something happens: a key, a write to
// the node's queue, the next minute of the caller's time; on a network file
// system the queue is looked at on the polling rhythm. On the scripted clock,
// then the real line's change notices on a temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/background.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/doorkit/stdio_line.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

struct WaitCounts {
  int node_actions = 0;
  int death_checks = 0;
};

KeyWaitWork counted_work(WaitCounts& counts, bool with_queue = true) {
  return KeyWaitWork{[&] { ++counts.node_actions; }, [&] { ++counts.death_checks; },
                     with_queue ? "ACTION.1" : ""};
}

// A scripted caller with `minutes` left whose line watches files as `watch`
// says, its clock at 0.
std::unique_ptr<ScriptedKit> watching_kit(FileWatch watch, int minutes = 60) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->caller().minutes_left = minutes;
  kit->set_file_watch(watch);
  kit->set_clock_ms(0);
  return kit;
}

TEST(KeyWaitOnEvents, WakesForKeysWritesAndMinutes) {
  struct Row {
    const char* what;
    FileWatch watch;
    int poll_time;
    Multitasker multitasker;
    std::vector<std::uint64_t> writes;
    std::uint64_t key_at;
    int node_actions, death_checks;
    std::uint64_t end_ms;
    bool with_queue = true;
  };
  const Row rows[] = {
      {"a key is taken when it comes", FileWatch::Events, 50, Multitasker::None, {}, 300, 1, 2, 300},
      {"each write to the queue is taken when it comes", FileWatch::Events, 50, Multitasker::None, {120, 250}, 300, 3, 4, 300},
      // Passes of 55 ms: looks at 0, 165 and 330.
      {"network file system: every third pass", FileWatch::Looked, 50, Multitasker::None, {}, 400, 3, 4, 400},
      {"network file system: a write waits for the look", FileWatch::Looked, 50, Multitasker::None, {100}, 200, 2, 3, 200},
      {"network file system, WIN: passes twice as long", FileWatch::Looked, 50, Multitasker::Windows, {}, 400, 2, 3, 400},
      {"network file system, longer polls", FileWatch::Looked, 1000, Multitasker::Os2, {}, 3500, 2, 3, 3500},
      {"POLLTIME 0 waits for the key alone", FileWatch::Events, 0, Multitasker::None, {100}, 300, 1, 1, 300},
      // The caller's minutes go down at 60 and 120 s.
      {"every minute of the caller's time", FileWatch::Events, 50, Multitasker::None, {}, 150'000, 1, 4, 150'000},
      // As the polling wait: the key taken in the pass that ends at 385.
      {"without a queue file the wait polls", FileWatch::Events, 50, Multitasker::None, {}, 300, 3, 7, 385, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto kit = watching_kit(row.watch);
    Visit visit(*kit);
    visit.settings.poll_time = row.poll_time;
    visit.settings.multitasker = row.multitasker;
    for (std::uint64_t at : row.writes) kit->file_changed_at(at);
    kit->type_at(row.key_at, "q");
    WaitCounts counts;
    EXPECT_EQ(key_wait(visit, counted_work(counts, row.with_queue)), 'Q');
    EXPECT_EQ(counts.node_actions, row.node_actions);
    EXPECT_EQ(counts.death_checks, row.death_checks);
    EXPECT_EQ(kit->now_ms(), row.end_ms);
  }
}

TEST(KeyWaitOnEvents, SpendsACtrlBreakAsTheIdleSleepDid) {
  auto kit = watching_kit(FileWatch::Events);
  Visit visit(*kit);
  kit->type_at(300, "q");
  kit->press_break();
  WaitCounts counts;
  EXPECT_EQ(key_wait(visit, counted_work(counts)), 'Q');
  EXPECT_FALSE(kit->take_break()) << "a later sleep would end at once";
}

TEST(KeyWaitOnEvents, ASpellWearsOffOnTheMinute) {
  auto kit = watching_kit(FileWatch::Events, 10);
  Visit visit(*kit);
  visit.warrior_loaded = true;
  visit.player.hit_points = 20;
  visit.player.max_hit_points = 20;
  visit.player.defense = 25;
  visit.spell_boosts.defense = 5;
  visit.spell_boosts.defense_stamp = 10;  // cast with 10 minutes left: off at 8
  kit->type_at(121'000, "x");             // puts the notice away
  kit->type_at(125'000, "q");
  std::uint64_t worn_off_at = 0;
  KeyWaitWork work{[] {}, [&] {
                     const std::uint64_t now = kit->now_ms();
                     const bool on = visit.spell_boosts.defense != 0;
                     death_check(visit);
                     if (on && visit.spell_boosts.defense == 0) worn_off_at = now;
                   },
                   "ACTION.1"};
  EXPECT_EQ(key_wait(visit, work), 'Q');
  EXPECT_EQ(worn_off_at, 120'000u);
  EXPECT_EQ(visit.player.defense, 20);
  EXPECT_NE(kit->output().find("One or more of your spells wore off."), std::string::npos);
}

TEST(KeyWaitOnEvents, TimeUpEndsTheVisitOnTime) {
  auto kit = watching_kit(FileWatch::Events, 1);
  Visit visit(*kit);
  kit->type_at(100'000, "q");
  WaitCounts counts;
  try {
    key_wait(visit, counted_work(counts));
    ADD_FAILURE() << "the visit went on past its time";
  } catch (const KitExited& exited) {
    EXPECT_EQ(exited.errorlevel, kExitTimeUp);
  }
  EXPECT_EQ(kit->now_ms(), 60'000u);
}

TEST(NetworkFileSystem, ByStatfsType) {
  struct Row {
    const char* what;
    unsigned long type;
    bool network;
  };
  const Row rows[] = {
      {"NFS", 0x6969, true},          {"CIFS", 0xFF534D42, true},  {"SMB2", 0xFE534D42, true},
      {"smbfs", 0x517B, true},        {"FUSE", 0x65735546, true},  {"9P", 0x01021997, true},
      {"Ceph", 0x00C36400, true},     {"ext4", 0xEF53, false},     {"tmpfs", 0x01021994, false},
      {"overlay", 0x794C7630, false}, {"btrfs", 0x9123683E, false}, {"xfs", 0x58465342, false},
  };
  for (const Row& row : rows) EXPECT_EQ(network_file_system(row.type), row.network) << row.what;
}

// The real line: notices of writes to the watched file end a read; writes to
// other files do not; a key that came with a change is read first.
TEST(KeyWaitOnEvents, RealLineSeesWritesToTheWatchedFile) {
  test::TempDir dir;
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  auto line = make_stdio_line(keys[0], -1);
  const std::string queue = dir.file("ACTION.1");
  ASSERT_EQ(line->watch_file(queue), FileWatch::Events) << "a local temporary directory";
  std::string input;
  EXPECT_EQ(line->read_or_change(input, 0), LineRead::Timeout);

  dir.write("ACTION.2", "for another node");
  EXPECT_EQ(line->read_or_change(input, 50), LineRead::Timeout);

  dir.write("ACTION.1", "a record");
  EXPECT_EQ(line->read_or_change(input, 5000), LineRead::Changed);
  EXPECT_EQ(line->read_or_change(input, 0), LineRead::Timeout);

  std::rename(queue.c_str(), dir.file("ACTTEMP.1").c_str());
  dir.write("ACTION.1.new", "x");
  std::rename(dir.file("ACTION.1.new").c_str(), queue.c_str());  // renamed into place
  ASSERT_EQ(::write(keys[1], "k", 1), 1);
  EXPECT_EQ(line->read_or_change(input, 5000), LineRead::Data);
  EXPECT_EQ(input, "k");
  EXPECT_EQ(line->read_or_change(input, 5000), LineRead::Changed);
  // A plain read never reports changes.
  dir.write("ACTION.1", "another");
  EXPECT_EQ(line->read(input, 50), LineRead::Timeout);
  ::close(keys[0]);
  ::close(keys[1]);
}

}  // namespace
}  // namespace kes
