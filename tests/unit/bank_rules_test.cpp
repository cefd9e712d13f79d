/*
 * Table-driven checks of deposit_gold and withdraw_gold on a purse of gold in hand and gold in the
 * bank. The rows pin the fee by example, with truncation, 1 meaning the whole balance, and 0 or a
 * negative amount cancelling. Further rows check sums whose products pass 32 bits and balances
 * that stop at the 32-bit maximum without losing gold.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "trade/bank_courier.h"

namespace kes {
namespace {

// The largest 32-bit balance, used by the full-purse cases.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Case {
  const char* what;
  Purse before;
  std::int64_t amount;
  Purse after;
};

TEST(BankRules, Deposits) {
  // What is banked is the amount × 99 / 100, truncated. For example, 199 of 1000 banks 197, and 1
  // of a single coin empties the hand but banks nothing.
  const Case cases[] = {
      {"100 of 500", {500, 0}, 100, {400, 99}},
      {"1 means everything", {500, 10}, 1, {0, 505}},
      {"more than on hand deposits everything", {500, 0}, 900, {0, 495}},
      {"exactly what is on hand", {500, 0}, 500, {0, 495}},
      {"1 of 1 on hand adds nothing", {1, 7}, 1, {0, 7}},
      {"1 with nothing on hand", {0, 7}, 1, {0, 7}},
      {"0 cancels", {500, 0}, 0, {500, 0}},
      {"negative cancels", {500, 0}, -5, {500, 0}},
      {"fee truncates", {1000, 0}, 199, {801, 197}},
      {"nine digits", {999999999, 0}, 999999999, {0, 989999999}},
      {"products pass 32 bits", {2000000000, 0}, 1999999999, {1, 1979999999}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deposit_gold(c.before, c.amount), c.after) << c.what;
  }
}

TEST(BankRules, Withdrawals) {
  // The bank pays the sum plus a truncated percent, so 100 costs 101 and 99 costs 99. When it
  // cannot cover both, the balance is emptied and the hand gets 99 percent of it, so a balance of
  // 100 gives 99.
  const Case cases[] = {
      {"100 of 100 takes everything", {0, 100}, 100, {99, 0}},
      {"100 of 101 leaves nothing", {0, 101}, 100, {100, 0}},
      {"100 of 200", {0, 200}, 100, {100, 99}},
      {"1 means everything", {5, 1000}, 1, {995, 0}},
      {"more than the balance", {0, 1000}, 5000, {990, 0}},
      {"0 cancels", {5, 1000}, 0, {5, 1000}},
      {"negative cancels", {5, 1000}, -1, {5, 1000}},
      {"fee truncates", {0, 1000}, 99, {99, 901}},
      {"empty bank", {5, 0}, 1, {5, 0}},
      {"products pass 32 bits", {0, 2100000000}, 2000000000, {2000000000, 80000000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withdraw_gold(c.before, c.amount), c.after) << c.what;
  }
}

// Balances are 32-bit: the courier carries only what still fits, and no gold
// is lost on the way.
TEST(BankRules, FullPurseKeepsWhatCannotBeCarried) {
  // Only what fits is taken from the hand. With room for 99, 101 coins leave the hand; with room
  // for 990 out of a 2000 request, 1001 leave.
  const Case deposits[] = {
      {"bank nearly full", {1000, kMax - 99}, 1, {899, kMax}},
      {"bank full", {1000, kMax}, 500, {1000, kMax}},
      {"part of a sum", {kMax, kMax - 990}, 2000, {kMax - 1001, kMax}},
  };
  for (const Case& c : deposits) {
    EXPECT_EQ(deposit_gold(c.before, c.amount), c.after) << c.what;
  }
  // With hand room for 99, the bank gives 99 at a cost of 101. With room for 10, it gives 10 for
  // 10, since the fee truncates to 0.
  const Case withdrawals[] = {
      {"hand nearly full, everything", {kMax - 99, 1000}, 1, {kMax, 899}},
      {"hand full", {kMax, 1000}, 500, {kMax, 1000}},
      {"hand nearly full, a sum", {kMax - 10, 1000}, 100, {kMax, 990}},
  };
  for (const Case& c : withdrawals) {
    EXPECT_EQ(withdraw_gold(c.before, c.amount), c.after) << c.what;
  }
}

}  // namespace
}  // namespace kes
