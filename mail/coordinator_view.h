// The league coordinator's read-only view of the warriors (the view mode).
#pragma once

namespace kes {

struct Visit;

void run_coordinator_view(Visit& visit);

}  // namespace kes
