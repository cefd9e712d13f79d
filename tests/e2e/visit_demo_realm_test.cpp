// The demo realm the host stand-in makes: a newcomer's first visit depends
// on every file of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "shell/startup.h"
#include "shell/doorkit/virtual_screen.h"
#include "store/bytes.h"
#include "store/daily_info.h"
#include "store/record_layout.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "trade/item_record.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Folds the tool's standard error into its output, so the tests can search one string for the
// messages a tool prints on failure.
test::ToolRun run(const std::string& command) { return test::run_shell(command + " 2>&1"); }

test::ToolRun standin(const std::string& arguments) {
  return run(test::build_path("host-standin") + " " + arguments);
}

// Makes a realm under the temporary directory's "realm" folder from the demo-realm sources; the
// program directory gets a "kessavar" link to the built binary, as the first test checks.
test::ToolRun create_realm(const test::TempDir& dir) {
  return standin("create " + shell_quote(dir.file("realm")) + " --sources " +
                 shell_quote(test::source_path("demo-realm")) + " --program " + shell_quote(test::kessavar_binary()));
}

// Sizes are checked as exact multiples of the record layouts, so a record of the wrong length or a
// missing warrior fails here before any visit depends on it.
TEST(DemoRealm, HoldsEveryFileOfAReadyRealm) {
  test::TempDir dir;
  const test::ToolRun made = create_realm(dir);
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string host = "realm/vesk/";
  const std::string program = "realm/kessavar/";

  EXPECT_EQ(dir.read(host + "PLAYER.DAT").size(), 21 * kWarriorRecordSize);
  EXPECT_EQ(dir.read(program + "PLAYERS.INV").size(), 21 * kInventoryRecordSize);
  for (const char* realm : {"1", "2", "3"}) {
    EXPECT_GT(dir.read(program + "BBSDATA." + realm).size(), 0u) << realm;
    // Integer division turns each file's byte size into a record count, so every realm record must
    // have exactly one description record.
    EXPECT_EQ(dir.read(program + "BBSDATA." + realm).size() / kRealmRecordSize,
              dir.read(program + "DESCDATA." + realm).size() / kDescriptionRecordSize);
  }
  EXPECT_EQ(dir.read(program + "CURRENT.DAY").size(), 2u);
  EXPECT_EQ(dir.read(program + "MAINDATE.DAT").substr(0, 8), today_as_maintenance_date());
  EXPECT_NE(dir.read(program + "KESSAVAR.CFG").find("ThisBBSAddress  1:100/2"), std::string::npos);
  EXPECT_NE(dir.read(program + "INTERBBS.CFG").find("LinkWith        1:100/2"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir.file(program + "OUT")));
  // Only the program directory's own MAINTAIN.EXE must exist; the test then runs that one, not a
  // copy under IN.
  EXPECT_FALSE(dir.exists(program + "IN/MAINTAIN.EXE"));
  EXPECT_EQ(fs::read_symlink(dir.file(program + "kessavar")), fs::path(test::kessavar_binary()));

  // The maintenance stand-in runs and leaves the day's date.
  dir.write(program + "MAINDATE.DAT", "01/01/80\r\n");
  EXPECT_EQ(run(shell_quote(dir.file(program + "MAINTAIN.EXE")) + " MAINTAIN").status, 0);
  // The exact comparison means the run leaves the date with a bare "\n" and nothing else after it.
  EXPECT_EQ(dir.read(program + "MAINDATE.DAT"), today_as_maintenance_date() + "\n");

  // The first warrior is the caller of the demo; his module record belongs to him.
  const std::string players = dir.read(host + "PLAYER.DAT");
  // The name is length-prefixed: byte 0 holds the count and the text starts at byte 1, so the
  // leading "`2" counts as two of its characters.
  const auto* first = reinterpret_cast<const Byte*>(players.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 1), first[0]), "`2Kaelen Ashford");
  const std::string side = dir.read(program + "PLAYERS.INV");
  // The check byte is read from account 0's inventory record, which starts at offset 0 of
  // PLAYERS.INV.
  EXPECT_EQ(static_cast<unsigned char>(side[field_offset(kInventoryLayout, "check byte")]), 'D');
}

// Item numbers count from 1, so item number n is decoded entry n - 1; item 13, for example, is
// entry 12.
TEST(DemoRealm, ItemFilesHoldThePotionsAndTheReagents) {
  test::TempDir dir;
  ASSERT_EQ(create_realm(dir).status, 0);
  const std::string bytes = dir.read("realm/kessavar/SPECIAL.DAT");
  const auto items = decode_item_file({reinterpret_cast<const Byte*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(items.has_value());
  const struct {
    int number;
    const char* name;
  } expected[] = {
      {13, "Snake Scales"},    {17, "Belladona Sprig"}, {18, "Dragon Claw"},
      {19, "Eye of Newt"},     {20, "Fairy Wing"},      {21, "Bulb of Garlic"},
      {22, "Incense Stick"},   {23, "Night Mushroom"},  {24, "Quartz Dust"},
      {25, "Wolfsbane Sprig"}, {27, "Nightshade"},      {28, "Boktok Root"},
      {29, "Spider Silk"},     {30, "Toad Stools"},     {31, "Flower of Shryad"},
      {32, "Krutak Tree Sap"},
  };
  for (const auto& e : expected) {
    // Asserting the size first stops the test instead of indexing past the end of a short item
    // file.
    ASSERT_GE(items->size(), static_cast<std::size_t>(e.number));
    EXPECT_EQ((*items)[static_cast<std::size_t>(e.number - 1)].name, e.name);
    EXPECT_GT((*items)[static_cast<std::size_t>(e.number - 1)].uses, 0) << e.name;
  }
  for (int potion : {6, 7}) {
    const ItemRecord& item = (*items)[static_cast<std::size_t>(potion - 1)];
    EXPECT_NE(item.name.find("Healing"), std::string::npos);
    EXPECT_GT(item.hit_point_dice, 0);
    EXPECT_GT(item.uses, 0);
  }
  const std::string treasure = dir.read("realm/kessavar/TREASURE.DAT");
  ASSERT_GE(treasure.size(), 2u);
  // The file starts with a little-endian 16-bit count of treasure records, and it must reach nine
  // because the trader offers nine at once.
  EXPECT_GE(read_i16le(reinterpret_cast<const Byte*>(treasure.data())), 9);  // the trader offers nine
}

// Shown on a clear screen, no picture writes the last row or column, where
// a caller's terminal would scroll or wrap.
TEST(DemoRealm, ScreensFitTheCallersScreen) {
  test::TempDir dir;
  ASSERT_EQ(create_realm(dir).status, 0);
  // Each of the four screens is checked in both its ANSI and plain form.
  for (const char* name : {"KESVA001", "KESVA018", "KESVA003", "ZOQ_0005"}) {
    for (const char* kind : {".ANS", ".ASC"}) {
      SCOPED_TRACE(std::string(name) + kind);
      const std::string bytes = dir.read(std::string("realm/kessavar/") + name + kind);
      ASSERT_FALSE(bytes.empty());
      for (unsigned char c : bytes) {
        // The test on kind's second and third letters picks ".ANS" only, so ESC is allowed just in
        // the ANSI form; any other byte below 0x20 except CR and LF fails.
        EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || (c == 0x1B && kind[1] == 'A' && kind[2] == 'N'))
            << "control byte " << int(c);
      }
      VirtualScreen screen;
      screen.feed(bytes);
      // An empty row 25 and a blank column 80 on every row keep the caller's terminal from
      // scrolling or wrapping.
      EXPECT_EQ(screen.row_text(25), "");
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.char_at(row, 80), ' ') << "row " << row;
    }
  }
  // The main menu's art keeps clear of the menu text.
  VirtualScreen main_art;
  main_art.feed(dir.read("realm/kessavar/KESVA001.ANS"));
  // Rows 1 to 21 must be blank or start their art at index 44 or later; a row with its first mark
  // at index 20 would fail.
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(main_art.row_text(row).find_first_not_of(' ') == std::string::npos ||
                  main_art.row_text(row).find_first_not_of(' ') >= 44,
              true)
        << "row " << row;
  }
}

TEST(DemoRealm, CreateKeepsAnExistingDirectory) {
  test::TempDir dir;
  // A file already in the realm folder must make create fail with status 1 and stay as it was.
  dir.write("realm/keep.txt", "mine");
  const test::ToolRun made = create_realm(dir);
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.output.find("already exists"), std::string::npos);
  EXPECT_EQ(dir.read("realm/keep.txt"), "mine");
}

// A sysop editing the sources hears which line is wrong, and no realm is made.
TEST(DemoRealm, MistakesInTheSourcesAreNamed) {
  // Each case changes the first match of one string in a copy of the sources and expects create to
  // fail with the named message.
  const struct {
    const char* file;
    const char* replace;
    const char* with;
    const char* message;
  } cases[] = {
      {"warriors.txt", "  real_name           Demo Player", "  realname Demo Player",
       "warriors.txt: line 23: unknown key \"realname\""},
      {"warriors.txt", "warrior 1\n", "warrior 2\n", "where warrior 1 comes next"},
      {"items.txt", "  price              250\n", "  price              lots\n", "items.txt: line 17: \"lots\" is not a number"},
      {"screens/KESVA003.txt", "T H E   R E A L M S", "T H E   R E A L M S \u263a",
       "KESVA003.txt: line 9: a control character would reach the caller's terminal"},
      {"screens/KESVA003.txt", " ╔═", "           ╔═", "KESVA003.txt: line 8: the row is 88 columns wide, more than 79"},
      {"screens/ZOQ_0005.txt", "paint brown | rows 11", "paint brown | row 11", "unknown part \"row\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::TempDir dir;
    // Copying the sources keeps the shared demo sources unchanged for the other tests.
    fs::copy(test::source_path("demo-realm"), dir.file("sources"), fs::copy_options::recursive);
    std::string text = dir.read(std::string("sources/") + c.file);
    const auto at = text.find(c.replace);
    // If the text to replace is gone, the case would change nothing and prove nothing, so it stops
    // here.
    ASSERT_NE(at, std::string::npos) << c.replace;
    text.replace(at, std::string(c.replace).size(), c.with);
    dir.write(std::string("sources/") + c.file, text);
    const test::ToolRun made = standin("create " + shell_quote(dir.file("realm")) + " --sources " + shell_quote(dir.file("sources")) +
                                   " --program " + shell_quote(test::kessavar_binary()));
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.output.find(c.message), std::string::npos) << made.output;
  }
}

TEST(DemoRealm, CallerFilesForALocalCaller) {
  test::TempDir dir;
  ASSERT_EQ(create_realm(dir).status, 0);
  // The caller files are made for account 1 at node 2, so the node number names the files INFO.2
  // and NODE2.DAT.
  const test::ToolRun caller = standin("caller " + shell_quote(dir.file("realm")) + " --account 1 --node 2 --plain --fairy");
  ASSERT_EQ(caller.status, 0) << caller.output;
  // The whole INFO.2 text is compared exactly, including every line and its order.
  EXPECT_EQ(dir.read("realm/vesk/INFO.2"),
            "1\n1\nRIP NO\nFAIRY YES\n60\nMirela Thorn\nAnn\nSmith\n0\n0\n0\nINTERNAL\n"
            "VESK demo host, node 2\nCLEAN MODE OFF\n");
  EXPECT_NE(dir.read("realm/vesk/NODE2.DAT").find("\nLOCAL\n"), std::string::npos);
  EXPECT_EQ(standin("caller " + shell_quote(dir.file("realm")) + " --account 99").status, 1);
}

}  // namespace
}  // namespace kes
