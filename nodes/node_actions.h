// Announcements to the callers on the other nodes.
#pragma once

#include <string_view>

namespace kes {

struct Visit;

// Queues `action` ("LOGONNOW!", "LOGOFFNOW!", ...) with `name` for every
// other node with a caller in the module.
void broadcast_node_action(Visit& visit, std::string_view action, std::string_view name);

}  // namespace kes
