// Spells cast from reagents.
#pragma once

namespace kes {

struct Visit;

void spell_menu(Visit& visit);
// Ends the boosts whose time has run out; called by the death check.
void expire_spells(Visit& visit);

}  // namespace kes
