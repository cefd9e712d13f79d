#include "trade/spells.h"

#include "shell/visit.h"

namespace kes {

// Filled by the spells subsystem.
void spell_menu(Visit&) {}
void expire_spells(Visit&) {}

}  // namespace kes
