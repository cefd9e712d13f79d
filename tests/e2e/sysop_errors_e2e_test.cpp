// The sysop's mistakes in setting up a realm, met through the real program:
// each stops before a caller plays and says what is wrong and how to mend it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

LaunchOptions visit_options(const RealmFixture& realm, const std::string& host_dir) {
  LaunchOptions options;
  options.program = realm.binary();
  options.args = {"1", host_dir};
  options.working_dir = realm.root();
  return options;
}

TEST(SysopErrorsE2E, HostDirectoryThatIsNotOne) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  realm.write_host_file("PLAYER.TXT", "a file, not a directory\n");
  for (const std::string& wrong : {realm.root() + "vesk-missing/", realm.host_dir() + "PLAYER.TXT"}) {
    PtySession door(visit_options(realm, wrong));
    EXPECT_EQ(door.wait_exit(), 1) << wrong;
    EXPECT_TRUE(door.wait_for("ERROR: " + wrong + " is not a directory.")) << wrong;
    EXPECT_TRUE(door.wait_for("3RDPARTY.DAT")) << door.dump();
    EXPECT_FALSE(realm.program_file_exists("KESSA001.LOG")) << wrong;
  }
}

// Run as root the program could write anyway: the check then runs the
// program as the unprivileged user nobody, as a BBS runs its doors.
TEST(SysopErrorsE2E, ProgramDirectoryWithoutWritePermission) {
  RealmFixture realm;
  realm.make_ready_realm("1");
  LaunchOptions visit = visit_options(realm, realm.host_dir());
  LaunchOptions config = visit;
  config.args = {"CONFIG"};
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    ASSERT_EQ(::chmod(realm.root().c_str(), 0755), 0);
    for (LaunchOptions* options : {&visit, &config}) {
      options->args.insert(options->args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", realm.binary()});
      options->program = "/usr/bin/setpriv";
    }
  }
  ASSERT_EQ(::chmod(realm.program_dir().c_str(), 0555), 0);
  for (const LaunchOptions& options : {visit, config}) {
    PtySession door(options);
    EXPECT_EQ(door.wait_exit(), 1) << options.args.back();
    EXPECT_TRUE(door.wait_for("ERROR: The program directory " + realm.program_dir() + " is not writable"))
        << door.dump();
    EXPECT_TRUE(door.wait_for("give the user the BBS runs doors as write permission")) << door.dump();
  }
  ASSERT_EQ(::chmod(realm.program_dir().c_str(), 0755), 0);
  EXPECT_FALSE(realm.program_file_exists("KESSA001.LOG"));
}

// Exactly this BBS's address twice stops the visit; an address that only
// contains it (1:2/20 for 1:2/2) is another BBS.
TEST(SysopErrorsE2E, LeagueFileNamingThisBbsTwice) {
  struct Case {
    const char* league;
    bool refused;
  };
  const Case cases[] = {
      {"LinkWith 1:2/1\nLinkName First\nLinkNumber 1\nLinkWith 1:2/2\nLinkName Second\nLinkNumber 2\n"
       "LinkWith 1:2/2\nLinkName Again\nLinkNumber 5\n",
       true},
      {"LinkWith 1:2/1\nLinkName First\nLinkNumber 1\nLinkWith 1:2/2\nLinkName Second\nLinkNumber 2\n"
       "LinkWith 1:2/20\nLinkName Twenty\nLinkNumber 3\n",
       false},
  };
  for (const Case& c : cases) {
    RealmFixture realm;
    realm.make_ready_realm("1");
    realm.write_config("ThisBBSAddress 1:2/2\n");
    realm.write_program_file("INTERBBS.CFG", c.league);
    PtySession door(visit_options(realm, realm.host_dir()));
    if (c.refused) {
      EXPECT_TRUE(door.wait_for_raw("ERROR: INTERBBS.CFG names this BBS (1:2/2) in 2 LinkWith lines: realms 2, 5."))
          << door.dump();
      EXPECT_TRUE(door.wait_for_raw("Ask the league coordinator for an INTERBBS.CFG with one LinkWith line"));
      EXPECT_EQ(door.wait_exit(), 1);
      EXPECT_NE(realm.read_program_file("KESSA001.LOG").find("names this BBS (1:2/2) in 2 LinkWith lines"),
                std::string::npos);
    } else {
      ASSERT_TRUE(door.wait_for("ourney back")) << door.dump();
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
    }
  }
}

}  // namespace
}  // namespace kes::test
