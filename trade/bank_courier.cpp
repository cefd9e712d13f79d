/*
 * Moves gold between the warrior's hand and the bank with a 1 % fee, keeping both balances within
 * 32-bit range. deposit_gold and withdraw_gold are pure: they take a Purse and return the new one,
 * and the menu only reads the amount, applies the result to visit.player and saves. Each
 * transaction copies the result into the record, pauses, then saves. The menu handles one choice
 * per call, and every path ends with a save.
 */
#include "trade/bank_courier.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "store/decimal_text.h"

namespace kes {

namespace {

constexpr std::int64_t kMaxGold = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinGold = std::numeric_limits<std::int32_t>::min();

// Integer division drops the fraction. Example: less_fee(150) is 148 and with_fee(150) is 151.
std::int64_t less_fee(std::int64_t amount) { return amount * 99 / 100; }
std::int64_t with_fee(std::int64_t amount) { return amount * 101 / 100; }

// The largest sum whose arrival after the fee still fits into `room`.
std::int64_t largest_sum_arriving_within(std::int64_t room) {
  // Example: with room 99, (9900 + 99) / 99 is 101, and 101 loses its fee down to 99, which fits;
  // 102 would arrive as 100.
  return room <= 0 ? 0 : (room * 100 + 99) / 99;
}

std::int32_t to_gold(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp(value, kMinGold, kMaxGold));
}

}  // namespace

// A balance that would pass 2,147,483,647 cannot be stored; the courier then
// carries only as much as still fits and the rest stays where it was.
Purse deposit_gold(Purse purse, std::int64_t amount) {
  if (amount <= 0) return purse;
  const std::int64_t gold = purse.gold;
  const std::int64_t bank = purse.bank_gold;
  // Example: with 500 on hand, 200 moves 200 and the bank gains 198. Typing 1, or any number above
  // 500, moves all 500 and the bank gains 495.
  std::int64_t taken = (amount == 1 || amount > gold) ? gold : amount;
  // Near the cap, less is taken so that the arrival after the fee still fits in the bank's room
  // under 2,147,483,647.
  if (taken > 0) taken = std::min(taken, largest_sum_arriving_within(kMaxGold - bank));
  return {to_gold(gold - taken), to_gold(bank + less_fee(taken))};
}

Purse withdraw_gold(Purse purse, std::int64_t amount) {
  if (amount <= 0) return purse;
  const std::int64_t gold = purse.gold;
  const std::int64_t bank = purse.bank_gold;
  const std::int64_t room = kMaxGold - gold;
  // Everything is paid out when 1 is typed, or when the amount plus its fee exceeds the balance.
  // Example: with 1000 in the bank, 995 needs 100,495 against 100,000, so the whole 1000 is paid
  // and 990 arrives.
  if (amount == 1 || amount * 101 > bank * 100) {
    std::int64_t paid = bank;
    if (paid > 0) paid = std::min(paid, largest_sum_arriving_within(room));
    return {to_gold(gold + less_fee(paid)), to_gold(bank - paid)};
  }
  // Otherwise the amount arrives in full, cut to the room left on hand, and the bank pays it plus
  // the fee. Example: 500 costs the bank 505.
  const std::int64_t arriving = std::min(amount, room);
  return {to_gold(gold + arriving), to_gold(bank - with_fee(arriving))};
}

namespace {

void show_courier_greeting(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "ZOQ_0005");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`Dark green`A beautiful well built woman wearing the insignia of the royal bank\n\r");
  kit.print("`Dark green`approaches.  She introduces herself as `dark cyan`Darezare `green`and states: \n\r");
  kit.print("\n\r");
  kit.print("`dark cyan`\"As a member of the Royal Couriers, I am\n\r");
  kit.print("authorized to perform all transactions\n\r");
  kit.print("for a modest fee.  What service may I\n\rprovide for you?\"\n\r");
  kit.print("\n\r");
  kit.print("     `bright green`D`Dark green`)eposit gold in the VESK bank\n\r");
  kit.print("     `bright green`W`Dark green`)ithdraw gold from the VESK bank\n\r");
  kit.print("\n\r");
  kit.print("     `bright green`R`Dark green`)eturn\n\r");
}

std::int64_t read_amount(Visit& visit) {
  // Up to nine digits, so the amount stays far below the 64-bit range used for the fee arithmetic.
  const std::string typed = visit.kit.input_string(9, '0', '9');
  return read_decimal_prefix(typed);
}

void save_player(Visit& visit) {
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

Purse purse_of(const PlayerRecord& player) { return {player.gold, player.bank_gold}; }

// The slot changes before the closing pause, so that a caller who hangs up
// there is saved with the transaction done.
void hand_over(Visit& visit, Purse after) {
  visit.player.gold = after.gold;
  visit.player.bank_gold = after.bank_gold;
}

void deposit(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print("`Cyan`\"How many coins do you wish to deposit?\"`dark green` asks Darezare.\n\r");
  kit.printf("`dark green`Deposit how many of your `bright green`%ld`dark green` gold pieces "
             "(`bright green`0`green` Cancels, `bright green`1 `green`ALL)? : `bright green`",
             static_cast<long>(visit.player.gold));
  const std::int64_t amount = read_amount(visit);
  // Zero or an empty entry cancels before anything changes, and nothing is saved then.
  if (amount <= 0) return;
  hand_over(visit, deposit_gold(purse_of(visit.player), amount));
  kit.print("\n\r`dark cyan`Darezare`green` takes the gold, and gives you a certificate of deposit.\n\r");
  kit.print("`dark green`She then leaves to make the deposit.\n\r");
  green_pause(visit);
  // The save comes after the pause; the record in memory already holds the transaction.
  save_player(visit);
}

void withdraw(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print("`Cyan`\"How much do you want to withdraw this time?\"`dark green` Darezare asks.\n\r");
  kit.printf("`dark green`Withdraw how many of your `bright green`%ld`dark green` gold pieces "
             "(`bright green`0`green` Cancels, `bright green`1`green` ALL)? : `bright green`",
             static_cast<long>(visit.player.bank_gold));
  const std::int64_t amount = read_amount(visit);
  if (amount <= 0) return;
  hand_over(visit, withdraw_gold(purse_of(visit.player), amount));
  kit.print("\n\r`dark cyan`Darezare`green` gives you the advance, and you quickly sign the withdrawal\n\r");
  kit.print("`dark green`certificate for the amount of the advance plus her fee.  She takes\n\r");
  kit.print("`dark green`the paper from you and leaves abruptly.\n\r");
  green_pause(visit);
  save_player(visit);
}

}  // namespace

void bank_courier(Visit& visit) {
  show_courier_greeting(visit);
  switch (key_wait(visit)) {
    case 'D':
      deposit(visit);
      break;
    case 'W':
      withdraw(visit);
      break;
    // The player is saved even though no transaction took place.
    default:  // R, Enter and every other key
      save_player(visit);
      break;
  }
}

}  // namespace kes
