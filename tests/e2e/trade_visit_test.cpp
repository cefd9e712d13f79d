// A sysop's own item list, compiled by the item compiler, met by a caller
// at the trader: bought, used and sold, and what the visit leaves in the
// warrior's files.
#include <gtest/gtest.h>

#include <string>

#include "store/bytes.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_tool.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = ")ourney back";
constexpr std::string_view kLantern = "Sysop's Lantern";

// Three records of one lantern, so that most of the nine offers show it;
// the special items that the demo warrior carries are plain reagents.
std::string sysop_item_list() {
  std::string list = "# the sysop's items\n";
  for (int n = 1; n <= 3; ++n) {
    list += "treasure " + std::to_string(n) +
            "\n  name \"Sysop's Lantern\"\n  text A brass lantern that never goes out.\n"
            "  used_text The lantern flares.\n  spent_text The lantern is dark.\n"
            "  price 100\n  gem_value 0\n  uses 2\n  experience_dice 1\n";
  }
  for (int n = 1; n <= 32; ++n) list += "special " + std::to_string(n) + "\n  name Reagent " + std::to_string(n) + "\n  uses 1\n";
  return list;
}

std::string shell_quote(const std::string& text) { return "'" + text + "'"; }

void type_and_wait(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = door.raw_size();
  type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// The key shown before ") " on the first screen row that holds `text`.
char key_before(const PtySession& door, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = door.row(row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos || at < 2) continue;
    const std::size_t paren = line.rfind(')', at);
    if (paren != std::string::npos && paren >= 1) return line[paren - 1];
  }
  return 0;
}

// Slot `slot` of account 0 in PLAYERS.INV: item number and uses.
std::pair<int, int> inventory_slot(const DemoRealm& realm, int slot) {
  const std::string bytes = realm.program_file("PLAYERS.INV");
  if (bytes.size() < 80) return {-99999, -99999};
  const auto* at = reinterpret_cast<const Byte*>(bytes.data()) + slot * 4;
  return {read_i16le(at), read_i16le(at + 2)};
}

TEST(TradeVisit, ASysopsItemBoughtUsedAndSold) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  realm.dir.write("items.txt", sysop_item_list());
  const ToolRun built = run_shell(build_path("itemc") + " build " + shell_quote(realm.dir.file("items.txt")) + " " +
                                  shell_quote(realm.program_dir()) + " 2>&1");
  ASSERT_EQ(built.status, 0) << built.output;
  realm.set_purse(0, 1000, 0);

  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_and_wait(door, "t", "evermind");
  type_and_wait(door, "b", "nevermind");
  const char offer = key_before(door, kLantern);
  ASSERT_TRUE(offer >= '1' && offer <= '9') << door.screen_text();
  type_and_wait(door, std::string(1, offer), "Do you wish to buy it");
  type_and_wait(door, "y", "nevermind");
  EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gold"), 900);

  // The pack: the new lantern went into the first empty slot. (The demo
  // warrior's item 2 is now a lantern too, and his item 6 is not in this
  // list: its slot shows the error.)
  type_and_wait(door, "t", "evermind");
  type_and_wait(door, "t", "to Return");
  const char letter = key_before(door, "Sysop's Lantern      (02 Uses)");
  ASSERT_TRUE(letter >= 'A' && letter <= 'T') << door.screen_text();
  const int slot = letter - 'A';
  EXPECT_EQ(inventory_slot(realm, slot).second, 2);
  type_and_wait(door, "1", "Use which item");
  type_and_wait(door, std::string(1, letter), "uses left.");
  type_and_wait(door, " ", "to Return");
  const auto used = inventory_slot(realm, slot);
  EXPECT_EQ(used.second, 1);
  type_and_wait(door, "\r", "evermind");

  // Sold back for 70 to 90 in a hundred of the price.
  type_and_wait(door, "s", "Sell an item");
  type_and_wait(door, "2", "Sell which item");
  type_and_wait(door, std::string(1, letter), "Do you sell it");
  type_and_wait(door, "y", "Sell an item");
  type_and_wait(door, "\r", "evermind");
  type_and_wait(door, "n", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);

  const std::int32_t gold = host_number(realm.host_file("PLAYER.DAT"), 0, "gold");
  EXPECT_GE(gold, 900 + 70);
  EXPECT_LE(gold, 900 + 90);
  EXPECT_EQ(inventory_slot(realm, slot), std::make_pair(0, 0));
  EXPECT_GE(used.first, 1);  // one of the three lantern records
  EXPECT_LE(used.first, 3);
}

}  // namespace
}  // namespace kes::test
