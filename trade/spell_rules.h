// The reagents, the recipes and the arithmetic of the spells.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kes {

struct Reagent {
  char letter;
  const char* name;
  std::int16_t item;
};

// A to P, in the order of their letters.
std::span<const Reagent> reagents();
// The item number of the reagent of a letter (case ignored); 0 for none.
std::int16_t reagent_item(char letter);

enum class SpellEffect { Heal, Attack, Protect };

struct Spell {
  const char* recipe;
  std::int16_t level;
  const char* name;
  SpellEffect effect;
  // Heal: hit points += max / first. Attack: R(HP / first) + HP / second.
  // Protect: defense += defense / first, strength += strength / second
  // (0 = that field is left alone).
  int first;
  int second;
};

std::span<const Spell> spells();
// The first spell whose recipe equals the formula (case ignored) and whose
// level the warrior has reached; null for none.
const Spell* find_spell(std::string_view formula, std::int16_t level);

// Healing raises the hit points to at most the maximum, and never lowers
// hit points that a potion has lifted above it.
std::int16_t healed_hit_points(std::int16_t hit_points, std::int16_t max_hit_points, int divisor);
// The wound of an attack spell on an opponent of `hit_points`, `roll` being
// R(hit_points / first).
std::int16_t attack_wound(const Spell& spell, std::int16_t hit_points, std::int16_t roll);
// A stat's increase by a protective spell: stat / divisor (0 when divisor 0).
std::int16_t protection_increase(std::int16_t stat, int divisor);

// A boost wears off once two minutes of the caller's time have passed since
// the cast that stamped it; nothing ever stamped never wears off.
bool boost_worn_off(std::int16_t boost, std::int16_t stamp, int minutes_left);

}  // namespace kes
