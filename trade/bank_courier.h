// The bank courier Darezare: deposits gold on hand into the host game's bank
// and withdraws from it, for a fee of 1 %.
#pragma once

#include <cstdint>

namespace kes {

struct Visit;

// Gold on hand and in the bank, before or after a transaction.
struct Purse {
  std::int32_t gold = 0;
  std::int32_t bank_gold = 0;
  bool operator==(const Purse&) const = default;
};

// A typed amount A: A <= 0 cancels, A = 1 means everything.
// Deposit: everything (A = 1 or more than on hand) arrives as gold x 99 / 100;
// otherwise A leaves the hand and A x 99 / 100 arrives in the bank.
Purse deposit_gold(Purse purse, std::int64_t amount);
// Withdraw: everything (A = 1, or A plus the fee is more than the balance)
// arrives as bank x 99 / 100; otherwise the bank pays A x 101 / 100 and A
// arrives on hand.
Purse withdraw_gold(Purse purse, std::int64_t amount);

// The main menu's B choice.
void bank_courier(Visit& visit);

}  // namespace kes
