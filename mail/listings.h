// Listings of the warriors of this realm and of the league, score tables,
// and the chooser that picks any warrior of the league.
#pragma once

#include <string_view>

namespace kes {

struct Visit;

inline constexpr int kEveryRealm = -5;
inline constexpr int kTopFifteen = -4;

void list_local_players(Visit& visit);
// `selector`: kEveryRealm, kTopFifteen or one realm number.
void list_league_players(Visit& visit, int selector, bool living_only);
// On success the chooser result (visit.chooser) is set.
bool find_league_warrior(Visit& visit, std::string_view text);
// 1 when a warrior was picked (visit.chooser set), 0 when the caller quit.
int choose_warrior(Visit& visit, std::string_view question, std::string_view name_prompt,
                   bool living_only);
void score_menu(Visit& visit);
void list_participating_realms(Visit& visit, bool averages);

}  // namespace kes
