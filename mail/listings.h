// Listings of the warriors of this realm and of the league, score tables,
// and the chooser that picks any warrior of the league.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kes {

struct Visit;
struct RealmLink;
struct ListingEntry;

inline constexpr int kEveryRealm = -5;
inline constexpr int kTopFifteen = -4;

void list_local_players(Visit& visit);
// `selector`: kEveryRealm, kTopFifteen or one realm number.
void list_league_players(Visit& visit, int selector, bool living_only);
// On success the chooser result (visit.chooser) is set and the warrior is
// in the opponent slot.
bool find_league_warrior(Visit& visit, std::string_view text);
// 1 when a warrior was picked (visit.chooser set), 0 when the caller quit.
int choose_warrior(Visit& visit, std::string_view question, std::string_view name_prompt,
                   bool living_only);
void score_menu(Visit& visit);
// The main menu's listings: every warrior of the league, and the top 15.
void list_every_league_player(Visit& visit);
void list_top_players(Visit& visit);
void list_participating_realms(Visit& visit, bool averages);

// The 79-character rule under a column heading: the box-drawing line for
// ANSI callers, dashes for plain text.
void print_rule(Visit& visit);

// One realm's line of the participating-BBSs listing. The sums wrap as the
// stored widths do: 256 warriors count as 0 players.
struct RealmScore {
  std::uint8_t realm = 0;
  std::uint16_t wins = 0;
  std::uint16_t kills = 0;
  std::uint8_t players = 0;
};

// Wins, then kills, then players, each higher first.
bool ranks_above(const RealmScore& a, const RealmScore& b);
// Inserts `score` into the ranking below every realm that does not rank
// below it, so realms that tie keep the order in which they came.
void insert_realm_score(std::vector<RealmScore>& ranked, const RealmScore& score);
// Every realm of `links`, in table order, summed (or averaged) over the
// listing entries of that realm and ranked.
std::vector<RealmScore> realm_scores(const std::vector<RealmLink>& links,
                                     const std::vector<ListingEntry>& listing, bool averages);

}  // namespace kes
