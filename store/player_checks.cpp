#include "store/player_checks.h"

#include "shell/visit.h"

namespace kes {

// The duplicate-player and illegal add-on checks are not part of this version.
void run_player_checks(Visit&) {}

}  // namespace kes
