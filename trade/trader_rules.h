// The trader's arithmetic apart from his screens: his fee, the day limits
// of transfers and the counting of visits to his wares.
#pragma once

#include <cstdint>

namespace kes {

// The whole part of fraction x amount, the single-precision fraction taken
// as it is stored: 2 % of 1,000 is 19 (0.0199999995529651641845703125 x
// 1,000), not 20.
std::int32_t transfer_fee(float fraction, std::int32_t amount);

// A day limit of -1 never refuses; any other refuses when what was sent
// today and the amount together pass it.
bool over_day_limit(std::int64_t sent_today, std::int64_t amount, std::int64_t limit);

// A request to see the wares counts one at once, and a visit to the buy
// screen one more when it ends; the screen opens while the count before
// the request is below the limit.
bool may_see_wares(std::int8_t count_before, std::int8_t limit);
// The daily counter one higher; it stays at its top rather than wrapping
// round to a negative count that would open the wares again.
std::int8_t counted_once_more(std::int8_t count);

}  // namespace kes
