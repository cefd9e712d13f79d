#include "mail/coordinator_view.h"

#include "shell/visit.h"

namespace kes {

void run_coordinator_view(Visit& visit) {
  visit.kit.printf("`bright white`The coordinator view is not available in this version.\n\r");
}

}  // namespace kes
