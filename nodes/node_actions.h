// Announcements to the callers on the other nodes.
#pragma once

#include <string_view>

namespace kes {

struct Visit;

// Queues `keyword` ("LOGONNOW!", "LOGOFFNOW!", "DEAD!USER", "FAIRYALIVE",
// "REVIVEUSER") with `name` for every other node with a caller in the module.
void announce(Visit& visit, std::string_view name, std::string_view keyword);

}  // namespace kes
