// The bank courier's screen: keys in, the warrior's purse out, in the player
// slot and in the bytes of PLAYER.DAT.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"
#include "trade/bank_courier.h"

namespace kes {
namespace {

// One door session per case: a scripted ANSI kit and a Visit whose program and host directories
// both point at a fresh TempDir, where PLAYER.DAT is looked for.
struct Door {
  explicit Door(Purse purse) : kit(make_scripted_kit(Graphics::Ansi)), visit(*kit) {
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.player.name.set("Kaelen Ashford");
    visit.player.plain_name.set("Kaelen Ashford");
    visit.player.real_name.set("Demo Player");
    visit.player.gold = purse.gold;
    visit.player.bank_gold = purse.bank_gold;
  }
  // The purse of account 0 in PLAYER.DAT; nothing when it was never saved.
  std::optional<Purse> saved() const {
    const std::string bytes = dir.read("PLAYER.DAT");
    // Only the first record is read. A file shorter than one warrior record, including a missing
    // file, means the purse was never saved.
    if (bytes.size() < kWarriorRecordSize) return std::nullopt;
    const auto* record = reinterpret_cast<const Byte*>(bytes.data());
    // Gold and bank gold are little-endian 32-bit fields located by name in the warrior layout.
    return Purse{read_i32le(record + field_offset(kWarriorLayout, "gold")),
                 read_i32le(record + field_offset(kWarriorLayout, "bank_gold"))};
  }

  // Declared before kit and visit, so the directory is built before them and removed after them.
  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

TEST(BankCourier, TransactionsAndWhatIsSaved) {
  struct Case {
    const char* keys;
    Purse before;
    Purse after;
    bool saved;
  };
  // Each row holds the keys typed, the purse before and after, and whether PLAYER.DAT was written.
  // D100 from 500 leaves 400 in hand and banks 99, while D1 and W1 mean everything. Cancelling
  // with 0 or an empty amount ends the visit without saving. Rows ending at the cancel show that
  // no further key is read, and R, Enter and Q save the unchanged purse.
  const Case cases[] = {
      {"D100\rx", {500, 0}, {400, 99}, true},
      {"d1\rx", {500, 10}, {0, 505}, true},
      {"D900\rx", {500, 0}, {0, 495}, true},
      {"D0\r", {500, 0}, {500, 0}, false},
      {"D\r", {500, 0}, {500, 0}, false},
      {"W100\rx", {0, 100}, {99, 0}, true},
      {"W100\rx", {0, 101}, {100, 0}, true},
      {"w100\rx", {0, 200}, {100, 99}, true},
      {"W1\rx", {5, 1000}, {995, 0}, true},
      {"W0\r", {5, 1000}, {5, 1000}, false},
      {"W\r", {5, 1000}, {5, 1000}, false},
      {"R", {5, 1000}, {5, 1000}, true},
      {"\r", {5, 1000}, {5, 1000}, true},  // Enter counts as R
      {"Q", {5, 1000}, {5, 1000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Door door(c.before);
    door.kit->type(c.keys);
    bank_courier(door.visit);
    // Every typed key must be consumed, so each key string describes exactly one visit.
    EXPECT_EQ(door.kit->keys_left(), 0u);
    // The purse in memory must match the expected result whether or not it was saved.
    EXPECT_EQ((Purse{door.visit.player.gold, door.visit.player.bank_gold}), c.after);
    const std::optional<Purse> saved = door.saved();
    EXPECT_EQ(saved.has_value(), c.saved);
    if (saved) {
      EXPECT_EQ(*saved, c.after);
    }
  }
}

TEST(BankCourier, WhatDarezareSays) {
  Door door({500, 7});
  door.kit->type("D100\rx");
  bank_courier(door.visit);
  // Screen text is matched as substrings after escape sequences are stripped, with the door's \n\r
  // line ends kept.
  const std::string said = strip_escape_sequences(door.kit->output());
  for (const char* text : {
           "A beautiful well built woman wearing the insignia of the royal bank\n\r"
           "approaches.  She introduces herself as Darezare and states: \n\r\n\r"
           "\"As a member of the Royal Couriers, I am\n\r"
           "authorized to perform all transactions\n\r"
           "for a modest fee.  What service may I\n\rprovide for you?\"\n\r\n\r"
           "     D)eposit gold in the VESK bank\n\r"
           "     W)ithdraw gold from the VESK bank\n\r\n\r"
           "     R)eturn\n\r",
           "\"How many coins do you wish to deposit?\" asks Darezare.\n\r"
           "Deposit how many of your 500 gold pieces (0 Cancels, 1 ALL)? : ",
           "\n\rDarezare takes the gold, and gives you a certificate of deposit.\n\r"
           "She then leaves to make the deposit.\n\r",
       }) {
    EXPECT_NE(said.find(text), std::string::npos) << text;
  }

  // A second door checks the withdrawal prompt, which names the bank balance of 200 rather than
  // the gold in hand.
  Door withdrawal({0, 200});
  withdrawal.kit->type("W100\rx");
  bank_courier(withdrawal.visit);
  const std::string answered = strip_escape_sequences(withdrawal.kit->output());
  for (const char* text : {
           "\"How much do you want to withdraw this time?\" Darezare asks.\n\r"
           "Withdraw how many of your 200 gold pieces (0 Cancels, 1 ALL)? : ",
           "\n\rDarezare gives you the advance, and you quickly sign the withdrawal\n\r"
           "certificate for the amount of the advance plus her fee.  She takes\n\r"
           "the paper from you and leaves abruptly.\n\r",
       }) {
    EXPECT_NE(answered.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kes
