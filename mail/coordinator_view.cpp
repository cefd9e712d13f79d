/*
 * Lets the league coordinator read the league's warriors, but not change them.
 * run_coordinator_view resets the player slot and turns away anyone whose own realm is not 1. It
 * then builds the listing by score and either walks it whole or loops on the chooser. Both paths
 * load each warrior into the opponent slot and show him a free spy report.
 */
#include "mail/coordinator_view.h"

#include "mail/listings.h"
#include "mail/player_info.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"

namespace kes {

namespace {

constexpr std::int16_t kViewerHitPoints = 1000;

void view_chosen_warriors(Visit& visit) {
  while (choose_warrior(visit, "`cyan`View a list of warriors?",
                        "`cyan`Enter the name of the warrior to view:`bright cyan`", false) == 1) {
    load_player_record(visit, visit.opponent, visit.chooser.account, realm_mode(visit.chooser.realm));
    // Amount 0 with free_view true opens tiers 1 to 5; for any warrior of level 1 or more the
    // sixth stays shut, since it still needs 100 times the level even on a free view.
    spy_report(visit, visit.opponent, 0, true);
    visit.kit.print(
        "\n\r\n\r`cyan`Do you care to view another warrior? `bright cyan`Y`cyan`)es or "
        "`bright cyan`n`cyan`)o? ");
    // Any key but N, Enter included, goes round to the chooser again.
    if (key_wait(visit) == 'N') return;
  }
}

void view_every_warrior(Visit& visit) {
  for (const ListingEntry& entry : visit.listing) {
    load_player_record(visit, visit.opponent, entry.account, realm_mode(entry.realm));
    spy_report(visit, visit.opponent, 0, true);
    visit.kit.print("`cyan`Any key to continue or `bright cyan`q`cyan`)uit\n\r");
    if (key_wait(visit) == 'Q') return;
  }
  visit.kit.print("`cyan`End of list reached, press any key to exit\n\r");
  key_wait(visit);
}

}  // namespace

void run_coordinator_view(Visit& visit) {
  // No caller's warrior is loaded in this mode, yet the key waits run the
  // death check on the player slot.
  visit.player.hit_points = kViewerHitPoints;
  visit.player.dead = 0;
  visit.player.on_now = 0;
  if (visit.league.own_realm != 1) {
    visit.kit.print("`cyan`Sorry, but only the League Coordinator may view the player\n\r");
    visit.kit.print("`cyan`information.  He/she may NOT edit the data, only view it\n\r");
    green_pause(visit);
    return;
  }
  build_league_listing(visit, ListingOrder::ByScore);
  visit.kit.print(
      "`cyan`View `bright cyan`A`cyan`)ll players in order, `bright cyan`s`cyan`)ingle players or "
      "`bright cyan`q`cyan`)uit?\n\r");
  // Any key other than Q or S, Enter included, walks the whole listing.
  switch (key_wait(visit)) {
    case 'Q':
      return;
    case 'S':
      view_chosen_warriors(visit);
      return;
    default:
      view_every_warrior(visit);
      return;
  }
}

}  // namespace kes
