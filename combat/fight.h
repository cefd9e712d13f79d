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

}  // namespace kes
