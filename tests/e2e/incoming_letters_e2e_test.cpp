// The demo realm's waiting letters as its callers meet them: shown at the
// start of a visit, applied once even when the line drops in the middle of
// one, and an army's soldier fought on arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "league/message_records.h"
#include "store/record_layout.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = "ourney back";

// How many inventory slots of account 0 hold item `number`.
int slots_holding(const DemoRealm& realm, int number) {
  const std::string side = realm.program_file("PLAYERS.INV");
  PlayerRecord record;
  decode_record(kInventoryLayout, std::span(reinterpret_cast<const Byte*>(side.data()), kInventoryRecordSize),
                record);
  return static_cast<int>(std::count(record.item_number.begin(), record.item_number.end(), number));
}

constexpr int kWolfPelt = 10;

void press(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// Kaelen Ashford: the cleaned-up town's letter and its report, then the
// line drops while Ysolde Vane's letter with 250 gold is on the screen.
// The next visit shows her letter again without paying it twice.
TEST(IncomingLetters, AHangUpInALetterLosesNothingAndAppliesNothingTwice) {
  DemoRealm realm({.letters = true});
  ASSERT_TRUE(realm.made);
  {
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for("From: Peasant Boy on Ironwood Keep"));
    EXPECT_TRUE(door.shows("Isn't it wonderful, those people from Ironwood Keep paid"));
    press(door, " ", "Your information has been updated");
    ASSERT_TRUE(door.wait_for("You gained 22 maximum hit point(s)."));
    press(door, " ", "Take this purse");
    ASSERT_TRUE(door.wait_for("From: Ysolde Vane on Ironwood Keep"));
    door.hang_up();
    door.wait_exit_status();
  }
  std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "hit_points"), 94 + 37);
  EXPECT_EQ(host_number(players, 0, "max_hit_points"), 110 + 22);
  EXPECT_EQ(host_number(players, 0, "gold"), 5250);
  EXPECT_EQ(slots_holding(realm, kWolfPelt), 1);

  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for("From: Ysolde Vane on Ironwood Keep"));
  EXPECT_FALSE(door.screen_contains("Peasant Boy"));
  const auto mark = door.raw_size();
  press(door, " ", "Do you want to reply to this message");
  EXPECT_EQ(door.raw_since(mark).find("You gained 250"), std::string::npos);
  press(door, "n", "You are");  // the marsh wisp: fighting, or surprised by it
  for (int turn = 0; turn < 10 && !door.screen_contains("You have killed"); ++turn) {
    ASSERT_TRUE(door.wait_for_any({"Your command", "You are surprised"}));
    if (door.screen_contains("You are surprised")) press(door, " ", "Your command");
    press(door, "a", "Press any key");
  }
  press(door, " ", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
  players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "gold"), 5250 + 130);
  EXPECT_EQ(host_number(players, 0, "hit_points"), 94 + 37);
  EXPECT_EQ(slots_holding(realm, kWolfPelt), 1);
  EXPECT_FALSE(realm.program_has("0.MSG"));
  EXPECT_FALSE(realm.program_has("0.TMP"));
  EXPECT_FALSE(realm.program_has("0.POS"));
}

// Sable Wren: robbed of 5% of her bank, then a soldier of Duskmoor Reach's
// army, from whom she runs; the army's realm hears of it.
TEST(IncomingLetters, ARobberyThenASoldierToRunFrom) {
  DemoRealm realm({.account = 3, .letters = true});
  ASSERT_TRUE(realm.made);
  LaunchOptions options = realm.visit();
  options.env = {{"KESSAVAR_SEED", "11"}};
  PtySession door(options);
  ASSERT_TRUE(door.wait_for("From: Bank Courier on Duskmoor Reach"));
  EXPECT_TRUE(door.shows("to know that Varn the Grim made a deposit shortly after the theft"));
  press(door, " ", "Your information has been updated");
  ASSERT_TRUE(door.wait_for("You lost 15500 gold from your bank account."));
  type_when_waiting(door, " ");
  ASSERT_TRUE(door.wait_for_any({"Your command", "You are surprised"}));
  if (door.screen_contains("You are surprised")) press(door, " ", "Your command");
  EXPECT_TRUE(door.shows("You are fighting Military Soldier!!"));
  press(door, "r", "Press any key");
  press(door, " ", "the gold you were carrying!");
  press(door, " ", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);

  LeagueMessage m;
  const std::string out = realm.program_file("OUT/KESVAMSG.DAT");
  ASSERT_EQ(decode_outbound_record(out, m).size, out.size());
  EXPECT_EQ(m.text, "MSRUN");
  EXPECT_EQ(m.to_realm, 3);
  EXPECT_EQ(m.to_account, -5);
  EXPECT_EQ(m.from_realm, 2);
  EXPECT_EQ(m.from_account, 3);
  EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 3, "bank_gold"), 310000 - 15500);
}

}  // namespace
}  // namespace kes::test
