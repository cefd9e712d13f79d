// Whatever other warriors did to the caller waits in his message file
// <account>.MSG. read_incoming_messages (shell/background.h) takes the file
// over as the work copy <account>.TMP and, record by record, writes the
// event letter, fights the invading soldier or monster, applies the values,
// shows the message and the changes, and offers a reply to mail.
//
// A reading that ends early (hang-up, time up, crash) loses nothing and
// applies nothing twice: <account>.POS tells where the reading of the work
// copy stands and whether the values of the record there are already in the
// warrior (who is saved before that is noted). The next reading goes on
// there before it takes over a new message file: the record in hand is
// shown again without being applied again, a battle broken off is fought
// again, and the records after it follow.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "league/league_message.h"
#include "store/player_record.h"

namespace kes {

// The values of `message` applied to `player` in the order gold, bank,
// experience, gems, defense, strength, charm, hit points, maximum hit
// points, player kills: a loss larger than what the caller has becomes what
// he has (and the message says so), and no field goes below 0 or past its
// range.
void apply_message_values(LeagueMessage& message, PlayerRecord& player);

// Any value field or the item is not 0.
bool has_changes(const LeagueMessage& message);

// The lines of a message text as shown: only its first 1,051 characters are
// looked at, every CR LF or LF CR pair ends a line, and what follows the
// last pair is not shown.
std::vector<std::string_view> message_lines(std::string_view text);
constexpr std::size_t kShownTextBytes = 1051;

// Where a reading of the work copy stands.
struct ReadingPlace {
  std::uint32_t offset = 0;  // the first record not yet done
  bool applied = false;      // that record's values are already in the warrior
  bool operator==(const ReadingPlace&) const = default;
};
constexpr std::size_t kReadingPlaceSize = 5;

}  // namespace kes
