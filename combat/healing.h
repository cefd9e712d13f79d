// Healing for gold and the gypsy's pools.
#pragma once

#include <cstdint>

namespace kes {

struct Visit;

// Heals the player for gold; changes only the record in memory.
// `windowed` false always uses plain text (node action processing).
void quick_heal(Visit& visit, bool windowed);
// Adds to the gypsy's pools in GYPSY.DAT.
void gypsy_deposit(Visit& visit, std::int32_t gold, std::int16_t gems);

}  // namespace kes
