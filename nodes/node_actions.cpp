#include "nodes/node_actions.h"

#include "shell/visit.h"

namespace kes {

// The node action queues come with the multi-node subsystem; until then an
// announcement reaches nobody.
void announce(Visit&, std::string_view, std::string_view) {}

}  // namespace kes
