#include "shell/background.h"

#include "combat/death.h"
#include "shell/visit.h"

namespace kes {

// Node actions are taken in nodes/node_actions.cpp, the incoming messages
// read by the league (league/incoming_messages.cpp).
void death_check(Visit& visit) { check_for_death(visit); }

}  // namespace kes
