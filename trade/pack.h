// Pieces of the pack screens that the inventory and the trader share.
#pragma once

#include <string_view>

namespace kes {

struct Visit;

inline constexpr std::string_view kSlotLetters = "ABCDEFGHIJKLMNOPQRST";

// The slot (0-19) of a letter key A-T; -1 for every other key.
int slot_of_letter(int key);
// The top of both pack screens: node actions, the death check, the "Empty"
// screen, the two opening lines and the inventory list.
void draw_pack_top(Visit& visit);
void nothing_in_that_position(Visit& visit);
// The description of the item in the slot of `key`, or the empty-slot notice.
void view_slot(Visit& visit, int key);
// "Use which item" and the use of the chosen slot.
void use_chosen_item(Visit& visit);
// The warrior's record in the host's player file, after a change of the
// inventory or the purse.
void save_caller(Visit& visit);

}  // namespace kes
