/*
 * Runs the main menu and the town menu as loops driven by tables. Each pass draws the menu's text,
 * waits through key_wait for an upper-cased key, looks the key up in the menu's MenuChoice table,
 * and runs the chosen service and then its AfterService step. Before drawing, each main-menu pass
 * also handles node actions, the death check and incoming messages. J leaves the main menu. W,
 * Enter or a line feed leaves the town menu, which the main menu reaches through its V entry.
 */
#include "shell/menus.h"

#include "combat/battles.h"
#include "combat/healing.h"
#include "mail/composer.h"
#include "mail/listings.h"
#include "mail/player_info.h"
#include "nodes/presence.h"
#include "nodes/telegram.h"
#include "shell/background.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "town/alliances.h"
#include "town/scribe.h"
#include "town/town_services.h"
#include "town/war_effort.h"
#include "trade/bank_courier.h"
#include "trade/inventory.h"
#include "trade/trader.h"

namespace kes {

namespace {

// A bare line feed counts as a way out of the town menu, just as Enter does.
constexpr char kLineFeed = '\n';

// Adapts inventory_screen, which takes a second argument, to the void(Visit&) shape that a
// MenuChoice service needs.
void check_inventory(Visit& visit) { inventory_screen(visit, false); }

// A service not yet in the program is null: its key shows the menu again.
constexpr MenuChoice kMainMenuChoices[] = {
    {'B', bank_courier, AfterService::Nothing},
    {'F', find_an_enemy, AfterService::SaveToRealm},
    {'S', send_message, AfterService::Nothing},
    {'T', trader, AfterService::Nothing},
    {'V', town_menu, AfterService::Nothing},
    {'C', check_inventory, AfterService::Nothing},
    {'L', list_every_league_player, AfterService::CyanPause},
    {'N', send_telegram, AfterService::Nothing},
    {'O', list_online, AfterService::GreenPause},
    {'Q', quick_heal_from_menu, AfterService::Nothing},
    {'R', list_top_players, AfterService::CyanPause},
    {'W', list_local_players, AfterService::GreenPause},
    {'Y', player_information, AfterService::Nothing},
};

// No town entry has an after-step, so each service goes straight back to the town menu's redraw.
constexpr MenuChoice kTownMenuChoices[] = {
    {'A', alliances_menu, AfterService::Nothing},
    {'L', war_effort_menu, AfterService::Nothing},
    {'F', terrorist_menu, AfterService::Nothing},
    {'G', church_menu, AfterService::Nothing},
    {'T', scribe_menu, AfterService::Nothing},
    {'V', conjurer_menu, AfterService::Nothing},
};

void draw_main_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA001");
  // With ANSI the cursor returns to the top-left corner, so the menu text starts at the top over
  // the screen just shown.
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`Dark green`The battles have been raging between the realms for several months now,\n\r");
  kit.print("`Dark green`and they are taking their toll.  Many warriors have fallen, but others\n\r");
  kit.print("`Dark green`have learned to excell in this time of darkness.  Your realm is among\n\r");
  kit.print("`Dark green`those seeking dominance, but it will take mighty warriors working\n\r");
  kit.print("`Dark green`together to bring this land under the control of your realm!\n\r");
  kit.print("`bright green`B`green`)ank courier\n\r");
  kit.print("`bright green`F`green`)ind an enemy to battle!\n\r");
  kit.print("`bright green`S`green`)end a message\n\r");
  kit.print("`bright green`T`green`)alk with the Trader\n\r");
  kit.print("`bright green`V`green`)isit with the locals\n\r\n\r");
  kit.print("`bright green`C`green`)heck your inventory\n\r");
  kit.print("`bright green`L`green`)ist all Inter-BBS warriors\n\r");
  kit.print("`bright green`N`green`)ew Telegram\n\r");
  kit.print("`bright green`O`green`)thers on-line now\n\r");
  kit.print("`bright green`Q`green`)uick heal\r\n");
  kit.print("`bright green`R`green`)ecall the names of the top warriors\r\n");
  kit.print("`bright green`W`green`)arriors in your realm\n\r");
  kit.print("`bright green`Y`green`)our information\n\r");
  kit.print("\n\r`bright green`J`Dark green`)ourney back\n\r");
}

void draw_town_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA018");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`You walk into the small town and are amazed by how light-hearted the mood\n\r");
  kit.print("of the patrons is.  It is almost like they do not realize that the great\n\r");
  kit.print("war is being fought throughout all of the realms. Or they have\n\r");
  kit.print("simply grown accustomed to the constant fighting.  Either way, it is\n\r");
  kit.print("a refreshing change.\n\r\n\r");
  kit.print("`bright green`A`green`)lliances\n\r");
  kit.print("`bright green`L`green`)isten to the young woman\n\r");
  kit.print("`bright green`F`green`)ind a terrorist \n\r");
  kit.print("`bright green`G`green`)o to the church\n\r");
  kit.print("`bright green`T`green`)alk with a Scribe\n\r");
  kit.print("`bright green`V`green`)isit the conjurer\n\r");
  kit.print("\n\r`bright green`W`green`)alk back\r\n");
}

// A linear search: the first entry with the key wins, and nullptr means the table does not have
// the key.
const MenuChoice* choice_for(std::span<const MenuChoice> choices, int key) {
  for (const MenuChoice& choice : choices) {
    if (choice.key == key) return &choice;
  }
  return nullptr;
}

void run_choice(Visit& visit, const MenuChoice* choice) {
  // An unknown key or a null service does nothing, so the caller's loop simply redraws the menu.
  if (choice == nullptr || choice->service == nullptr) return;
  choice->service(visit);
  switch (choice->after) {
    case AfterService::Nothing:
      break;
    case AfterService::CyanPause:
      cyan_pause(visit);
      break;
    case AfterService::GreenPause:
      green_pause(visit);
      break;
    case AfterService::SaveToRealm:
      // Only the F entry uses this step; the record is written in the mode that realm_mode gives
      // for the player's realm.
      save_player_record(visit, visit.player, visit.player.account, realm_mode(visit.player.realm));
      break;
  }
}

}  // namespace

// The spans view the static tables, so they stay valid for the whole run.
std::span<const MenuChoice> main_menu_choices() { return kMainMenuChoices; }
std::span<const MenuChoice> town_menu_choices() { return kTownMenuChoices; }

void main_menu(Visit& visit) {
  for (;;) {
    // Whatever arrived while the caller was in a service shows before the menu.
    check_node_actions(visit, false);
    death_check(visit);
    read_incoming_messages(visit);
    draw_main_menu(visit);
    const int key = key_wait(visit);
    // J is tested before the table lookup and has no entry of its own.
    if (key == 'J') return;
    run_choice(visit, choice_for(kMainMenuChoices, key));
  }
}

void town_menu(Visit& visit) {
  for (;;) {
    draw_town_menu(visit);
    const int key = key_wait(visit);
    // Returning here ends the service that run_choice started for the main menu's V entry, so
    // control goes back to the main menu's loop.
    if (key == 'W' || key == kKeyEnter || key == kLineFeed) return;
    run_choice(visit, choice_for(kTownMenuChoices, key));
  }
}

}  // namespace kes
