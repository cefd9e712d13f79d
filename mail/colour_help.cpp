#include "mail/colour_help.h"

#include "shell/visit.h"

namespace kes {

// Filled by the mail subsystem.
void colour_help(Visit&) {}

}  // namespace kes
