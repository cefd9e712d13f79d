// The start-of-visit checks against duplicate players and illegal add-ons.
#pragma once

namespace kes {

struct Visit;

void run_player_checks(Visit& visit);

}  // namespace kes
