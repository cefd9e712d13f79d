// Alliances and the magistrate.
#pragma once

namespace kes {

struct Visit;

// True when `realm` is one of this realm's allies (ALLYINFO.<own realm>).
bool is_ally(Visit& visit, int realm);
// The town menu's alliances service.
void alliances_menu(Visit& visit);

}  // namespace kes
