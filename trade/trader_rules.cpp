#include "trade/trader_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace kes {

// A percentage in INTERBBS.CFG below 0 or above 100 would pay the sender
// or take gold from the recipient: the fee stays between 0 and the amount.
std::int32_t transfer_fee(float fraction, std::int32_t amount) {
  if (amount <= 0) return 0;
  const double fee = std::trunc(static_cast<double>(fraction) * static_cast<double>(amount));
  if (!(fee > 0)) return 0;  // also a fraction that is not a number
  return static_cast<std::int32_t>(std::min<double>(fee, amount));
}

bool over_day_limit(std::int64_t sent_today, std::int64_t amount, std::int64_t limit) {
  return limit != -1 && sent_today + amount > limit;
}

bool may_see_wares(std::int8_t count_before, std::int8_t limit) { return count_before < limit; }

std::int8_t counted_once_more(std::int8_t count) {
  return count == std::numeric_limits<std::int8_t>::max() ? count : static_cast<std::int8_t>(count + 1);
}

}  // namespace kes
