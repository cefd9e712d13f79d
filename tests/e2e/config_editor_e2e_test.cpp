// The sysop's configuration editor (kessavar CONFIG) through the terminal:
// the values it writes, reads back, keeps, and the host's add-on list.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"

namespace kes::test {
namespace {

// The main menu's last entry; once it shows after a key, the Editor treats the menu as fully
// redrawn and ready for the next key.
constexpr std::string_view kMenuEnd = "Quit Configuration";
constexpr std::string_view kSaveQuestion = "Save any changes";

// The exact bytes CONFIG writes when the program directory has no KESSAVAR.CFG; the comparison is
// byte for byte, so the order of the keys matters.
constexpr std::string_view kDefaultFile =
    "SysopName No Name\n"
    "SystemName No Board\n"
    "BBSDir \n"
    "Total_Nodes 2\n"
    "League 00\n"
    "BBSNumber 0\n"
    "ThisBBSAddress 1:1/0\n"
    "NetMailDir \n"
    ";DisableLogging\n"
    "Crash No\n"
    "Hold No\n"
    "EraseOnSend Yes\n"
    "EraseOnReceive Yes\n"
    "IgnoreZonePoint Yes\n"
    "InboundDir \n"
    "NetworkNews Yes\n"
    "MajorBBS No\n"
    "PollTime 50\n"
    "Multitasker NONE\n";

// Drives one CONFIG run in a pseudo-terminal; the constructor waits for the menu, so every method
// starts with the menu on screen.
class Editor {
 public:
  explicit Editor(const RealmFixture& realm) : door_(options(realm)) {
    EXPECT_TRUE(door_.wait_for(kMenuEnd));
  }

  // Types `keys` and waits until the menu named by `until` is drawn again.
  void keys(std::string_view keys, std::string_view until = kMenuEnd) {
    // The mark is taken before typing so that a copy of `until` already on screen cannot end the
    // wait at once.
    const std::size_t mark = door_.raw_size();
    door_.type(keys);
    // An ASSERT in this void helper returns only from the helper, so the calling test goes on
    // after a failed wait.
    ASSERT_TRUE(door_.wait_for_after(mark, until)) << keys;
  }
  // A text answer: the key, the prompt, the answer and Enter.
  void answer(char key, std::string_view prompt, std::string_view text) {
    // The first wait ends at the prompt; the second, with Enter appended, ends when the menu is
    // drawn again.
    keys(std::string(1, key), prompt);
    keys(std::string(text) + "\r");
  }
  // The save answer is typed without a wait, since the program then ends; an exit status of 0 is
  // expected.
  void quit(char save_answer) {
    keys("q", kSaveQuestion);
    door_.type(std::string(1, save_answer));
    EXPECT_EQ(door_.wait_exit(), 0);
  }
  PtySession& door() { return door_; }

 private:
  // CONFIG runs from the realm's root, not from its program directory.
  static LaunchOptions options(const RealmFixture& realm) {
    LaunchOptions options;
    options.program = realm.binary();
    options.args = {"CONFIG"};
    options.working_dir = realm.root();
    return options;
  }
  PtySession door_;
};

// A menu entry as the screen shows it: the label in 30 places, then the value.
std::string entry(std::string label, std::string_view value) {
  // resize pads a short label and cuts a long one; for example, "SysOp Name: " has 12 characters
  // and gets 18 spaces before its value.
  label.resize(30, ' ');
  return label + std::string(value);
}

// Returns 0 when stat fails; a file replaced by a new one gets a new inode, which the
// save-question test uses to detect any rewrite.
ino_t inode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The sysop's first run in a fresh program directory: CONFIG writes a file a
// visit starts with.
TEST(ConfigEditorE2E, FreshRealmGetsAWorkingConfiguration) {
  // A warrior, an INFO.1, a node file and today's date let the visit below reach the main menu.
  RealmFixture realm;
  realm.write_players({HostWarrior{}});
  realm.write_info("1", 0);
  realm.write_node_file("1");
  realm.write_maindate_today();
  ASSERT_FALSE(realm.program_file_exists("KESSAVAR.CFG"));
  {
    Editor editor(realm);
    EXPECT_TRUE(editor.door().shows(entry("SysOp Name: ", "No Name")));
    editor.quit('y');
  }
  EXPECT_EQ(realm.read_program_file("KESSAVAR.CFG"), kDefaultFile);

  // A visit that reaches the main menu and leaves with status 0 shows that the default file can be
  // used.
  const LaunchOptions visit = realm.visit();
  PtySession door(visit);
  ASSERT_TRUE(door.wait_for("ourney back"));
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

// Every key of both menus, the file it writes, and the same values read
// back; settings the editor does not know survive.
TEST(ConfigEditorE2E, EveryKeyWrittenAndReadBack) {
  RealmFixture realm;
  // The comment line and the unknown keys must come back after the known keys, in their own order,
  // while the known keys are rewritten in the fixed order.
  realm.write_program_file("KESSAVAR.CFG",
                           "; my realm\nSysopName Old Name\nMaintainSHA256 0123abcd\nTraderBuy 5\n"
                           "Multitasker none\nDisableLogging\n");
  const std::string host = realm.root() + "vesk";
  {
    Editor editor(realm);
    EXPECT_TRUE(editor.door().shows("Old Name"));
    EXPECT_TRUE(editor.door().shows(entry("Use Logging: ", "No")));
    editor.answer('a', "Enter the SysOp Name:", "Ann Sysop");
    editor.answer('b', "Enter the BBS Name:", "Harbour BBS");
    // Typed without a trailing slash; the expected file shows that the editor adds one, while the
    // inbound directory typed with a slash keeps a single slash.
    editor.answer('d', "Enter your VESK Directory:", host);
    editor.keys("e");
    editor.answer('f', "Total Number of Nodes:", "6");
    editor.answer('g', "League ID Tag:", "77");
    editor.answer('j', "Inter-BBS address", "1:234/56");
    editor.answer('k', "netmail", "/var/spool/out");
    editor.answer('l', "inbound file directory", "/var/spool/in/");
    // Keys a to e of this submenu flip the five Yes/No settings from Crash to IgnoreZonePoint, as
    // the expected file shows.
    editor.keys("m", "Press the key corresponding");
    for (const char key : std::string("abcde"))
      editor.keys(std::string(1, key), "Press the key corresponding");
    editor.keys("q");
    editor.keys("n");
    editor.keys("o");
    editor.answer('p', "Enter poll time", "120");
    editor.keys("r");
    editor.keys("r");
    editor.keys("h");
    EXPECT_TRUE(editor.door().shows("or N)one: W"));
    editor.quit('y');
  }
  const std::string written = realm.read_program_file("KESSAVAR.CFG");
  EXPECT_EQ(written,
            "SysopName Ann Sysop\n"
            "SystemName Harbour BBS\n"
            "BBSDir " + host + "/\n"
            "Total_Nodes 6\n"
            "League 77\n"
            "BBSNumber 0\n"
            "ThisBBSAddress 1:234/56\n"
            "NetMailDir /var/spool/out/\n"
            ";DisableLogging\n"
            "Crash Yes\n"
            "Hold Yes\n"
            "EraseOnSend No\n"
            "EraseOnReceive No\n"
            "IgnoreZonePoint No\n"
            "InboundDir /var/spool/in/\n"
            "NetworkNews No\n"
            "MajorBBS Yes\n"
            "PollTime 120\n"
            "Multitasker WIN\n"
            "; my realm\n"
            "MaintainSHA256 0123abcd\n"
            "TraderBuy 5\n");
  {
    Editor editor(realm);
    EXPECT_TRUE(editor.door().shows("Ann Sysop"));
    EXPECT_TRUE(editor.door().shows("or N)one: W"));
    // Enter at the save question; the file must still hold exactly the bytes written above.
    editor.quit('\r');
  }
  EXPECT_EQ(realm.read_program_file("KESSAVAR.CFG"), written);
}

TEST(ConfigEditorE2E, NoAtTheSaveQuestionLeavesTheFileUntouched) {
  RealmFixture realm;
  realm.write_config();
  const std::string before = realm.read_program_file("KESSAVAR.CFG");
  // Taken before the run, so that after a 'n' answer both the bytes and the inode must be
  // unchanged.
  const ino_t inode = inode_of(realm.program_dir() + "KESSAVAR.CFG");
  Editor editor(realm);
  editor.answer('a', "Enter the SysOp Name:", "Somebody Else");
  editor.quit('n');
  EXPECT_EQ(realm.read_program_file("KESSAVAR.CFG"), before);
  EXPECT_EQ(inode_of(realm.program_dir() + "KESSAVAR.CFG"), inode);
}

// A save that cannot be written says so and leaves the old file whole.
TEST(ConfigEditorE2E, FailedSaveKeepsTheOldFile) {
  RealmFixture realm;
  realm.write_config();
  const std::string before = realm.read_program_file("KESSAVAR.CFG");
  // A directory at the name of the new file makes writing it fail, so the save cannot go through
  // and the old file must stay whole.
  realm.root_dir().make_dir("kessavar/KESSAVAR.CFG.new");
  Editor editor(realm);
  editor.keys("q", kSaveQuestion);
  editor.door().type("y");
  EXPECT_TRUE(editor.door().wait_for("Didn't save the configuration"));
  // A space dismisses the failure message; only then does the editor exit.
  editor.door().type(" ");
  EXPECT_EQ(editor.door().wait_exit(), 0);
  EXPECT_EQ(realm.read_program_file("KESSAVAR.CFG"), before);
}

TEST(ConfigEditorE2E, InstallThenUninstallLeavesTheAddOnListAsItWas) {
  RealmFixture realm;
  // With MajorBBS Yes, the installed line ends in " MBBS", as `program_line` expects.
  realm.write_config("BBSDir " + realm.host_dir() + "\nMajorBBS Yes\n");
  const std::string list = "; add-ons of this BBS\n/bbs/arena/ARENA.EXE * /bbs/vesk/\n`!Arena\n";
  realm.write_host_file("3RDPARTY.DAT", list);
  const std::string program_line = realm.program_dir() + "KESSAVAR.EXE * " + realm.host_dir() + " MBBS";
  Editor editor(realm);
  editor.keys("i", "Hit a key");
  EXPECT_TRUE(editor.door().shows("has been installed!"));
  // The install adds two lines after the existing list; the uninstall must remove exactly those
  // two.
  EXPECT_EQ(realm.read_host_file("3RDPARTY.DAT"),
            list + program_line + "\n`!Kessavar`3:`!B`3attle with `!O`3ther `!R`3ealms\n");
  editor.keys(" ");
  editor.keys("u", "Hit a key");
  EXPECT_TRUE(editor.door().shows("has been uninstalled!"));
  editor.keys(" ");
  EXPECT_EQ(realm.read_host_file("3RDPARTY.DAT"), list);
  editor.quit('n');
}

TEST(ConfigEditorE2E, InstallWithoutAHostDirectoryChangesNothing) {
  RealmFixture realm;
  // The host directory does not exist, so both the install and the uninstall report failure, and
  // neither may create the directory.
  realm.write_config("BBSDir " + realm.root() + "missing/\n");
  Editor editor(realm);
  editor.keys("i", "Didn't install");
  EXPECT_TRUE(editor.door().shows("Unable to open " + realm.root() + "missing/3RDPARTY.DAT."));
  editor.keys(" ");
  editor.keys("u", "Didn't uninstall");
  editor.keys(" ");
  editor.quit('n');
  EXPECT_FALSE(realm.root_dir().exists("missing"));
}

}  // namespace
}  // namespace kes::test
