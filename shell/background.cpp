#include "shell/background.h"

#include "combat/death.h"
#include "shell/visit.h"

namespace kes {

// Node actions and incoming messages belong to the node and league
// subsystems; until those exist there is nothing to do for them between keys.
void check_node_actions(Visit&, bool) {}
void death_check(Visit& visit) { check_for_death(visit); }
void read_incoming_messages(Visit&) {}

}  // namespace kes
