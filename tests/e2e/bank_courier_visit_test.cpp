// The bank courier through the real program: what a visit leaves in the
// bytes of PLAYER.DAT.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = ")ourney back";

struct Purse {
  std::int32_t gold;
  std::int32_t bank_gold;
};

// Returns -1 if stat fails. Nanoseconds let a save that rewrites identical bytes within the same
// second still show as a change.
std::int64_t modified_ns(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void type_and_wait(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

TEST(BankCourierVisit, WhatEachTransactionLeavesInPlayerDat) {
  struct Case {
    const char* name;
    Purse before;
    const char* choice;  // D or W
    const char* amount;
    Purse after;
  };
  // The expected purses lose one coin in a hundred: 100 deposited arrive as 99 and all 500 as 495.
  // Withdrawing 100 of 100 pays out 99. With 101 or 200 in the bank the coin comes from what stays
  // in the bank. "1" means everything: 1000 withdrawn adds 990 to the 7 on hand, giving 997.
  const Case cases[] = {
      {"deposit 100 of 500", {500, 0}, "d", "100", {400, 99}},
      {"1 deposits everything", {500, 0}, "d", "1", {0, 495}},
      {"more than on hand deposits everything", {500, 0}, "D", "900", {0, 495}},
      {"withdraw 100 of 100", {0, 100}, "w", "100", {99, 0}},
      {"withdraw 100 of 101", {0, 101}, "w", "100", {100, 0}},
      {"withdraw 100 of 200", {0, 200}, "W", "100", {100, 99}},
      {"1 withdraws everything", {7, 1000}, "w", "1", {997, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh realm per case, so one case's saved purse never feeds the next.
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    realm.set_purse(0, c.before.gold, c.before.bank_gold);
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kMainMenu));
    type_and_wait(door, "b", "eturn");
    type_and_wait(door, c.choice, "ALL)? : ");
    type_and_wait(door, std::string(c.amount) + "\r", "Press any key to continue");
    type_and_wait(door, " ", kMainMenu);
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
    const std::string players = realm.host_file("PLAYER.DAT");
    EXPECT_EQ(host_number(players, 0, "gold"), c.after.gold);
    EXPECT_EQ(host_number(players, 0, "bank_gold"), c.after.bank_gold);
  }
}

// A cancelled amount goes back to the main menu without touching the file;
// Return saves.
TEST(BankCourierVisit, CancelSavesNothingReturnSaves) {
  struct Case {
    const char* keys;     // after B
    const char* shown;    // what the courier shows before the keys are done
    bool saved;
  };
  const Case cases[] = {
      {"d", "ALL)? : ", false},  // then 0
      {"w", "ALL)? : ", false},  // then nothing
      {"r", nullptr, true},
      {"\r", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kMainMenu));
    const std::string players = realm.host_dir() + "PLAYER.DAT";
    const std::int64_t before = modified_ns(players);
    const std::string bytes_before = realm.host_file("PLAYER.DAT");
    type_and_wait(door, "b", "eturn");
    if (c.shown != nullptr) {
      type_and_wait(door, c.keys, c.shown);
      // The deposit is cancelled with an amount of 0, the withdrawal with an empty line.
      type_and_wait(door, c.keys[0] == 'd' ? "0\r" : "\r", kMainMenu);
    } else {
      type_and_wait(door, c.keys, kMainMenu);
    }
    // Only the modification time tells the cases apart. Return rewrites PLAYER.DAT with the same
    // bytes, while a cancelled amount leaves the file unwritten.
    EXPECT_EQ(modified_ns(players) != before, c.saved);
    EXPECT_EQ(realm.host_file("PLAYER.DAT"), bytes_before);
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
    // No transaction was made, so after journeying back the gold is still the amount the realm
    // started with.
    EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gold"), 5000);
  }
}

}  // namespace
}  // namespace kes::test
