// The twenty inventory slots and the item files.
#pragma once

#include <cstdint>

namespace kes {

struct Visit;

// Loads item `number` (>= 1 TREASURE.DAT, <= -1 SPECIAL.DAT) into visit.item.
bool load_item(Visit& visit, int number);
// The first slot (0-19) holding `number`, or -1.
int find_item_slot(const Visit& visit, int number);
std::int16_t roll_dice(int dice, int sides);
// True when the item went into a slot; false when all 20 are full.
// Item 0 does nothing (and counts as added).
bool add_item(Visit& visit, int number, int uses);
void use_item(Visit& visit, int slot);
void list_inventory(Visit& visit);
void view_item(Visit& visit, int number);
void inventory_screen(Visit& visit, bool trader_sale);

}  // namespace kes
