// The main menu, from which the caller reaches every service, and the town
// menu with the services that act on whole realms.
#pragma once

#include <span>

namespace kes {

struct Visit;

// Runs until the caller journeys back (J).
void main_menu(Visit& visit);
// Runs until the caller walks back (W, Enter or line feed).
void town_menu(Visit& visit);

// What follows a service chosen from the main menu.
enum class AfterService { Nothing, CyanPause, GreenPause, SaveToRealm };

// One key of a menu. A key whose service is not there (null) shows the menu
// again, as any key the menu does not know.
struct MenuChoice {
  char key;
  void (*service)(Visit&);
  AfterService after;
};

std::span<const MenuChoice> main_menu_choices();
std::span<const MenuChoice> town_menu_choices();

}  // namespace kes
