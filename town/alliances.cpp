#include "town/alliances.h"

#include "shell/visit.h"

namespace kes {

// Filled by the alliances service.
bool is_ally(Visit&, int) { return false; }
void alliances_menu(Visit&) {}

}  // namespace kes
