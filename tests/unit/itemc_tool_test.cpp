// The item compiler, run as a sysop runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "shell/startup.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "trade/item_record.h"

namespace kes {
namespace {

// Runs the built itemc through the shell with stderr joined to stdout, so the output holds error
// messages too. Arguments must already be shell-quoted.
test::ToolRun run_itemc(const std::string& arguments) {
  return test::run_shell(test::build_path("itemc") + " " + arguments + " 2>&1");
}

// build writes TREASURE.DAT and SPECIAL.DAT into the given directory, each holding records up to
// its highest item number: treasure 1 gives one record, special 2 gives two.
TEST(ItemcTool, BuildsBothFilesAndListsThemBack) {
  test::TempDir dir;
  dir.write("items.txt",
            "treasure 1\n  name Whetstone\n  price 250\n  uses 3\n  strength_dice 1\n"
            "special 2\n  name Elixir\n  text Red.\n");
  const test::ToolRun built = run_itemc("build " + shell_quote(dir.file("items.txt")) + " " + shell_quote(dir.path()));
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(dir.read("TREASURE.DAT").size(), 2u + kItemRecordSize);
  EXPECT_EQ(dir.read("SPECIAL.DAT").size(), 2u + 2 * kItemRecordSize);

  const test::ToolRun treasure = run_itemc("list " + shell_quote(dir.file("TREASURE.DAT")));
  ASSERT_EQ(treasure.status, 0);
  EXPECT_EQ(treasure.output,
            "treasure 1\n"
            "  name               Whetstone\n"
            "  price              250\n"
            "  uses               3\n"
            "  strength_dice      1\n");
  // An empty record is listed as its header and a blank line, so the gap survives the rebuild
  // below. Only the fields that are set appear, with keys padded to one width.
  const test::ToolRun special = run_itemc("list " + shell_quote(dir.file("SPECIAL.DAT")));
  ASSERT_EQ(special.status, 0);
  EXPECT_EQ(special.output,
            "special 1\n"
            "\n"
            "special 2\n"
            "  name               Elixir\n"
            "  text               Red.\n");

  // What the listing says builds the same bytes again.
  test::TempDir again;
  // Both listings joined into one source must rebuild byte-identical files.
  again.write("back.txt", treasure.output + special.output);
  ASSERT_EQ(run_itemc("build " + shell_quote(again.file("back.txt")) + " " + shell_quote(again.path())).status, 0);
  EXPECT_EQ(again.read("TREASURE.DAT"), dir.read("TREASURE.DAT"));
  EXPECT_EQ(again.read("SPECIAL.DAT"), dir.read("SPECIAL.DAT"));
}

TEST(ItemcTool, ReportsMistakesAndWritesNothing) {
  test::TempDir dir;
  dir.write("items.txt", "treasure 1\n  name Whetstone\n  prize 250\n");
  const test::ToolRun built = run_itemc("build " + shell_quote(dir.file("items.txt")) + " " + shell_quote(dir.path()));
  // Status 1 for a bad source, with the message led by the file path, and no data file is written.
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.output.find("items.txt: line 3: unknown key \"prize\""), std::string::npos) << built.output;
  EXPECT_FALSE(dir.exists("TREASURE.DAT"));

  // The count says 2 but only one record follows, so list must refuse the file.
  dir.write("SHORT.DAT", std::string("\x02\x00", 2) + std::string(kItemRecordSize, 'x'));
  const test::ToolRun listed = run_itemc("list " + shell_quote(dir.file("SHORT.DAT")));
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.output.find("shorter than its record count says"), std::string::npos);

  // Status 2 for no command, or for a command without its file.
  EXPECT_EQ(run_itemc("").status, 2);
  EXPECT_EQ(run_itemc("list").status, 2);
}

}  // namespace
}  // namespace kes
