// The work that runs while a caller sits at a menu: node actions from other
// nodes, the death check and new incoming messages. The key wait and the
// main menu call these; their subsystems fill them in.
#pragma once

namespace kes {

struct Visit;

void check_node_actions(Visit& visit, bool interactive);
void death_check(Visit& visit);
void read_incoming_messages(Visit& visit);

}  // namespace kes
