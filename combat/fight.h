// The fight that every battle shares.
#pragma once

#include <cstdint>

namespace kes {

struct Visit;

enum class FightMode { Warrior, Monster };

inline constexpr int kFightWon = 1;
inline constexpr int kFightLost = 0;
inline constexpr int kFightRan = -1;

// Warrior mode fights the opponent slot, monster mode visit.monster.
// kFightWon, kFightLost or kFightRan; the player's record in memory holds
// the changed hit points, gold, gems and experience; nothing is saved.
int fight(Visit& visit, std::int16_t ambush_range, FightMode mode);
void describe_opponent(Visit& visit, FightMode mode);

// ---- the strike arithmetic ----

// The random part of a strike is R(attack x 2 / 5).
std::int16_t strike_spread(std::int16_t attack);
// roll + attack x 4 / 5 - defense, each product truncated on its own; the
// sum is held to the 16-bit range (a very strong attacker never wraps round
// to a miss). At most 0 is a miss.
std::int16_t strike_damage(std::int16_t roll, std::int16_t attack, std::int16_t defense);
constexpr bool strike_misses(std::int32_t damage) { return damage <= 0; }
// A power move doubles the damage left after the defence.
constexpr std::int32_t power_move_damage(std::int16_t damage) { return 2 * std::int32_t{damage}; }
// Hit points after a blow, held to the 16-bit range: a deadly blow never
// wraps round to a healthy warrior.
std::int16_t hit_points_after(std::int16_t hit_points, std::int32_t damage);

// What killing an opponent brings.
struct Spoils {
  std::int32_t gold = 0;
  std::int32_t experience = 0;
  std::int16_t gems = 0;
  bool operator==(const Spoils&) const = default;
};
// A warrior pays his gold, his gems and a tenth of his experience.
Spoils warrior_spoils(std::int32_t gold, std::int32_t experience, std::int16_t gems);
// Adds without leaving the field's range.
std::int32_t add_gold(std::int32_t a, std::int32_t b);
std::int16_t add_gems(std::int16_t a, std::int16_t b);

}  // namespace kes
