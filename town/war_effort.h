// The war effort: the realm's warriors pool gold for an army and vote the
// realm it invades; the army leaves once the pot reaches its price.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes {

struct Visit;
struct LeagueSettings;

// The town menu's war effort service.
void war_effort_menu(Visit& visit);

// WARINFO.DAT: the gold collected, then one vote byte per local account.
inline constexpr std::size_t kWarVoteSlots = 150;
inline constexpr std::size_t kWarChestSize = 4 + kWarVoteSlots;

struct WarChest {
  std::int32_t gold = 0;
  std::array<std::uint8_t, kWarVoteSlots> votes{};  // 0 = don't care

  bool operator==(const WarChest&) const = default;
};

// Adds a contribution to the pot, holding the file from its read to its
// write; false (after the message) when the file cannot be opened.
bool add_war_gold(Visit& visit, std::int32_t amount);

// A short file reads as its bytes followed by zeros.
WarChest decode_war_chest(std::string_view bytes);
std::string encode_war_chest(const WarChest& chest);

// The price of an army for a realm of `warriors` players.
std::int64_t army_price(int warriors, const LeagueSettings& settings);

// Votes per number 0 to 256.
using WarVoteCounts = std::array<int, 257>;
WarVoteCounts count_war_votes(const WarChest& chest);
// The number with the most votes among the league's `realms` realms (ties
// to the lower number); nothing when no realm has a vote, and the army then
// goes to a realm drawn at random.
std::optional<int> voted_target(const WarVoteCounts& counts, int realms);

// The notice that tells this realm's warriors where the army went.
std::string army_notice_text(std::string_view realm_name);

}  // namespace kes
