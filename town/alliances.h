// Alliances and the magistrate.
#pragma once

#include <array>
#include <cstdint>

namespace kes {

struct Visit;

// True when `realm` is one of this realm's allies (ALLYINFO.<own realm>).
bool is_ally(Visit& visit, int realm);
// The town menu's alliances service.
void alliances_menu(Visit& visit);

// ALLYINFO.<n>: one byte per realm slot, 1 = ally, anything else war.
inline constexpr std::size_t kAllySlots = 257;
// MAGIINFO.<n>: one byte per local account, the account voted for or 255.
inline constexpr std::size_t kVoteSlots = 150;
inline constexpr std::uint8_t kNoVote = 255;

using AllyTable = std::array<std::uint8_t, kAllySlots>;
using VoteTable = std::array<std::uint8_t, kVoteSlots>;
using VoteCounts = std::array<int, kVoteSlots>;

VoteCounts count_votes(const VoteTable& votes);
// The account with the most votes; a tie goes to the lower account, and no
// votes at all make account 0 the magistrate.
int magistrate_of(const VoteTable& votes);
// An ally becomes an enemy, anything else an ally.
void flip_alliance(AllyTable& allies, std::size_t slot);
// Whether the warrior of `account` has a place in the vote table.
constexpr bool has_vote_slot(int account) { return account >= 0 && account < static_cast<int>(kVoteSlots); }

}  // namespace kes
