// Temporary: the title screen and the main menu until they land.
#include "shell/visit.h"

namespace kes {
void title_screen(Visit&) {}
void main_menu(Visit& visit) {
  visit.kit.printf("J)ourney back\n\r");
  while (visit.kit.get_key(true) != 'J') {
  }
}
}  // namespace kes
