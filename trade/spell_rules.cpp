/*
 * Holds the fixed reagent and spell tables and the arithmetic of casting, with no screen output. A
 * reagent maps a letter to an item number. A spell maps a recipe of reagent letters to a minimum
 * level, an effect and two divisors. spells.cpp looks up both tables here and passes the numbers
 * through the helpers below.
 */
#include "trade/spell_rules.h"

#include <algorithm>
#include <cctype>

#include "shell/doorkit/text_case.h"
#include "trade/item_rules.h"

namespace kes {

namespace {

// Every item number is negative, so each reagent is a record of SPECIAL.DAT.
constexpr Reagent kReagents[] = {
    {'A', "Belladona Sprig", -17}, {'B', "Dragon Claw", -18},    {'C', "Eye of Newt", -19},
    {'D', "Fairy Wing", -20},      {'E', "Bulb of Garlic", -21}, {'F', "Incense Stick", -22},
    {'G', "Night Mushroom", -23},  {'H', "Quartz Dust", -24},    {'I', "Wolfsbane Sprig", -25},
    {'J', "Nightshade", -27},      {'K', "Boktok Root", -28},    {'L', "Spider Silk", -29},
    {'M', "Toad Stools", -30},     {'N', "Flower of Shryad", -31}, {'O', "Krutak Tree Sap", -32},
    {'P', "Snake Scales", -13},
};

using E = SpellEffect;
// Spells are searched in table order. A recipe is compared as a whole string, so letter order
// counts: "ED" casts Light Healing, but "DE" matches nothing.
constexpr Spell kSpells[] = {
    {"ED", 1, "Light Healing", E::Heal, 4, 0},
    {"CAH", 2, "Fireball", E::Attack, 4, 6},
    {"IIF", 3, "Summon Wind", E::Attack, 4, 5},
    {"BGG", 4, "Burning Hands", E::Attack, 3, 5},
    {"FGGI", 5, "Plane Shift", E::Protect, 4, 0},
    {"DDHJ", 6, "Invisibility", E::Protect, 3, 0},
    {"ICBB", 7, "Increase Strength", E::Protect, 0, 3},
    {"DGEE", 8, "Cure Serious Wounds", E::Heal, 2, 0},
    {"KAADI", 9, "Lightning Bolt", E::Attack, 2, 4},
    {"BBPPL", 10, "Fire Shield", E::Protect, 3, 3},
    {"JIAAPD", 11, "Touch of Death", E::Attack, 2, 2},
    {"NJO", 12, "Confusion", E::Protect, 2, 0},
};

}  // namespace

std::span<const Reagent> reagents() { return kReagents; }

std::int16_t reagent_item(char letter) {
  // Any letter outside A to P, and any non-letter, gives 0.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Reagent& reagent : kReagents) {
    if (reagent.letter == upper) return reagent.item;
  }
  return 0;
}

std::span<const Spell> spells() { return kSpells; }

const Spell* find_spell(std::string_view formula, std::int16_t level) {
  for (const Spell& spell : kSpells) {
    if (spell.level <= level && equal_ignoring_case(formula, spell.recipe)) return &spell;
  }
  return nullptr;
}

std::int16_t healed_hit_points(std::int16_t hit_points, std::int16_t max_hit_points, int divisor) {
  const std::int16_t raised = add_to_stat(hit_points, max_hit_points / divisor);
  // Example: 10 of 40 hit points with divisor 4 rises to 20. With 50 of 40, the result stays 50,
  // because the larger of the old value and the capped value wins.
  return std::max(hit_points, std::min(raised, max_hit_points));
}

std::int16_t attack_wound(const Spell& spell, std::int16_t hit_points, std::int16_t roll) {
  // Example, Fireball against 60 hit points: a roll drawn up to 60 / 4 = 15, plus 60 / 6 = 10.
  return add_to_stat(roll, hit_points / spell.second);
}

std::int16_t protection_increase(std::int16_t stat, int divisor) {
  return divisor == 0 ? 0 : static_cast<std::int16_t>(stat / divisor);
}

bool boost_worn_off(std::int16_t boost, std::int16_t stamp, int minutes_left) {
  if (boost == 0 && stamp == 0) return false;
  // minutes_left counts down. A stamp of 30 wears off once 28 or fewer minutes remain.
  return minutes_left <= stamp - 2;
}

}  // namespace kes
