#include "shell/background.h"

#include "shell/visit.h"

namespace kes {

// Node actions, the death check and incoming messages belong to the node,
// combat and league subsystems; until those exist there is nothing to do
// between keys.
void check_node_actions(Visit&, bool) {}
void death_check(Visit&) {}
void read_incoming_messages(Visit&) {}

}  // namespace kes
