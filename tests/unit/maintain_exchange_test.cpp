// The maintenance program on directories only: realms of a test league
// exchange bundles through a mailer played by hand (files moved from one
// realm's outbound to another's inbound), in both topologies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "maintain/bundle.h"
#include "maintain/files.h"
#include "maintain/maintenance.h"
#include "maintain/state.h"
#include "store/bytes.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_league.h"

namespace kes {
namespace {

namespace fs = std::filesystem;
using maintain::RunClock;
using maintain::RunSummary;
using test::TestLeague;

constexpr const char* kToday = "06/01/26";
constexpr const char* kTomorrow = "06/02/26";

RunSummary run(const TestLeague& league, int realm, const std::string& today = kToday) {
  RunClock clock;
  clock.today = today;
  clock.now = 1780000000;
  clock.lock_wait_ms = 300;
  return maintain::run_maintenance(league.program_dir(realm), clock);
}

// The texts of the records of a local message file, in order.
std::vector<std::string> message_texts(const std::string& bytes) {
  std::vector<std::string> texts;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    LeagueMessage message;
    const RecordRead read = decode_local_record(rest, message);
    if (read.status != RecordStatus::Complete) {
      texts.push_back("<broken>");
      break;
    }
    texts.push_back(message.text);
    rest.remove_prefix(read.size);
  }
  return texts;
}

std::int16_t day_of(const TestLeague& league, int realm) {
  const std::string bytes = league.read(realm, "CURRENT.DAY");
  return bytes.size() == 2 ? read_i16le(reinterpret_cast<const Byte*>(bytes.data())) : 0;
}

PlayerRecord description_record(const TestLeague& league, int realm, int of_realm, int account) {
  const std::string bytes = league.read(realm, "DESCDATA." + std::to_string(of_realm));
  PlayerRecord record;
  if (bytes.size() >= (account + 1) * kDescriptionRecordSize) {
    decode_record(kDescriptionLayout,
                  std::span<const Byte>(reinterpret_cast<const Byte*>(bytes.data()) + account * kDescriptionRecordSize,
                                        kDescriptionRecordSize),
                  record);
  }
  return record;
}

// One day of the league: every realm runs, the mailer carries, the hub
// passes on what it holds for others, and every realm runs again.
void exchange(const TestLeague& league, bool wagon_wheel, const std::string& today = kToday) {
  for (int realm = 1; realm <= 3; ++realm) run(league, realm, today);
  for (int from = 1; from <= 3; ++from) {
    for (int to = 1; to <= 3; ++to) {
      if (from != to) league.carry(from, to);
    }
  }
  if (wagon_wheel) {
    run(league, 1, today);
    league.carry(1, 2);
    league.carry(1, 3);
  }
  for (int realm = 1; realm <= 3; ++realm) run(league, realm, today);
}

class MaintainExchange : public ::testing::TestWithParam<bool> {};

TEST_P(MaintainExchange, RecordsFilesAndTheDayReachEveryRealmOnce) {
  const bool wagon_wheel = GetParam();
  TestLeague league(wagon_wheel);
  // Realm 2: a fight against warrior 1 of realm 3, a letter to every realm
  // and a new description for warrior 0.
  LeagueMessage fight = test::league_message(2, 3, 3, 1, "WON");
  fight.action = kActionOrdinary;
  fight.hit_points_delta = -7;
  league.post(2, fight);
  league.post(2, test::league_message(2, 0, kEveryone, kEveryone, "Hello, league"));
  league.post(2, test::league_message(2, 0, kEveryone, kNoWarrior,
                                      "~|DESCRUPDATE~|A tall stranger ~|in grey ~| ~| ~| ~| ~|falls silent ~|strikes twice ~|"));
  // Realm 3 gains a warrior; realm 1 changes the league file.
  const std::string realm3 = league.read(3, "BBSDATA.3");
  league.write(3, "BBSDATA.3", realm3 + realm3.substr(0, kRealmRecordSize));
  league.write_league_file(1, "; changed by the coordinator\n");

  exchange(league, wagon_wheel);

  EXPECT_EQ(message_texts(league.read(3, "1.MSG")), (std::vector<std::string>{"WON", "Hello, league"}));
  for (int account = 0; account < test::kTestLeagueAccounts; ++account) {
    for (int realm : {1, 3}) {
      const std::vector<std::string> texts = message_texts(league.read(realm, std::to_string(account) + ".MSG"));
      EXPECT_EQ(std::count(texts.begin(), texts.end(), "Hello, league"), 1) << realm << " " << account;
    }
  }
  EXPECT_FALSE(fs::exists(league.program_file(2, "0.MSG")));  // realm 2's own go through the door
  const PlayerRecord described = description_record(league, 3, 2, 0);
  EXPECT_STREQ(described.description[0].data(), "A tall stranger");
  EXPECT_STREQ(described.death_line.data(), "falls silent");
  EXPECT_STREQ(described.kill_line.data(), "strikes twice");
  EXPECT_STREQ(description_record(league, 1, 2, 0).description[1].data(), "in grey");
  EXPECT_EQ(league.read(2, "BBSDATA.3"), league.read(3, "BBSDATA.3"));
  EXPECT_EQ(league.read(2, "BBSDATA.3").size(), 5 * kRealmRecordSize);
  EXPECT_EQ(league.read(2, "INTERBBS.CFG"), league.read(1, "INTERBBS.CFG"));
  EXPECT_EQ(league.read(3, "INTERBBS.CFG"), league.read(1, "INTERBBS.CFG"));
  EXPECT_FALSE(fs::exists(league.program_file(2, "OUT/KESVAMSG.DAT")));
  EXPECT_FALSE(fs::exists(league.program_file(2, "OUT/KESVAMSG.TMP")));
  // Realm 1 counted one day; the others took it.
  for (int realm = 1; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), 1) << realm;
  for (int realm = 1; realm <= 3; ++realm) EXPECT_TRUE(fs::is_empty(league.inbound(realm))) << realm;

  // The same day again changes nothing; the next day moves it once more.
  exchange(league, wagon_wheel);
  EXPECT_EQ(message_texts(league.read(3, "1.MSG")).size(), 2u);
  for (int realm = 1; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), 1) << realm;
  exchange(league, wagon_wheel, kTomorrow);
  for (int realm = 1; realm <= 3; ++realm) EXPECT_EQ(day_of(league, realm), 2) << realm;
  EXPECT_EQ(message_texts(league.read(3, "1.MSG")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Topologies, MaintainExchange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughTheHub" : "RealmToRealm"; });

TEST(MaintainDay, OnlyTheCoordinatorCountsAndNoRealmGoesBack) {
  TestLeague league;
  league.write(1, "CURRENT.DAY", std::string("\x0c\x00", 2));
  league.write(2, "CURRENT.DAY", std::string("\x32\x00", 2));  // 50, ahead of the league
  run(league, 1);
  run(league, 1);
  EXPECT_EQ(day_of(league, 1), 13);
  league.carry(1, 2);
  league.carry(1, 3);
  run(league, 2);
  run(league, 3);
  EXPECT_EQ(day_of(league, 2), 50);
  EXPECT_EQ(day_of(league, 3), 13);
  run(league, 1, kTomorrow);
  EXPECT_EQ(day_of(league, 1), 14);
  // A node of the door that loaded the old day writes it back; the next
  // run restores the count.
  league.write(1, "CURRENT.DAY", std::string("\x0c\x00", 2));
  run(league, 1, kTomorrow);
  EXPECT_EQ(day_of(league, 1), 14);
}

TEST(MaintainDay, ALocalGameCountsItsOwnDayAndTheDateIsWrittenEvenWithoutAMailer) {
  TestLeague league;
  fs::remove(league.program_file(2, "INTERBBS.CFG"));
  league.write(2, "KESSAVAR.CFG", "ThisBBSAddress 1:100/2\n");
  league.post(2, test::league_message(2, 0, 3, 1, "kept"));
  run(league, 2);
  run(league, 2);
  EXPECT_EQ(day_of(league, 2), 1);
  EXPECT_EQ(league.read(2, "MAINDATE.DAT"), std::string(kToday) + "\n");
  // Nothing to carry it: the record waits where the door put it.
  EXPECT_TRUE(fs::exists(league.program_file(2, "OUT/KESVAMSG.DAT")));
}

TEST(MaintainRunLock, ASecondRunWaitsAndAStaleFileIsNoLock) {
  TestLeague league;
  const std::string inuse = league.program_file(2, "INUSE.DAT");
  const int held = ::open(inuse.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const RunSummary refused = run(league, 2);
  EXPECT_FALSE(refused.ran);
  EXPECT_EQ(league.read(2, "MAINDATE.DAT"), std::string(kToday) + "\n");
  EXPECT_FALSE(fs::exists(league.program_file(2, "MAINT/STATE.DAT")));
  ::close(held);  // the file stays, as after a killed run
  EXPECT_TRUE(run(league, 2).ran);
  EXPECT_FALSE(fs::exists(inuse));
}

TEST(MaintainReceive, EraseOnReceiveDecidesWhetherABundleIsKept) {
  for (const bool erase : {false, true}) {
    TestLeague league(false, erase ? "EraseOnReceive Yes\n" : "");
    league.post(2, test::league_message(2, 0, 3, 0, "hi"));
    run(league, 2);
    ASSERT_EQ(league.carry(2, 3), 1);
    run(league, 3);
    EXPECT_EQ(message_texts(league.read(3, "0.MSG")), std::vector<std::string>{"hi"});
    const bool kept = fs::exists(league.program_file(3, "MAINT/RECEIVED")) &&
                      !fs::is_empty(league.program_file(3, "MAINT/RECEIVED"));
    EXPECT_EQ(kept, !erase);
    EXPECT_TRUE(fs::is_empty(league.inbound(3)));
  }
}

// What one bundle changed is added to the end of the state file; read
// back, the added lines stand over what the file held, and a line cut short
// by a killed addition says nothing.
TEST(MaintainState, AddedLinesStandOverEarlierOnesAndACutLineIsNothing) {
  maintain::MaintainState state;
  state.next_sequence[3] = 9;
  state.received[2].add(1);
  state.received[2].add(4);
  state.last_in[2] = 100;
  state.day_date = "06/01/26";
  state.league_day = 5;
  std::string text = maintain::state_text(state);
  state.received[2].add(2);
  state.received[2].add(3);  // 1-4 now: nothing beyond
  state.last_in[2] = 200;
  state.league_day = 6;
  text += maintain::applied_lines(state, 2);
  state.received[5].add(1);
  text += maintain::applied_lines(state, 5);
  const maintain::MaintainState read = maintain::parse_state(text + "recv 2 0");
  EXPECT_EQ(read.received.at(2).through, 4u);
  EXPECT_TRUE(read.received.at(2).beyond.empty());
  EXPECT_FALSE(read.received.at(2).has(5));
  EXPECT_TRUE(read.received.at(5).has(1));
  EXPECT_EQ(read.last_in.at(2), 200);
  EXPECT_EQ(read.league_day, 6);
  EXPECT_EQ(read.next_sequence.at(3), 9u);
  EXPECT_EQ(maintain::state_text(read), maintain::state_text(state));
}

// A state file that may not end in whole lines is written whole before a
// bundle's lines are added to it; while it cannot be, no bundle is applied,
// and none is applied twice afterwards.
TEST(MaintainReceive, AStateFileEndingInHalfALineIsWrittenWholeFirst) {
  TestLeague league;
  league.post(2, test::league_message(2, 0, 3, 0, "first"));
  run(league, 2);
  ASSERT_EQ(league.carry(2, 3), 1);
  run(league, 3);
  league.post(2, test::league_message(2, 0, 3, 0, "second"));
  run(league, 2);
  ASSERT_EQ(league.carry(2, 3), 1);
  const std::string whole = league.read(3, "MAINT/STATE.DAT");
  ASSERT_NE(whole.find("recv 2 1\n"), std::string::npos);
  league.write(3, "MAINT/STATE.DAT", whole + "recv 2 0");
  // Nothing can write the file whole while a directory stands in the way.
  fs::create_directory(league.program_file(3, "MAINT/STATE.DAT.new"));
  const RunSummary blocked = run(league, 3);
  EXPECT_FALSE(blocked.notes.empty());
  EXPECT_FALSE(fs::is_empty(league.inbound(3)));
  fs::remove(league.program_file(3, "MAINT/STATE.DAT.new"));
  run(league, 3);
  run(league, 3);
  EXPECT_EQ(message_texts(league.read(3, "0.MSG")), (std::vector<std::string>{"first", "second"}));
  const std::string state = league.read(3, "MAINT/STATE.DAT");
  EXPECT_NE(state.find("recv 2 2\n"), std::string::npos);
  EXPECT_EQ(state.find("recv 2 0"), std::string::npos) << state;
}

// A bundle that cannot be applied whole (here its realm file cannot be
// replaced) keeps its journal; the bundles after it wait for the next run,
// which finishes it first, so that nothing is lost or doubled.
TEST(MaintainReceive, ABundleLeftHalfAppliedHoldsBackTheRest) {
  TestLeague league;
  league.post(2, test::league_message(2, 0, 3, 0, "from realm 2"));
  league.post(1, test::league_message(1, 0, 3, 0, "from realm 1"));
  run(league, 2);
  run(league, 1);
  ASSERT_EQ(league.carry(2, 3), 1);
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const auto& entry : fs::directory_iterator(league.inbound(3))) fs::last_write_time(entry.path(), earlier);
  ASSERT_EQ(league.carry(1, 3), 1);
  // Neither a spare nor a new file can take realm 2's warriors.
  fs::create_directories(league.program_file(3, "MAINT/SPARE/BBSDATA.2"));
  fs::create_directories(league.program_file(3, "BBSDATA.2.new"));

  run(league, 3);
  EXPECT_EQ(message_texts(league.read(3, "0.MSG")), std::vector<std::string>{"from realm 2"});
  fs::remove(league.program_file(3, "MAINT/SPARE/BBSDATA.2"));
  fs::remove(league.program_file(3, "BBSDATA.2.new"));
  run(league, 3);
  run(league, 3);
  EXPECT_EQ(message_texts(league.read(3, "0.MSG")), (std::vector<std::string>{"from realm 2", "from realm 1"}));
  EXPECT_TRUE(fs::is_empty(league.inbound(3)));
}

// A realm file replaced through its spare: the new contents whole, a reader
// that opened the old file still reading it whole, its permissions kept, and
// from the second replacement on no new file made: the two swap places.
TEST(MaintainFiles, ReplacingThroughASpareKeepsReadersWholeAndMakesNoNewFile) {
  test::TempDir dir;
  dir.make_dir("MAINT/SPARE");
  const std::string path = dir.file("BBSDATA.4");
  const std::string spare_dir = dir.file("MAINT/SPARE/");
  auto inode = [](const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  auto read_fd = [](int fd) {
    std::string bytes(64, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  };

  ASSERT_TRUE(maintain::replace_through_spare(path, spare_dir, "first day"));
  EXPECT_EQ(dir.read("BBSDATA.4"), "first day");
  const int reader = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(maintain::replace_through_spare(path, spare_dir, "second day, longer"));
  EXPECT_EQ(dir.read("BBSDATA.4"), "second day, longer");
  EXPECT_EQ(read_fd(reader), "first day");
  ::close(reader);

  const std::set<ino_t> pair = {inode(path), inode(spare_dir + "BBSDATA.4")};
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(maintain::replace_through_spare(path, spare_dir, "third"));
  EXPECT_EQ(dir.read("BBSDATA.4"), "third");
  EXPECT_EQ((std::set<ino_t>{inode(path), inode(spare_dir + "BBSDATA.4")}), pair);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(MaintainSend, FlavourAndEraseOnSendShapeTheFlowFile) {
  struct Case {
    std::string config;
    std::string extension;
    bool erase;
  };
  for (const Case& c : std::vector<Case>{{"", ".flo", true},
                                         {"CRASH Yes\n", ".clo", true},
                                         {"Hold Yes\n", ".hlo", true},
                                         {"EraseOnSend No\n", ".flo", false}}) {
    TestLeague league(false, c.config);
    league.post(2, test::league_message(2, 0, 3, 0, "hi"));
    run(league, 2);
    const std::string flow = test::read_file(league.outbound(2) + "/00640003" + c.extension);
    ASSERT_FALSE(flow.empty()) << c.config;
    EXPECT_EQ(flow[0] == '^', c.erase) << c.config;
    EXPECT_NE(flow.find(league.program_file(2, "MAINT/SEND/kv")), std::string::npos) << flow;
    EXPECT_FALSE(fs::exists(league.outbound(2) + "/00640003.bsy"));
  }
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(MaintainReport, TheSummaryCountsEachRealmAndStatusShowsWhatWaits) {
  TestLeague league;
  league.post(2, test::league_message(2, 0, 3, 0, "one"));
  league.post(2, test::league_message(2, 0, 3, 1, "two"));
  const RunSummary sent = run(league, 2);
  const std::string summary = maintain::summary_text(sent);
  EXPECT_NE(summary.find("realm 2: game day 0\n"), std::string::npos) << summary;
  // Realm 3 gets the two records and the warriors; realm 1 the warriors.
  EXPECT_NE(summary.find("  realm 3: in 0 bundle(s), 0 record(s); out 1 bundle(s), 2 record(s)\n"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  realm 1: in 0 bundle(s), 0 record(s); out 1 bundle(s), 0 record(s)\n"), std::string::npos)
      << summary;
  EXPECT_NE(league.read(2, "MAINTAIN.LOG").find(summary), std::string::npos);

  RunClock clock;
  std::string status = maintain::status_text(league.program_dir(2), clock);
  EXPECT_NE(status.find("Realm 2 of league KESTEST (realm to realm)"), std::string::npos) << status;
  EXPECT_NE(status.find("realm 3 Realm 3 (1:100/3): last in never, last out "), std::string::npos) << status;
  EXPECT_NE(status.find("; 1 bundle(s) waiting in the outbound"), std::string::npos) << status;

  league.carry(2, 3);
  const RunSummary got = run(league, 3);
  EXPECT_NE(maintain::summary_text(got).find("  realm 2: in 1 bundle(s), 2 record(s); out 1 bundle(s), 0 record(s)\n"),
            std::string::npos);
  status = maintain::status_text(league.program_dir(2), clock);
  EXPECT_NE(status.find("; 0 bundle(s) waiting in the outbound"), std::string::npos) << status;
  EXPECT_EQ(maintain::status_text(league.program_dir(3), clock).find("realm 2 Realm 2 (1:100/2): last in never"),
            std::string::npos);
}

}  // namespace
}  // namespace kes
