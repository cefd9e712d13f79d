#include "shell/background.h"

#include "combat/death.h"
#include "shell/visit.h"

namespace kes {

// Node actions belong to the node subsystem; until it exists there is
// nothing to do for them between keys. The incoming messages are read by
// the league (league/incoming_messages.cpp).
void check_node_actions(Visit&, bool) {}
void death_check(Visit& visit) { check_for_death(visit); }

}  // namespace kes
