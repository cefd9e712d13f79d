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
  const auto mark = type_when_waiting(door, keys);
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

std::string le16(int value) {
  std::string bytes(2, '\0');
  write_i16le(reinterpret_cast<Byte*>(bytes.data()), static_cast<std::int16_t>(value));
  return bytes;
}

std::string le32(std::int32_t value) {
  std::string bytes(4, '\0');
  write_i32le(reinterpret_cast<Byte*>(bytes.data()), value);
  return bytes;
}

// 1,000 gold for Varn the Grim (account 0 of realm 3) from Kaelen Ashford
// (account 0 of realm 2): 981 arrive, the fee of 19 stays with the trader.
std::string gold_for_varn(const std::string& note) {
  return le16(3) + le16(0) + le16(0) + le16(2) + "\x01" + "G" + le32(981) + "*" +
         le16(static_cast<int>(note.size())) + note;
}

std::string fifteen_lines(const std::string& first) {
  std::string text = first + "\r\n";
  for (int line = 2; line <= 15; ++line) text += "\r\n";
  return text;
}

// Up to the note's editor, with the recipient found.
void pay_for_a_transfer_to_varn(PtySession& door) {
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_and_wait(door, "t", "evermind");
  type_and_wait(door, "t", "to Return");
  type_and_wait(door, "2", "Send which item");
  type_and_wait(door, "1", "How much gold do you want to send?");
  type_and_wait(door, "1000\r", "Do you send the gold");
  EXPECT_TRUE(door.shows("My fee for this transfer is 19 gold.")) << door.dump();
  type_and_wait(door, "y", "I will deliver a message with this transfer.");
  type_and_wait(door, " ", "Do you want to view the list of players (");
}

std::string outbound_file(const DemoRealm& realm) {
  return realm.program_has("OUT/KESVAMSG.DAT") ? realm.program_file("OUT/KESVAMSG.DAT") : std::string();
}

// The gold leaves the caller once, and reaches Varn once, however the
// visit ends after the payment.
TEST(TradeVisit, GoldTransferredWithItsNote) {
  struct Case {
    const char* name;
    bool recipient_found;
    bool note_saved;  // /S; otherwise the line drops in the editor
    std::int32_t gold_after;
    std::string outbound;
  };
  const Case cases[] = {
      {"the note sent", true, true, 4000, gold_for_varn(fifteen_lines("Spend it well."))},
      {"a hang-up in the note's editor", true, false, 4000, gold_for_varn("")},
      {"a hang-up before the recipient", false, false, 5000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    PtySession door(realm.visit());
    pay_for_a_transfer_to_varn(door);
    if (c.recipient_found) {
      type_and_wait(door, "n", "Enter the name of the person you want to send to:");
      type_and_wait(door, "varn\r", "Do you mean ");
      const auto mark = type_when_waiting(door, "y");
      ASSERT_TRUE(door.wait_for_after(mark, "To: "));
      type_and_wait(door, "Spend it well.", "well.");
    }
    if (c.note_saved) {
      type_and_wait(door, "\r/S\r", "to Return");
      type_and_wait(door, "\r", "evermind");
      type_and_wait(door, "n", kMainMenu);
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
    } else {
      door.hang_up();
      door.wait_exit_status();
    }
    EXPECT_EQ(outbound_file(realm), c.outbound);
    EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gold"), c.gold_after);
  }
}

}  // namespace
}  // namespace kes::test
