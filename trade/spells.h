// Spells cast from reagents.
#pragma once

#include <cstdint>
#include <string_view>

namespace kes {

struct Visit;

// What the protective spells added to defense and strength, and the
// caller's minutes left at the latest cast of each. Kept for the visit only.
struct SpellBoosts {
  std::int16_t defense = 0;
  std::int16_t defense_stamp = 0;
  std::int16_t attack = 0;
  std::int16_t attack_stamp = 0;
};

void spell_menu(Visit& visit);
// True when every letter of `formula` names a reagent the player carries;
// then one use of each has been taken. False (nothing taken) otherwise.
bool take_reagents(Visit& visit, std::string_view formula);
// Ends the boosts whose time has run out; called by the death check.
void expire_spells(Visit& visit);
// Takes every boost off the player's record; the visit ends.
void end_spells(Visit& visit);

}  // namespace kes
