// MAINTAIN.EXE as a sysop meets it: the real program, killed at random
// points and run again, and three realms exchanging through binkd.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "store/record_layout.h"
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

// A run killed after writing the first of its message files and before the
// others: the next run writes the others and leaves the first alone.
TEST(MaintainKilled, AFileWrittenBeforeTheKillIsNotWrittenAgain) {
  TestLeague league;
  league.post(2, test::league_message(2, 1, 3, kEveryone, "to everybody on realm 3"));
  ASSERT_EQ(finish(start_maintain(league, 2)), 0);
  ASSERT_EQ(league.carry(2, 3), 1);
  const std::string inbound = league.inbound(3) + "/";
  std::string bundle;
  for (const auto& entry : std::filesystem::directory_iterator(inbound)) bundle = entry.path().filename().string();
  const std::string bundle_bytes = league.read(3, "../inbound/" + bundle);
  ASSERT_FALSE(bundle_bytes.empty());
  ASSERT_FALSE(std::filesystem::exists(league.program_file(3, "MAINT/STATE.DAT")));

  // Applied once to the end, then put back as a killed run would have left
  // it: the bundle still in the inbound, the state without it, the journal
  // naming every file and only the first file written.
  ASSERT_EQ(finish(start_maintain(league, 3)), 0);
  std::vector<std::string> once;
  std::string journal = "bundle 2 1 " + inbound + bundle + "\n";
  for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
    const std::string name = std::to_string(account) + ".MSG";
    once.push_back(league.read(3, name));
    ASSERT_FALSE(once.back().empty());
    struct stat info {};
    ASSERT_EQ(::stat(league.program_file(3, name).c_str(), &info), 0);
    journal += "append " + std::to_string(info.st_ino) + " 0 " + std::to_string(once.back().size()) + " " +
               league.program_file(3, name) + "\n";
    if (account > 0) {
      ASSERT_EQ(::truncate(league.program_file(3, name).c_str(), 0), 0);
    }
  }
  league.write(3, "MAINT/JOURNAL", journal);
  std::filesystem::remove(league.program_file(3, "MAINT/STATE.DAT"));
  league.write(3, "../inbound/" + bundle, bundle_bytes);

  ASSERT_EQ(finish(start_maintain(league, 3)), 0);
  for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
    EXPECT_EQ(league.read(3, std::to_string(account) + ".MSG"), once[static_cast<std::size_t>(account)]) << account;
  }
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

// ---- three realms, each with its own binkd on a loopback port ----

namespace kes {
namespace {

std::string binkd_program() {
  for (const char* candidate : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// A loopback port nobody listens on now.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The mailers of the test league: a binkd server per realm, and one round
// of calls from a realm on demand. Every binkd started here is stopped.
class Mailers {
 public:
  explicit Mailers(const TestLeague& league) : league_(league), program_(binkd_program()) {
    for (int realm = 1; realm <= 3; ++realm) port_[realm] = free_port();
    for (int realm = 1; realm <= 3; ++realm) write_config(realm);
  }
  ~Mailers() {
    for (pid_t pid : servers_) {
      ::kill(pid, SIGTERM);
      finish(pid);
    }
  }

  void start_servers() {
    for (int realm = 1; realm <= 3; ++realm) servers_.push_back(start({"-s", config(realm)}));
    for (int realm = 1; realm <= 3; ++realm) {
      for (int tries = 0; tries < 300 && !listening(port_[realm]); ++tries) ::usleep(20000);
      ASSERT_TRUE(listening(port_[realm])) << "binkd of realm " << realm << " does not listen";
    }
  }

  // One round of calls from `realm` to the realms it has mail for; a
  // session that outlives the bound is cut (the caller then judges by what
  // arrived). `cut_after_us` > 0 drops the session after that long.
  void call_from(int realm, int cut_after_us = 0) {
    const pid_t pid = start({"-p", config(realm)});
    if (cut_after_us > 0) {
      ::usleep(static_cast<useconds_t>(cut_after_us));
      ::kill(pid, SIGKILL);
      finish(pid);
      return;
    }
    for (int waited_ms = 0; waited_ms < 60000; waited_ms += 20) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return;
      ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    finish(pid);
    ADD_FAILURE() << "binkd of realm " << realm << " did not end its calls within a minute";
  }

  // A call from `realm` dropped while a file is on its way to `receiver`:
  // killed as soon as the receiver's binkd holds part of it in its
  // temporary inbound. False when the session ended before that was seen.
  bool call_cut_mid_transfer(int realm, int receiver) {
    const std::string temp = league_.dir().file("realm" + std::to_string(receiver) + "/temp");
    const pid_t pid = start({"-p", config(realm)});
    bool cut = false;
    for (int waited_us = 0; waited_us < 30'000'000 && !cut; waited_us += 200) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(temp, error)) {
        if (entry.is_regular_file(error) && entry.file_size(error) > 0) cut = true;
      }
      if (!cut) ::usleep(200);
    }
    ::kill(pid, SIGKILL);
    finish(pid);
    return cut;
  }

 private:
  std::string config(int realm) const { return league_.dir().file("realm" + std::to_string(realm) + "/binkd.cfg"); }

  void write_config(int realm) {
    const std::string base = league_.dir().file("realm" + std::to_string(realm) + "/");
    league_.dir().make_dir("realm" + std::to_string(realm) + "/insecure");
    league_.dir().make_dir("realm" + std::to_string(realm) + "/temp");
    std::string text = "log " + base + "binkd.log\nloglevel 4\n" +
                       "domain fidonet " + league_.outbound(realm) + " 1\n" +
                       "address 1:100/" + std::to_string(realm) + "@fidonet\n" +
                       "sysname \"Realm " + std::to_string(realm) + "\"\nsysop \"Test\"\nlocation \"Loopback\"\n" +
                       "nodeinfo 115200,TCP,BINKP\n" + "iport " + std::to_string(port_[realm]) + "\n" +
                       "pid-file " + base + "binkd.pid\n" + "inbound " + league_.inbound(realm) + "\n" +
                       "inbound-nonsecure " + base + "insecure\n" + "temp-inbound " + base + "temp\n";
    for (int other = 1; other <= 3; ++other) {
      if (other == realm) continue;
      const std::string password = "pw" + std::to_string(std::min(realm, other)) + std::to_string(std::max(realm, other));
      text += "node 1:100/" + std::to_string(other) + "@fidonet 127.0.0.1:" + std::to_string(port_[other]) + " " +
              password + "\n";
    }
    test::write_file(config(realm), text);
  }

  pid_t start(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(program_.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(program_.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }

  const TestLeague& league_;
  std::string program_;
  int port_[4] = {};
  std::vector<pid_t> servers_;
};

void run_maintain(const TestLeague& league, int realm) { ASSERT_EQ(finish(start_maintain(league, realm)), 0); }

// Moves the coordinator's memory of the last day back, as if a night had
// passed since.
void pass_a_night(const TestLeague& league) {
  std::string state = league.read(1, "MAINT/STATE.DAT");
  const std::size_t at = state.find("\nday ");
  ASSERT_NE(at, std::string::npos);
  state.replace(at + 5, 8, "01/01/80");
  league.write(1, "MAINT/STATE.DAT", state);
}

std::int16_t day_of(const TestLeague& league, int realm) {
  const std::string bytes = league.read(realm, "CURRENT.DAY");
  return bytes.size() == 2 ? static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]) |
                                                       (static_cast<unsigned char>(bytes[1]) << 8))
                           : 0;
}

class MaintainBinkd : public ::testing::TestWithParam<bool> {};

TEST_P(MaintainBinkd, ThreeRealmsExchangeThroughTheirMailers) {
  if (binkd_program().empty()) {
    GTEST_SKIP() << "binkd is not installed (apt-get install binkd; .ci/run installs it): "
                    "the league's mailer test is skipped";
  }
  const bool wagon_wheel = GetParam();
  TestLeague league(wagon_wheel);
  Mailers mailers(league);
  mailers.start_servers();

  // The day's exchange: each realm runs, calls out, and runs again; through
  // the hub the hub passes on in between.
  auto exchange = [&](int cut_first_session_us) {
    for (int realm = 1; realm <= 3; ++realm) run_maintain(league, realm);
    if (cut_first_session_us > 0) mailers.call_from(2, cut_first_session_us);
    for (int realm = 1; realm <= 3; ++realm) mailers.call_from(realm);
    if (wagon_wheel) {
      run_maintain(league, 1);
      mailers.call_from(1);
    }
    for (int realm = 1; realm <= 3; ++realm) run_maintain(league, realm);
  };

  LeagueMessage fight = test::league_message(2, 3, 3, 1, "WON");
  fight.action = kActionOrdinary;
  fight.hit_points_delta = -7;
  league.post(2, fight);
  league.post(2, test::league_message(2, 0, kEveryone, kEveryone, "Greetings to every realm"));
  league.post(2, test::league_message(2, 0, kEveryone, kNoWarrior,
                                      "~|DESCRUPDATE~|Scarred and silent ~| ~| ~| ~| ~| ~|falls ~|wins ~|"));
  const std::string realm3 = league.read(3, "BBSDATA.3");
  league.write(3, "BBSDATA.3", realm3 + realm3.substr(0, kRealmRecordSize));
  league.write_league_file(1, "; the coordinator's change\n");

  exchange(3000);

  const auto at3 = received(league, 3);
  EXPECT_EQ((at3.count({1, "WON"}) ? at3.at({1, "WON"}) : 0), 1);
  for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
    for (const auto* counts : {&at3}) {
      const auto found = counts->find({account, "Greetings to every realm"});
      EXPECT_TRUE(found != counts->end() && found->second == 1) << "realm 3 account " << account;
    }
    const auto at1 = received(league, 1);
    const auto found = at1.find({account, "Greetings to every realm"});
    EXPECT_TRUE(found != at1.end() && found->second == 1) << "realm 1 account " << account;
  }
  for (int realm : {1, 3}) {
    const std::string descriptions = league.read(realm, "DESCDATA.2");
    ASSERT_GE(descriptions.size(), kDescriptionRecordSize);
    EXPECT_EQ(descriptions.substr(80, 18), "Scarred and silent") << realm;
  }
  EXPECT_EQ(league.read(2, "BBSDATA.3"), league.read(3, "BBSDATA.3"));
  EXPECT_EQ(league.read(2, "BBSDATA.3").size(), 5 * kRealmRecordSize);
  EXPECT_EQ(league.read(2, "INTERBBS.CFG"), league.read(1, "INTERBBS.CFG"));
  EXPECT_EQ(league.read(3, "INTERBBS.CFG"), league.read(1, "INTERBBS.CFG"));
  const std::int16_t first_day = day_of(league, 1);
  for (int realm = 2; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), first_day) << realm;

  // The same day again moves nothing; after a night every realm is a day on.
  exchange(0);
  for (int realm = 1; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), first_day) << realm;
  pass_a_night(league);
  exchange(0);
  for (int realm = 1; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), first_day + 1) << realm;
  EXPECT_EQ(received(league, 3).at({1, "WON"}), 1);
}

// A large bundle whose session drops while binkd is receiving it: the next
// session brings it whole, and every record arrives once.
TEST(MaintainBinkdCut, ASessionDroppedMidTransferLosesAndDoublesNothing) {
  if (binkd_program().empty()) GTEST_SKIP() << "binkd is not installed";
  TestLeague league;
  Mailers mailers(league);
  mailers.start_servers();
  std::map<std::pair<int, std::string>, int> expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "record " + std::to_string(i) + " of a long day's fighting, told in full";
    league.post(2, test::league_message(2, 1, 3, i % test::kTestLeagueAccounts, text));
    ++expected[{i % test::kTestLeagueAccounts, text}];
  }
  run_maintain(league, 2);
  bool cut = false;
  for (int attempt = 0; attempt < 10 && !cut; ++attempt) cut = mailers.call_cut_mid_transfer(2, 3);
  ASSERT_TRUE(cut) << "no session was seen in the middle of the bundle";
  run_maintain(league, 3);  // nothing whole has arrived yet, or the whole bundle
  mailers.call_from(2);
  run_maintain(league, 3);
  EXPECT_EQ(received(league, 3), expected);
}

INSTANTIATE_TEST_SUITE_P(Topologies, MaintainBinkd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughTheHub" : "RealmToRealm"; });

}  // namespace
}  // namespace kes
