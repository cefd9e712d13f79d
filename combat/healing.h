// Healing for gold, the gypsy's pools, and the rules of death and
// resurrection.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kes {

struct Visit;

// Heals the player for gold; changes only the record in memory.
// `windowed` false always uses plain text (node action processing).
void quick_heal(Visit& visit, bool windowed);
// The main menu's Q: the windowed quick heal, then the warrior is saved.
void quick_heal_from_menu(Visit& visit);
// Adds to the gypsy's pools in GYPSY.DAT.
void gypsy_deposit(Visit& visit, std::int32_t gold, std::int16_t gems);

// ---- quick heal ----

// What a quick heal costs and brings: gold from hand and bank, hit points.
struct Healing {
  std::int32_t from_hand = 0;
  std::int32_t from_bank = 0;
  std::int32_t healed = 0;
  bool operator==(const Healing&) const = default;
};
// 10 gold per hit point per level, from the hand first, then the bank; too
// little gold buys as many whole hit points as it pays for and is spent whole.
Healing quick_heal_cost(std::int16_t hit_points, std::int16_t max_hit_points, std::int16_t level,
                        std::int32_t gold, std::int32_t bank_gold);

// ---- the gypsy's pools (GYPSY.DAT, 62 bytes) ----

constexpr std::size_t kGypsyFileSize = 62;
constexpr std::int64_t kGypsyGoldCap = 10000000;
constexpr std::int32_t kGypsyGemCap = 3000;

struct GypsyPools {
  std::int32_t gold = 0;
  std::int16_t gems = 0;
  std::array<std::uint8_t, 56> reserved{};  // written back as read
  bool operator==(const GypsyPools&) const = default;
};
GypsyPools decode_gypsy(std::span<const std::uint8_t, kGypsyFileSize> bytes);
std::array<std::uint8_t, kGypsyFileSize> encode_gypsy(const GypsyPools& pools);
// A pool that the deposit would take past its cap is halved instead.
GypsyPools apply_deposit(GypsyPools pools, std::int32_t gold, std::int16_t gems);

// ---- death and resurrection ----

// Whether Zoredar may still be asked: a limit of -1 never runs out.
constexpr bool resurrection_left(std::int8_t limit, std::int16_t resurrections_today) {
  return limit == -1 || limit > resurrections_today;
}
// 20 gold per maximum hit point per level.
std::int64_t resurrection_price(std::int16_t max_hit_points, std::int16_t level);
// The dead lose a tenth of their experience.
constexpr std::int32_t experience_after_death(std::int32_t experience) { return experience - experience / 10; }

}  // namespace kes
