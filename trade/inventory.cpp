#include "trade/inventory.h"

#include "shell/visit.h"

namespace kes {

// Filled by the items subsystem.
bool load_item(Visit&, int) { return false; }
int find_item_slot(const Visit&, int) { return -1; }
std::int16_t roll_dice(int, int) { return 0; }
bool add_item(Visit&, int, int) { return false; }
void use_item(Visit&, int) {}
void list_inventory(Visit&) {}
void view_item(Visit&, int) {}
void inventory_screen(Visit&, bool) {}

}  // namespace kes
