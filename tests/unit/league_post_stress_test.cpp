// Several nodes posting to the same message file and the same outbound file
// at once, while the owner of the message file takes it over by renaming
// it: every record arrives whole and none is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "league/message_records.h"
#include "tests/support/concurrent_nodes.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::Gate;
using test::RealTimeKit;
using test::start;
using test::wait_for;

// Each of the 4 writers makes 400 posts. The even posts go to account 5 in realm 1 and the odd
// posts leave the realm, which gives 800 of each kind.
constexpr int kWriters = 4;
constexpr int kPostsPerWriter = 400;
constexpr int kOwnRealm = 1;
constexpr int kReceiver = 5;

// The text can be rebuilt from the writer and the post number, so the reader can check every
// record it decodes. Because 37 and 400 share no factor, the 400 posts of a writer take every
// padding length from 0 to 399 once. This gives records of many sizes, filled with that writer's
// letter.
std::string text_of(int writer, int post) {
  return "node " + std::to_string(writer) + " post " + std::to_string(post) + " " +
         std::string(static_cast<std::size_t>((post * 37) % 400), static_cast<char>('a' + writer));
}

// One node: half its posts to a warrior of this realm, half to another realm.
int run_writer(const test::TempDir& dir, int writer) {
  // Each writer runs in its own process with its own kit, and its paths point at the shared
  // temporary directory.
  std::unique_ptr<ScriptedKit> scripted = make_scripted_kit();
  RealTimeKit kit(*scripted);
  Visit visit(kit);
  visit.paths.program_dir = dir.path();
  visit.paths.host_dir = dir.path();
  visit.league.own_realm = kOwnRealm;
  // An odd post sets its target account to its post number, so the outbound check can match the
  // account against the gold delta.
  for (int post = 0; post < kPostsPerWriter; ++post) {
    LeagueMessage& m = visit.message;
    m = LeagueMessage{};
    const bool local = post % 2 == 0;
    m.to_realm = local ? kOwnRealm : 2;
    m.to_account = static_cast<std::int16_t>(local ? kReceiver : post);
    m.from_realm = kOwnRealm;
    m.from_account = static_cast<std::int16_t>(writer);
    m.action = kActionMail;
    m.gold_delta = post;
    m.text = text_of(writer, post);
    post_message(visit);
  }
  // The process reports failure if the kit's output contains "ERROR".
  return scripted->output().find("ERROR") == std::string::npos ? 0 : 1;
}

// Returns true only when the open descriptor and the path refer to the same inode on the same
// device. In other words, the file that was opened and locked is still the one that bears the
// name.
bool path_names(int fd, const std::string& path) {
  struct stat open_file{};
  struct stat named{};
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_ino == named.st_ino && open_file.st_dev == named.st_dev;
}

// The receiving warrior's node: takes the message file over as the reader
// of incoming messages does (lock, rename, read, delete) until told to stop.
int run_taker(const test::TempDir& dir) {
  const std::string messages = dir.file(std::to_string(kReceiver) + ".MSG");
  const std::string work_copy = dir.file(std::to_string(kReceiver) + ".TMP");
  std::string taken;
  int takeovers = 0;
  bool last_pass = false;
  // Once STOP exists, one more pass runs before the loop ends, so posts that arrived just before
  // the writers finished are still taken.
  while (true) {
    if (dir.exists("STOP")) last_pass = true;
    const int fd = ::open(messages.c_str(), O_RDWR);
    if (fd >= 0) {
      // The file is renamed only while it is locked and still under its name. Writers that open
      // the path after the rename start a new file, while the old contents are read through the
      // descriptor that is already open.
      if (::flock(fd, LOCK_EX) == 0 && path_names(fd, messages) &&
          ::rename(messages.c_str(), work_copy.c_str()) == 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) taken.append(buffer, static_cast<std::size_t>(got));
        ::unlink(work_copy.c_str());
        ++takeovers;
      }
      ::close(fd);
    }
    if (last_pass) break;
    ::usleep(500);
  }
  std::fprintf(stderr, "[ taker    ] %d takeovers of the message file\n", takeovers);
  // Everything taken is saved to TAKEN so the test process can decode it.
  return test::write_file(dir.file("TAKEN"), taken) ? 0 : 1;
}

TEST(LeaguePostStress, NodesPostingAtOnceLoseNoRecord) {
  test::TempDir dir;
  Gate gate;
  // Each node starts as a separate process and waits at the gate. Opening the gate releases them
  // all at once, so they contend for the same files.
  const pid_t taker = start(gate, [&] { return run_taker(dir); });
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.push_back(start(gate, [&dir, writer] { return run_writer(dir, writer); }));
  }
  gate.open_gate();
  for (pid_t pid : writers) EXPECT_EQ(wait_for(pid), 0);
  // STOP is written only after every writer has exited, so the taker's last pass sees all the
  // posts.
  dir.write("STOP", "");
  EXPECT_EQ(wait_for(taker), 0);

  std::set<std::pair<int, int>> local_seen;
  // Local records are those the taker read, followed by whatever is left in the message file after
  // its last pass.
  const std::string local = dir.read("TAKEN") + dir.read(std::to_string(kReceiver) + ".MSG");
  // Records are decoded back to back. A torn record stops the test, and any pair of writer and
  // post seen twice fails the test.
  for (std::size_t at = 0; at < local.size();) {
    LeagueMessage m;
    const RecordRead read = decode_local_record(std::string_view(local).substr(at), m);
    ASSERT_EQ(read.status, RecordStatus::Complete) << "torn local record at byte " << at;
    EXPECT_EQ(m.text, text_of(m.from_account, m.gold_delta));
    EXPECT_TRUE(local_seen.emplace(m.from_account, m.gold_delta).second);
    at += read.size;
  }
  EXPECT_EQ(local_seen.size(), static_cast<std::size_t>(kWriters * kPostsPerWriter / 2));

  std::set<std::pair<int, int>> outbound_seen;
  // Every odd post should appear in the outbound file whole and exactly once.
  const std::string outbound = dir.read("OUT/KESVAMSG.DAT");
  for (std::size_t at = 0; at < outbound.size();) {
    LeagueMessage m;
    const RecordRead read = decode_outbound_record(std::string_view(outbound).substr(at), m);
    ASSERT_EQ(read.status, RecordStatus::Complete) << "torn outbound record at byte " << at;
    EXPECT_EQ(m.to_account, m.gold_delta);
    EXPECT_EQ(m.text, text_of(m.from_account, m.gold_delta));
    EXPECT_TRUE(outbound_seen.emplace(m.from_account, m.gold_delta).second);
    at += read.size;
  }
  EXPECT_EQ(outbound_seen.size(), static_cast<std::size_t>(kWriters * kPostsPerWriter / 2));
}

}  // namespace
}  // namespace kes
