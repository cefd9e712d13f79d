// MAINTAIN.EXE as a sysop meets it: the real program, killed at random
// points and run again, and three realms exchanging through binkd.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "tests/support/test_league.h"

namespace kes {
namespace {

using test::TestLeague;

pid_t start_maintain(const TestLeague& league, int realm, const char* command = "MAINTAIN") {
  const std::string program = league.program_file(realm, "MAINTAIN.EXE");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), command, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int finish(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the realm's maintenance `kills` times, each killed after a random
// while, then once to the end.
void run_killed(const TestLeague& league, int realm, std::mt19937& random, int kills) {
  std::uniform_int_distribution<int> delay_us(0, 8000);
  for (int i = 0; i < kills; ++i) {
    const pid_t pid = start_maintain(league, realm);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(pid, SIGKILL);
    finish(pid);
  }
  ASSERT_EQ(finish(start_maintain(league, realm)), 0);
}

// How often each text stands in each account's message file of a realm.
std::map<std::pair<int, std::string>, int> received(const TestLeague& league, int realm) {
  std::map<std::pair<int, std::string>, int> counts;
  for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
    const std::string bytes = league.read(realm, std::to_string(account) + ".MSG");
    for (std::string_view rest(bytes); !rest.empty();) {
      LeagueMessage message;
      const RecordRead read = decode_local_record(rest, message);
      if (read.status != RecordStatus::Complete) {
        ADD_FAILURE() << "a torn record in " << account << ".MSG of realm " << realm;
        break;
      }
      ++counts[{account, message.text}];
      rest.remove_prefix(read.size);
    }
  }
  return counts;
}

// Runs that got to their summary.
std::size_t count_runs(const TestLeague& league, int realm) {
  const std::string log = league.read(realm, "MAINTAIN.LOG");
  std::size_t runs = 0;
  for (std::size_t at = 0; (at = log.find("Kessavar maintenance", at)) != std::string::npos; ++at) ++runs;
  return runs;
}

TEST(MaintainKilled, RunsKilledAtRandomPointsLoseAndDoubleNothing) {
  TestLeague league;
  std::mt19937 random(20261213);
  std::map<std::pair<int, std::string>, int> expected3;
  std::map<std::pair<int, std::string>, int> expected1;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 40; ++i) {
      const std::string text = "round " + std::to_string(round) + " record " + std::to_string(i);
      if (i % 5 == 0) {
        league.post(2, test::league_message(2, 1, kEveryone, kEveryone, text));
        for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
          ++expected3[{account, text}];
          ++expected1[{account, text}];
        }
      } else {
        const int to_realm = i % 3 == 0 ? 1 : 3;
        league.post(2, test::league_message(2, 1, to_realm, i % test::kTestLeagueAccounts, text));
        ++(to_realm == 1 ? expected1 : expected3)[{i % test::kTestLeagueAccounts, text}];
      }
    }
    run_killed(league, 2, random, 4);
  }
  league.carry(2, 3);
  league.carry(2, 1);
  run_killed(league, 3, random, 20);
  run_killed(league, 1, random, 10);
  std::fprintf(stderr, "[ killed ] realm 2 finished %zu runs of 30, realm 3 %zu of 21\n", count_runs(league, 2), count_runs(league, 3));
  EXPECT_EQ(received(league, 3), expected3);
  EXPECT_EQ(received(league, 1), expected1);
}

}  // namespace
}  // namespace kes
