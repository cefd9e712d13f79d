// The program's start and end as the host and the caller meet them.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "shell/doorkit/text_case.h"
#include "shell/program.h"
#include "shell/sha256.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

// A piece of the main menu's journey-back choice; seeing it tells a test the menu is on screen and
// the caller can leave with j.
constexpr std::string_view kMainMenu = "ourney back";

// Turns each newline into a carriage return plus newline, the way terminal output arrives, so text
// built in the test can be compared with raw_output byte for byte: "a\nb" becomes "a\r\nb". A
// carriage return already in the text is not looked at, so "\r\n" would come out as "\r\r\n".
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The node number and the host directory are the two arguments of a caller's visit. The realm root
// is the working directory, so relative program files resolve inside the fixture.
LaunchOptions visit_options(const RealmFixture& realm, const std::string& node = "1") {
  LaunchOptions options;
  options.program = realm.binary();
  options.args = {node, realm.host_dir()};
  options.working_dir = realm.root();
  return options;
}

// Waits for the main menu, journeys back with j and checks the exit code. A failed ASSERT here
// ends only this helper; the failure is still recorded.
void journey_back_with(PtySession& door, int errorlevel) {
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), errorlevel);
}

void journey_back(PtySession& door) { journey_back_with(door, 0); }

// A league file of two realms: realm 1 at 1:2/1 and realm 2 at 1:2/2. The maintenance test below
// pairs it with ThisBBSAddress to make this BBS realm 1 or realm 2.
const char* const kRealmTwoLeague =
    "LinkWith 1:2/1\nLinkName First Realm\nLinkNumber 1\n"
    "LinkWith 1:2/2\nLinkName Second Realm\nLinkNumber 2\n";

// With no arguments at all the program prints only its usage text and ends with errorlevel 255.
TEST(SpineE2E, UsageTextAndErrorlevel255) {
  RealmFixture realm;
  LaunchOptions options;
  options.program = realm.binary();
  options.working_dir = realm.root();
  PtySession door(options);
  EXPECT_EQ(door.wait_exit(), 255);
  EXPECT_EQ(door.raw_output(), crlf(usage_text()));
}

TEST(SpineE2E, ConfigAndViewModesInAnyLetterCase) {
  struct Case {
    const char* argument;
    const char* shows;
  };
  // Both spellings of config reach the configuration screen. Both spellings of view take the same
  // path: the "View" case checks the banner that comes first, and the "view" case checks the
  // refusal line after it.
  for (const Case c : {Case{"config", "Quit Configuration"}, Case{"CONFIG", "Quit Configuration"},
                       Case{"View", "Kessavar: IBBS Gaming for VESK v3.00"},
                       Case{"view", "only the League Coordinator may view"}}) {
    RealmFixture realm;
    realm.write_config();
    LaunchOptions options;
    options.program = realm.binary();
    options.args = {c.argument};
    options.working_dir = realm.root();
    PtySession door(options);
    EXPECT_TRUE(door.wait_for(c.shows)) << c.argument;
    // A realm that is not the league's coordinator is turned away after a pause.
    if (equal_ignoring_case(c.argument, "view")) {
      EXPECT_TRUE(door.wait_for("Press any key to continue")) << c.argument;
      type_when_waiting(door, " ");
    } else {
      // After q the program asks whether to save; n leaves without writing, so the config cases
      // end with errorlevel 0.
      door.type("q");
      EXPECT_TRUE(door.wait_for("Save any changes")) << c.argument;
      door.type("n");
    }
    EXPECT_EQ(door.wait_exit(), 0) << c.argument;
    // Nothing of a caller's visit is written in these modes.
    EXPECT_FALSE(realm.host_file_exists("PLAYER.DAT")) << c.argument;
    EXPECT_FALSE(realm.program_file_exists("KESSAVAR.DAT")) << c.argument;
  }
}

// A node argument with no KESSAVAR.CFG gives the usage text, then the error line, and errorlevel
// 1.
TEST(SpineE2E, MissingConfigurationFile) {
  RealmFixture realm;
  PtySession door(visit_options(realm));
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_EQ(door.raw_output(),
            crlf(usage_text() +
                 "ERROR: The KESSAVAR.CFG file was not found, please run KESSAVAR CONFIG\n"));
}

// The realm is made ready for node 2, so the log and the presence file carry the node in their
// names. After a clean journey back the presence file ZOQ_IGMS.2 is gone.
TEST(SpineE2E, NodeTwoReadsItsFilesAndLogsToItsLog) {
  RealmFixture realm;
  realm.make_ready_realm("2");
  PtySession door(visit_options(realm, "2"));
  journey_back(door);
  EXPECT_TRUE(realm.program_file_exists("KESSA002.LOG"));
  EXPECT_FALSE(realm.program_file_exists("KESSA001.LOG"));
  EXPECT_FALSE(realm.program_file_exists("ZOQ_IGMS.2"));
}

TEST(SpineE2E, MissingInfoFile) {
  RealmFixture realm;
  realm.make_ready_realm("2");
  // Node 3 was never prepared, so INFO.3 is missing from the host directory; the raw bytes are
  // checked, bells included.
  PtySession door(visit_options(realm, "3"));
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_TRUE(door.wait_for_raw("ERROR:\a\a " + realm.host_dir() + "INFO.3 Does not exist!\r\n\r"));
}

TEST(SpineE2E, UnreadableNodeFile) {
  RealmFixture realm;
  realm.make_ready_realm("2");
  // Only NODE2.DAT is removed; the node's INFO file is still there, so the run gets as far as
  // opening the node file.
  realm.root_dir().remove("vesk/NODE2.DAT");
  PtySession door(visit_options(realm, "2"));
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_TRUE(door.wait_for_raw("ERROR OPENING " + realm.host_dir() + "NODE2.DAT\r\n\r\a"));
}

TEST(SpineE2E, NodeArgumentCannotNameFilesOutsideTheRealm) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_host_file("INFO.1", "0\n");
  // Each argument tries a parent path, a path through the node number, or an absolute path. Each
  // must be refused before any file is made or rewritten.
  for (const char* node : {"../escape", "1/../../x", "/tmp/x"}) {
    PtySession door(visit_options(realm, node));
    EXPECT_EQ(door.wait_exit(), 1) << node;
    EXPECT_TRUE(door.wait_for("must be a plain number")) << node;
  }
  EXPECT_FALSE(realm.root_dir().exists("ZOQ_IGMS.escape"));
  EXPECT_FALSE(realm.root_dir().exists("escape"));
  // INFO.1 was written as "0\n" beforehand and still reads that way, so no refused run rewrote it.
  EXPECT_EQ(realm.read_host_file("INFO.1"), "0\n");
}

TEST(SpineE2E, AccountOutsideThePlayerFileEndsTheVisitWithoutSaving) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  // Account 5 is written into INFO.1 and the fixture's player file does not reach it. The visit is
  // refused with errorlevel 1, the player file stays unchanged byte for byte, and no presence file
  // remains.
  realm.write_info("1", 5);
  const std::string players = realm.read_host_file("PLAYER.DAT");
  PtySession door(visit_options(realm));
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_TRUE(door.wait_for("5 is an Invalid Account Number!"));
  EXPECT_EQ(realm.read_host_file("PLAYER.DAT"), players);
  EXPECT_FALSE(realm.program_file_exists("ZOQ_IGMS.1"));
}

TEST(SpineE2E, InfoFileRewrittenAfterAVisit) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  PtySession door(visit_options(realm));
  journey_back(door);
  // INFO.1 is written back with CRLF line ends. Its fifth line, 60, is the caller's minutes left,
  // unchanged by a visit shorter than a minute.
  EXPECT_EQ(realm.read_host_file("INFO.1"),
            "0\r\n3\r\nRIP NO\r\nFAIRY NO\r\n60\r\nTester\r\nTest\r\nCaller\r\n0\r\n0\r\n0\r\n"
            "INTERNAL\r\nHost status\r\nCLEAN MODE OFF\r\n");
}

TEST(SpineE2E, InfoFileRewrittenAfterTheCallerHungUp) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  // Thirty minutes here, so the rewritten file shows 30 on its fifth line even though the caller
  // hung up instead of journeying back.
  realm.write_info("1", 0, false, 30);
  PtySession door(visit_options(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  EXPECT_EQ(realm.read_host_file("INFO.1"),
            "0\r\n1\r\nRIP NO\r\nFAIRY NO\r\n30\r\nTester\r\nTest\r\nCaller\r\n0\r\n0\r\n0\r\n"
            "INTERNAL\r\nHost status\r\nCLEAN MODE OFF\r\n");
  EXPECT_FALSE(realm.program_file_exists("ZOQ_IGMS.1"));
}

// BBSDir moves the host's files, but the node files come from the command line.
TEST(SpineE2E, BbsDirMovesTheHostFiles) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  HostWarrior rich;
  rich.gold = 777;
  // PLAYER.DAT now exists only under bbs/, holding a player with 777 gold. The y screen can show
  // 777 only if the program reads that copy.
  const std::vector<unsigned char> record = host_warrior_bytes(rich);
  realm.root_dir().write("bbs/PLAYER.DAT", std::string(record.begin(), record.end()));
  realm.root_dir().remove("vesk/PLAYER.DAT");
  realm.write_config("BBSDir " + realm.root_dir().file("bbs") + "\n");
  PtySession door(visit_options(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "y");
  ASSERT_TRUE(door.wait_for("777"));
  door.hang_up();
  ASSERT_TRUE(door.wait_exit_status());
  // INFO.1 is written under bbs/ at the end, and the host directory gets no new PLAYER.DAT.
  EXPECT_TRUE(realm.root_dir().exists("bbs/INFO.1"));
  EXPECT_FALSE(realm.host_file_exists("PLAYER.DAT"));
}

TEST(SpineE2E, InfoFileThatCannotBeWrittenBackEndsWithErrorlevel1) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  const std::string players = realm.read_host_file("PLAYER.DAT");
  realm.root_dir().write("bbs/PLAYER.DAT", players);
  // A directory named INFO.1 under the BBSDir cannot be opened as a file, so the write-back at the
  // end fails. The visit still reaches the menu and ends with errorlevel 1.
  realm.root_dir().make_dir("bbs/INFO.1");
  realm.write_config("BBSDir " + realm.root_dir().file("bbs/") + "\n");
  PtySession door(visit_options(realm));
  journey_back_with(door, 1);
  EXPECT_TRUE(door.wait_for_raw("ERROR OPENING " + realm.root_dir().file("bbs/") + "INFO.1"));
  EXPECT_NE(realm.read_program_file("KESSA001.LOG").find("Error opening the INFO.[NODE] file for update"),
            std::string::npos);
}

// The fifth line of INFO.<node>: the minutes the caller has left.
std::string minutes_line(const std::string& info) {
  // Skips four CRLF line ends to reach the fifth line, so "0\r\n3\r\nRIP NO\r\nFAIRY
  // NO\r\n60\r\n..." gives "60". With fewer than four line ends the result is empty; a fifth line
  // without a line end runs to the end of the text.
  std::size_t at = 0;
  for (int line = 1; line < 5; ++line) {
    at = info.find("\r\n", at);
    if (at == std::string::npos) return {};
    at += 2;
  }
  return info.substr(at, info.find("\r\n", at) - at);
}

// A caller who thinks for a minute at the menu has used that minute, whether
// he journeys back or hangs up afterwards.
TEST(SpineE2E, MinutesUsedWaitingAreNotGivenBackToTheHost) {
  // Two realms run side by side so that one 61-second wait serves both endings.
  RealmFixture leaving;
  RealmFixture hanging_up;
  for (const RealmFixture* realm : {&leaving, &hanging_up}) {
    realm->make_ready_realm("1");
    realm->write_config("POLLTIME 0\n");  // the menu waits in one read
  }
  PtySession leaves(visit_options(leaving));
  PtySession hangs_up(visit_options(hanging_up));
  ASSERT_TRUE(leaves.wait_for(kMainMenu));
  ASSERT_TRUE(hangs_up.wait_for(kMainMenu));
  // This is more than a minute, so each caller has spent one of his 60 minutes and 59 is written
  // back whichever way the visit ends.
  std::this_thread::sleep_for(std::chrono::seconds(61));
  leaves.type("j");
  hangs_up.hang_up();
  EXPECT_EQ(leaves.wait_exit(), 0);
  ASSERT_TRUE(hangs_up.wait_exit_status());
  EXPECT_EQ(minutes_line(leaving.read_host_file("INFO.1")), "59");
  EXPECT_EQ(minutes_line(hanging_up.read_host_file("INFO.1")), "59");
}

// Without its presence file the visit never began: the host's INFO.<node>
// stays as the host wrote it, and nobody hears of a caller leaving.
TEST(SpineE2E, PresenceFileThatCannotBeWrittenEndsAnUnstartedRun) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  // A directory in the place of the presence file makes its creation fail.
  realm.root_dir().make_dir("kessavar/ZOQ_IGMS.1");
  const std::string info = realm.read_host_file("INFO.1");
  const std::string players = realm.read_host_file("PLAYER.DAT");
  PtySession door(visit_options(realm));
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_TRUE(door.wait_for_raw("ERROR OPENING " + realm.program_dir() + "ZOQ_IGMS.1"));
  EXPECT_EQ(realm.read_host_file("INFO.1"), info);
  EXPECT_EQ(realm.read_host_file("PLAYER.DAT"), players);
}

// A plain-text caller's "any key" notice takes the key he typed ahead.
TEST(SpineE2E, PlainTextAnyKeyTakesAKeyTypedAhead) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_info("1", 0, false);
  PtySession door(visit_options(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_when_waiting(door, "c");
  ASSERT_TRUE(door.wait_for("to Return"));
  // Output before this mark already holds "to Return", so the waits below look only at what comes
  // after the keys.
  const std::size_t mark = door.raw_size();
  type_when_waiting(door, "ax");  // an empty slot, and the key for the notice about it
  ASSERT_TRUE(door.wait_for_after(mark, "There is nothing in that position"));
  ASSERT_TRUE(door.wait_for_after(mark, "to Return"));
  const std::size_t back = door.raw_size();
  type_when_waiting(door, "\r");
  ASSERT_TRUE(door.wait_for_after(back, kMainMenu));
  journey_back(door);
}

TEST(SpineE2E, TerminalAnsweringCtrlEGetsTheNoticeOnce) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  LaunchOptions options = visit_options(realm);
  // The terminal answers Ctrl-E with this string. The program then shows its notice, waits for a
  // key, and goes on to "Test Completed".
  options.enq_answerback = "ANSWERBACK";
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("Press any key to continue..."));
  door.type(" ");
  ASSERT_TRUE(door.wait_for("Test Completed"));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  const std::string raw = door.raw_output();
  const std::string notice = "*** ATTENTION ***";
  ASSERT_NE(raw.find(notice), std::string::npos);
  // Searching again from just past the first notice finds nothing, so the notice appears exactly
  // once.
  EXPECT_EQ(raw.find(notice, raw.find(notice) + 1), std::string::npos);
  EXPECT_NE(raw.find("Test Completed"), std::string::npos);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(SpineE2E, QuietTerminalGetsNoNotice) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  PtySession door(visit_options(realm));
  ASSERT_TRUE(door.wait_for(kMainMenu));
  EXPECT_NE(door.raw_output().find("Test Completed"), std::string::npos);
  EXPECT_EQ(door.raw_output().find("ATTENTION"), std::string::npos);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

// Writes a shell script that appends its first argument to MAINTAIN.RAN beside itself and exits
// with exit_code. Mode 0755 makes it executable.
void write_maintain_script(const RealmFixture& realm, const std::string& name, int exit_code) {
  realm.write_program_file(name, "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/MAINTAIN.RAN\"\nexit " +
                                     std::to_string(exit_code) + "\n");
  ::chmod((realm.program_dir() + name).c_str(), 0755);
}

TEST(SpineE2E, MaintenanceRunsOnlyOnANewDay) {
  struct Case {
    bool today;
    int exit_code;
    bool ran;
    bool error;
  };
  for (const Case c : {Case{true, 0, false, false}, Case{false, 0, true, false},
                       Case{false, 3, true, true}}) {
    RealmFixture realm;
    realm.make_ready_realm("1");
    // An old MAINDATE.DAT makes this run the first of a new day; the today case keeps the
    // fixture's own state.
    if (!c.today) realm.write_program_file("MAINDATE.DAT", "01/01/99\n");
    write_maintain_script(realm, "MAINTAIN.EXE", c.exit_code);
    PtySession door(visit_options(realm));
    journey_back(door);
    EXPECT_EQ(realm.program_file_exists("MAINTAIN.RAN"), c.ran);
    if (c.ran) {
      // The script was started with the single argument MAINTAIN.
      EXPECT_EQ(realm.read_program_file("MAINTAIN.RAN"), "MAINTAIN\n");
    }
    // Only a non-zero exit of the script brings the spawning error. Even then the visit reaches
    // the menu and ends with errorlevel 0.
    EXPECT_EQ(door.raw_output().find("ERROR: Spawning " + realm.program_dir() +
                                     "MAINTAIN.EXE MAINTAIN") != std::string::npos,
              c.error);
  }
}

TEST(SpineE2E, ArrivingMaintenanceProgramIsInstalledWhenVouchedFor) {
  struct Case {
    const char* name;
    int realm;
    bool in_use;
    bool vouched;
    bool installed;
  };
  // Only realm 2 with a matching checksum installs. Being realm 1, an INUSE.DAT file, or a missing
  // MaintainSHA256 each leaves the old program and the arriving file in place.
  const Case cases[] = {
      {"realm 2, vouched", 2, false, true, true},
      {"realm 1", 1, false, true, false},
      {"maintenance in progress", 2, true, true, false},
      {"no checksum", 2, false, false, false},
  };
  for (const Case& c : cases) {
    RealmFixture realm;
    realm.make_ready_realm("1");
    realm.write_program_file("INTERBBS.CFG", kRealmTwoLeague);
    write_maintain_script(realm, "MAINTAIN.EXE", 0);
    ::chmod((realm.program_dir() + "MAINTAIN.EXE").c_str(), 0555);
    const std::string update = "#!/bin/sh\n# new maintenance\nexit 0\n";
    realm.root_dir().write("kessavar/IN/MAINTAIN.EXE", update);
    std::string config = "ThisBBSAddress 1:2/" + std::to_string(c.realm) + "\n";
    // The checksum is taken over the exact bytes of the arriving file.
    if (c.vouched) config += "MaintainSHA256 " + sha256_hex(update) + "\n";
    realm.write_config(config);
    if (c.in_use) realm.write_program_file("INUSE.DAT", "");
    PtySession door(visit_options(realm));
    journey_back(door);
    EXPECT_EQ(realm.read_program_file("MAINTAIN.EXE") == update, c.installed) << c.name;
    EXPECT_EQ(realm.program_file_exists("IN/MAINTAIN.EXE"), !c.installed) << c.name;
    EXPECT_EQ(door.raw_output().find("Updating MAINTAIN.EXE file") != std::string::npos,
              c.installed)
        << c.name;
    struct stat st {};
    ASSERT_EQ(::stat((realm.program_dir() + "MAINTAIN.EXE").c_str(), &st), 0);
    // In every case the program file ends up with no write bits, whether it was replaced or left.
    EXPECT_EQ(st.st_mode & 0222, 0u) << c.name;
  }
}

}  // namespace
}  // namespace kes::test
