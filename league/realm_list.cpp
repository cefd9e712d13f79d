/*
 * Lists the league's linked realms on a cleared screen headed by screen KESVA003, two to a row and
 * numbered from 1 in table order. A game with no realm of its own (own_realm 0) gets a notice
 * instead of the list.
 */
#include "league/league_table.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {

namespace {

constexpr int kRealmsPerPage = 24;

void start_realm_page(Visit& visit) {
  clear_screen(visit);
  show_screen(visit, "KESVA003");
}

}  // namespace

void show_realm_list(Visit& visit) {
  start_realm_page(visit);
  if (visit.league.own_realm == 0) {
    visit.kit.printf("\n\r`bright cyan`This Game has NOT been setup for Inter-BBS\n\r");
    return;
  }
  const auto& links = visit.league.links;
  const int count = static_cast<int>(links.size());
  for (int left = 1; left <= count; left += 2) {
    visit.kit.printf("   `bright cyan`%3d`cyan`) - `bright white`%-25.25s  ", left,
                     links[left - 1].link_name.c_str());
    const int right = left + 1;
    if (right <= count) {
      visit.kit.printf("`bright cyan`%3d`cyan`) - `bright white`%-25.25s\n\r", right,
                       links[right - 1].link_name.c_str());
    }
    // Tested on the even number, so a row is complete before the pause; e.g. 24 realms end with a
    // pause and a fresh page.
    if (right <= count && right % kRealmsPerPage == 0) {
      cyan_pause(visit);
      start_realm_page(visit);
    }
  }
  visit.kit.printf("\n\r");
}

}  // namespace kes
