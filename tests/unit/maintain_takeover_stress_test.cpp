// Four nodes of the door post to another realm while the maintenance run
// takes OUT/KESVAMSG.DAT over again and again: every record reaches the
// other realm exactly once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "league/locked_append.h"
#include "league/message_records.h"
#include "maintain/maintenance.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "tests/support/concurrent_nodes.h"
#include "tests/support/test_league.h"

namespace kes {

using test::RealTimeKit;
namespace {

constexpr int kNodes = 4;
constexpr int kPostsPerNode = 250;

std::string text_of(int node, int post) { return "node " + std::to_string(node) + " post " + std::to_string(post); }

// A node appends as the door's posting does (the open with retry takes the
// lock and makes sure the path still names the file), but slowly: a busy
// machine may stop it between taking the lock and writing. Half its posts
// go through the door's own posting.
int post_as_node(const test::TestLeague& league, int node) {
  std::unique_ptr<ScriptedKit> scripted = make_scripted_kit();
  RealTimeKit kit(*scripted);
  Visit visit(kit);
  visit.paths.program_dir = league.program_dir(2);
  visit.paths.host_dir = league.host_file(2, "");
  visit.league.own_realm = 2;
  const std::string outbound = league.program_file(2, "OUT/KESVAMSG.DAT");
  for (int post = 0; post < kPostsPerNode; ++post) {
    visit.message = test::league_message(2, node, 3, 0, text_of(node, post));
    if (post % 2 == 0) {
      post_message(visit);
      continue;
    }
    FileHandle file = open_handle_with_retry(kit, outbound, O_WRONLY | O_CREAT | O_APPEND);
    if (!file) return 1;
    ::usleep(300);
    if (!append_whole_record(file.fd(), encode_outbound_record(visit.message))) return 1;
  }
  return scripted->output().find("ERROR") == std::string::npos ? 0 : 1;
}

TEST(MaintainTakeoverStress, NodesPostingDuringTheTakeoverLoseAndDoubleNothing) {
  test::TestLeague league;
  maintain::RunClock clock;
  clock.today = "06/01/26";
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(post_as_node(league, node));
    nodes.push_back(pid);
  }
  int runs = 0;
  for (;;) {
    bool all_done = true;
    for (pid_t& pid : nodes) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
      }
      all_done = all_done && pid == 0;
    }
    maintain::run_maintenance(league.program_dir(2), clock);
    ++runs;
    if (all_done) break;
  }
  std::fprintf(stderr, "[ takeover ] %d maintenance runs while the nodes posted\n", runs);
  league.carry(2, 3);
  maintain::run_maintenance(league.program_dir(3), clock);

  std::multiset<std::string> received;
  const std::string bytes = league.read(3, "0.MSG");
  for (std::string_view rest(bytes); !rest.empty();) {
    LeagueMessage message;
    const RecordRead read = decode_local_record(rest, message);
    ASSERT_EQ(read.status, RecordStatus::Complete);
    received.insert(message.text);
    rest.remove_prefix(read.size);
  }
  EXPECT_EQ(received.size(), static_cast<std::size_t>(kNodes * kPostsPerNode));
  for (int node = 0; node < kNodes; ++node) {
    for (int post = 0; post < kPostsPerNode; ++post) {
      EXPECT_EQ(received.count(text_of(node, post)), 1u) << text_of(node, post);
    }
  }
}

}  // namespace
}  // namespace kes
