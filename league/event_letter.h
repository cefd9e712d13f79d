// Event letters: a league event that arrives as a bare keyword with raw
// values (CLEAN 40 20, ROB 30, SPOILS ...) becomes a short letter from a
// townsperson, and each percentage becomes an amount of the caller's own
// values.
#pragma once

#include <cstdint>
#include <string_view>

#include "league/league_message.h"
#include "store/player_record.h"

namespace kes {

// When `message` is an ordinary record (action 0) whose text is one of the
// event codes (letter case ignored): converts its fields for `caller`,
// replaces the text with the letter and sender_name with the signer, and
// returns true. `message.sender_name` holds the sending warrior's name on
// the way in; `sender_realm` is the name of the sender's realm. Any other
// record is left as it is.
bool write_event_letter(LeagueMessage& message, const PlayerRecord& caller,
                        std::string_view sender_realm);

// ---- the arithmetic ----

// f percent of v: the whole part of v x (f / 100), in floating point,
// truncated toward zero and held to the field's range.
std::int16_t percent_of(std::int64_t v, std::int32_t f);
std::int32_t percent_of_long(std::int64_t v, std::int32_t f);

// The gains a cleaned-up town brings are cut so that the caller's value
// reaches no more than this.
constexpr std::int16_t kCleanCap = 32000;

}  // namespace kes
