#include "config/config_editor.h"

#include "shell/visit.h"

namespace kes {

void run_config_editor(Visit& visit) {
  visit.kit.printf("`bright white`The configuration editor is not available in this version.\n\r");
}

}  // namespace kes
