#include "mail/listings.h"

#include "shell/visit.h"

namespace kes {

// Filled by the listings subsystem.
void list_local_players(Visit&) {}
void list_league_players(Visit&, int, bool) {}
bool find_league_warrior(Visit&, std::string_view) { return false; }
int choose_warrior(Visit&, std::string_view, std::string_view, bool) { return 0; }
void score_menu(Visit&) {}
void list_participating_realms(Visit&, bool) {}

}  // namespace kes
