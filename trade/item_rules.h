// The arithmetic of items apart from the screens: what an item's dice do to
// a warrior, and what the trader pays for an item.
#pragma once

#include <cstdint>

#include "store/player_record.h"
#include "trade/item_record.h"

namespace kes {

// Strengths and hit points roll 0-50 per die, the others 0-8.
constexpr int kStatDieSides = 50;
constexpr int kPurseDieSides = 8;

// One application of an item's dice, each field rolled afresh.
struct ItemEffects {
  std::int32_t defense = 0;
  std::int32_t strength = 0;
  std::int32_t hit_points = 0;
  std::int32_t max_hit_points = 0;
  std::int32_t charm = 0;
  std::int32_t gold = 0;
  std::int32_t gems = 0;
  std::int32_t experience = 0;
  bool operator==(const ItemEffects&) const = default;
};

ItemEffects roll_item_effects(const ItemRecord& item);

// Adds (sign +1) or takes away (sign -1) the effects. A field that would
// pass its 16- or 32-bit range stops at the limit instead of wrapping into
// a warrior with negative strength or gold.
void apply_item_effects(PlayerRecord& player, const ItemEffects& effects, int sign);

std::int16_t add_to_stat(std::int16_t stat, std::int64_t change);
std::int32_t add_to_purse(std::int32_t purse, std::int64_t change);
// The sum of `dice` rolls as a 16-bit value, saturated rather than wrapped.
std::int16_t dice_total(std::int64_t sum);

// The trader pays price x (roll + 70) / 100 for an item, roll being 0-20.
std::int32_t sale_gold(std::int32_t price, int roll);
// The upper end of the gem draw for an item: its gem value + 2.
std::int16_t sale_gem_range(std::int16_t gem_value);
// Gems sold to the trader bring 100 gold each.
constexpr std::int32_t kGoldPerGem = 100;

constexpr bool is_healing_potion(int number) { return number == -6 || number == -7; }
constexpr bool is_passive(const ItemRecord& item) { return item.uses == 0; }

}  // namespace kes
