// What happens when the player's hit points fall below 1: the fairy, the
// gypsy Zoredar, or death.
#pragma once

namespace kes {

struct Visit;

// The death check of the key wait, the menus and the fight. Returns when the
// player is alive, has been brought back, or died inside a battle (which
// then ends the visit itself); otherwise ends the visit (errorlevel 0).
void check_for_death(Visit& visit);

}  // namespace kes
