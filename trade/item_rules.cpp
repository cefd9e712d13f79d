/*
 * Rolls an item's dice into ItemEffects, applies them to a PlayerRecord, and works out what the
 * trader pays. Every sum is done in 64 bits and passed through saturate, which clamps it to the
 * target's range, so stats stop at their limits rather than wrap.
 */
#include "trade/item_rules.h"

#include <algorithm>
#include <limits>

#include "trade/inventory.h"

namespace kes {

namespace {

// Clamps the value to T's range; for int16, 40000 becomes 32767 and -40000 becomes -32768.
template <typename T>
T saturate(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

}  // namespace

ItemEffects roll_item_effects(const ItemRecord& item) {
  ItemEffects effects;
  // Defense, strength and both hit point fields use 50-sided dice. Charm, gold, gems and
  // experience use 8-sided dice.
  effects.defense = roll_dice(item.defense_dice, kStatDieSides);
  effects.strength = roll_dice(item.strength_dice, kStatDieSides);
  effects.hit_points = roll_dice(item.hit_point_dice, kStatDieSides);
  effects.max_hit_points = roll_dice(item.max_hit_point_dice, kStatDieSides);
  effects.charm = roll_dice(item.charm_dice, kPurseDieSides);
  effects.gold = roll_dice(item.gold_dice, kPurseDieSides);
  effects.gems = roll_dice(item.gem_dice, kPurseDieSides);
  effects.experience = roll_dice(item.experience_dice, kPurseDieSides);
  return effects;
}

std::int16_t add_to_stat(std::int16_t stat, std::int64_t change) {
  return saturate<std::int16_t>(stat + change);
}

std::int32_t add_to_purse(std::int32_t purse, std::int64_t change) {
  return saturate<std::int32_t>(purse + change);
}

std::int16_t dice_total(std::int64_t sum) { return saturate<std::int16_t>(sum); }

void apply_item_effects(PlayerRecord& player, const ItemEffects& effects, int sign) {
  // Any negative sign removes the effects; any other sign, including 0, adds them.
  const std::int64_t s = sign < 0 ? -1 : 1;
  player.defense = add_to_stat(player.defense, s * effects.defense);
  player.strength = add_to_stat(player.strength, s * effects.strength);
  player.hit_points = add_to_stat(player.hit_points, s * effects.hit_points);
  player.max_hit_points = add_to_stat(player.max_hit_points, s * effects.max_hit_points);
  player.charm = add_to_stat(player.charm, s * effects.charm);
  player.gold = add_to_purse(player.gold, s * effects.gold);
  // Gems are held as a 16-bit stat, while gold and experience are 32-bit purses.
  player.gems = add_to_stat(player.gems, s * effects.gems);
  player.experience = add_to_purse(player.experience, s * effects.experience);
}

std::int32_t sale_gold(std::int32_t price, int roll) {
  // The product is taken in 64 bits. Example: price 400 with roll 10 gives 400 × 80 / 100 = 320.
  return saturate<std::int32_t>(static_cast<std::int64_t>(price) * (roll + 70) / 100);
}

std::int16_t sale_gem_range(std::int16_t gem_value) {
  return saturate<std::int16_t>(static_cast<std::int64_t>(gem_value) + 2);
}

}  // namespace kes
