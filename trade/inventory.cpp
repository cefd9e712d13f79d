/*
 * Reads item records and runs the pack: listing the slots, viewing, using and selling items, and
 * adding gifts or purchases. load_item fills visit.item from SPECIAL.DAT for negative numbers and
 * TREASURE.DAT for positive ones. Every list, view, use and sale reads that shared record right
 * after loading it, so any later load replaces it. Slots are parallel arrays in the player record:
 * item_number, where 0 means empty, and item_count, the uses left. inventory_screen dispatches the
 * letter keys to viewing, 1 to use, 2 to sale (trader only) and 3 to spells. A use or a sale is
 * saved at once through save_caller.
 */
#include "trade/inventory.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "combat/random.h"
#include "shell/background.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"
#include "trade/item_rules.h"
#include "trade/pack.h"
#include "trade/spells.h"

namespace kes {

namespace {

constexpr char kLineFeed = '\n';
constexpr std::string_view kPressAnyKey = "Press any key to continue";

void report_item_error(Visit& visit, const std::string& message) {
  visit.kit.printf("`bright red`%s\n\r", message.c_str());
  visit.kit.log(message);
}

// A price or a gem value below zero would make the trader pay for what he
// sells, or take gems for what he buys: such a record is damaged.
bool has_sound_values(const ItemRecord& item) { return item.price >= 0 && item.gem_value >= 0; }

bool valid_slot(int slot) { return slot >= 0 && slot < kInventorySlots; }

// Converts a slot to an array index without checking it; callers pass slots from slot_of_letter,
// valid_slot or a bounded loop.
std::size_t at(int slot) { return static_cast<std::size_t>(slot); }

std::string item_name(const Visit& visit) { return harmless_text(visit.item.name); }
std::string item_line(const Visit& visit, int line) {
  return harmless_text(visit.item.lines[static_cast<std::size_t>(line)]);
}

void any_key_notice(Visit& visit, std::string_view line1, std::string_view line2) {
  choice_prompt(visit, line1, line2, "ANY", 0);
}

// load_item, and a pause when it failed, so that its error stays readable.
bool load_or_pause(Visit& visit, int number) {
  if (load_item(visit, number)) return true;
  green_pause(visit);
  return false;
}

void print_slot(Visit& visit, int slot) {
  const char letter = kSlotLetters[at(slot)];
  const std::int16_t number = visit.player.item_number[at(slot)];
  if (number == 0) {
    visit.kit.printf("  `bright green`%c`green`) `bright black`%-30.30s", letter, "Empty");
    return;
  }
  // Listing loads each slot's record in turn, so after it visit.item holds the last item that
  // loaded.
  const std::string name = load_item(visit, number) ? item_name(visit) : std::string("Unknown item");
  visit.kit.printf("  `bright green`%c`green`) `bright green`%-20.20s`green` (`bright green`%2.2d`green` Uses)",
                   letter, name.c_str(), visit.player.item_count[at(slot)]);
}

// Must run while visit.item is still the used item, since its used and spent lines are shown.
// Example: 3 uses become 2, with "2 uses left"; 1 use becomes 0, and the slot is emptied.
void show_use_result(Visit& visit, int slot) {
  std::int16_t& count = visit.player.item_count[at(slot)];
  count = static_cast<std::int16_t>(count - 1);
  if (count > 0) {
    const std::string left = "There are `bright cyan`" + std::to_string(count) +
                             "`cyan` uses left.  Press any key to continue";
    any_key_notice(visit, item_line(visit, kItemUsedLine), left);
    return;
  }
  visit.player.item_number[at(slot)] = 0;
  visit.player.item_count[at(slot)] = 0;
  any_key_notice(visit, item_line(visit, kItemSpentLine), kPressAnyKey);
}

// ---------------------------------------------------------------- selling

void sell_gems(Visit& visit) {
  const std::int32_t gems =
      amount_prompt(visit, "`red`\"I will give you `bright red`100`red` gold for each of your gems.\"",
                    "`green`How many gems do you to sell?", kAmountGems);
  if (gems <= 0) return;
  // The product is taken in 64 bits before add_to_purse, so a large gem count cannot overflow a
  // 32-bit product.
  visit.player.gold = add_to_purse(visit.player.gold, static_cast<std::int64_t>(gems) * kGoldPerGem);
  save_caller(visit);
}

void sell_item(Visit& visit, int slot) {
  if (!load_or_pause(visit, visit.player.item_number[at(slot)])) return;
  // The gold offer comes from the item's price and a random roll; the gem offer is a random number
  // within a range set by the item's gem value.
  const std::int32_t gold = sale_gold(visit.item.price, random_upto(20));
  const std::int16_t gems = random_upto(sale_gem_range(visit.item.gem_value));
  char offer[256];
  std::snprintf(offer, sizeof offer,
                "`yellow`\"I will give you `bright yellow`%ld`yellow` gold and `bright yellow`%d`yellow` "
                "gems for the `bright yellow`%s.\"",
                static_cast<long>(gold), gems, item_name(visit).c_str());
  const char key = choice_prompt(
      visit, offer,
      "`green`Do you sell it to `yellow`Ziduvarev `green`(`bright green`Y`green`/`bright green`n`green`)?",
      "YN\r", 0);
  // Only N declines; Y and Enter both sell.
  if (key == 'N') return;
  visit.player.item_number[at(slot)] = 0;
  visit.player.item_count[at(slot)] = 0;
  visit.player.gold = add_to_purse(visit.player.gold, gold);
  visit.player.gems = add_to_stat(visit.player.gems, gems);
  // A passive item's effects are taken off with sign -1, the reverse of the +1 applied in
  // add_item.
  if (is_passive(visit.item)) apply_item_effects(visit.player, roll_item_effects(visit.item), -1);
  save_caller(visit);
}

void sell_chosen(Visit& visit) {
  // Valid keys are 1 for gems, or any slot letter.
  const std::string choices = "1" + std::string(kSlotLetters);
  const char key = choice_prompt(visit,
                                 "`green`Sell which item (`bright green`A`green` -`bright green` T`green`), "
                                 "or `bright green`1`green`) Gems ?",
                                 "", choices, 0);
  if (key == '1') {
    sell_gems(visit);
    return;
  }
  const int slot = slot_of_letter(key);
  if (slot < 0) return;
  if (visit.player.item_number[at(slot)] == 0) {
    nothing_in_that_position(visit);
    return;
  }
  sell_item(visit, slot);
}

void draw_inventory_screen(Visit& visit, bool trader_sale) {
  draw_pack_top(visit);
  DoorKit& kit = visit.kit;
  kit.print("\n\r`bright green`1`Dark green`) Use an item\n\r");
  if (trader_sale) kit.print("`bright green`2`Dark green`) Sell an item\n\r");
  kit.print("`bright green`3`Dark green`) Cast a spell\n\r");
  kit.print("\n\rPress `bright green`<Enter>`Dark green` to Return");
}

}  // namespace

// ---------------------------------------------------------------- shared pieces

int slot_of_letter(int key) {
  const std::size_t index = kSlotLetters.find(static_cast<char>(key));
  // Keys outside 1 to 255, and characters not in kSlotLetters, give -1; otherwise the slot is the
  // key's position in kSlotLetters.
  if (key <= 0 || key > 255 || index == std::string_view::npos) return -1;
  return static_cast<int>(index);
}

void draw_pack_top(Visit& visit) {
  // Pending node actions and the death check run before every redraw of the pack.
  check_node_actions(visit, false);
  death_check(visit);
  clear_screen(visit);
  show_screen(visit, "Empty");
  DoorKit& kit = visit.kit;
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`Dark green`You carefully open your pack to examine your belongings.\n\r");
  kit.print("`Dark green`The following items are found (to see a description, choose that letter):\n\r");
  kit.print("\n\r");
  list_inventory(visit);
}

void nothing_in_that_position(Visit& visit) {
  any_key_notice(visit, "`green`There is nothing in that position", "`green`Press any key to continue");
}

void view_slot(Visit& visit, int key) {
  const int slot = slot_of_letter(key);
  if (slot < 0) return;
  const std::int16_t number = visit.player.item_number[at(slot)];
  if (number == 0) {
    nothing_in_that_position(visit);
    return;
  }
  view_item(visit, number);
}

void use_chosen_item(Visit& visit) {
  const char key = choice_prompt(
      visit, "`green`Use which item (`bright green`A`green` -`bright green` T`green`) ?", "", kSlotLetters, 0);
  const int slot = slot_of_letter(key);
  if (slot < 0) return;
  if (visit.player.item_number[at(slot)] == 0) {
    nothing_in_that_position(visit);
    return;
  }
  use_item(visit, slot);
  save_caller(visit);
}

void save_caller(Visit& visit) {
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

// ---------------------------------------------------------------- the item files

bool load_item(Visit& visit, int number) {
  // Numbers below 1 refer to SPECIAL.DAT and the rest to TREASURE.DAT; the record index is the
  // absolute value. Example: -3 is record 3 of SPECIAL.DAT, and 7 is record 7 of TREASURE.DAT.
  const char* file_name = number < 1 ? "SPECIAL.DAT" : "TREASURE.DAT";
  const std::string path = visit.program_file(file_name);
  if (!file_exists(path)) {
    report_item_error(visit, "ERROR: " + path + " DOES NOT EXIST");
    return false;
  }
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  if (!file) {
    report_item_error(visit, "ERROR OPENING " + path);
    return false;
  }
  const int index = std::abs(number);
  std::array<Byte, kItemRecordSize> bytes{};
  // Number 0 has no record and is refused here. A record that cannot be read in full is also
  // refused.
  if (index == 0 || !read_exact_at(file.get(), item_record_offset(index), bytes)) {
    report_item_error(visit, "ERROR: ITEM " + std::to_string(number) + " IS NOT IN " + path);
    return false;
  }
  ItemRecord item = decode_item(bytes);
  if (!has_sound_values(item)) {
    report_item_error(visit, "ERROR: ITEM " + std::to_string(number) + " OF " + path + " IS DAMAGED");
    return false;
  }
  // Replaced only on success; on every failure visit.item still holds the record loaded before.
  visit.item = std::move(item);
  return true;
}

// Returns the first slot holding `number`; with 0 that is the first empty slot. -1 when none holds
// it.
int find_item_slot(const Visit& visit, int number) {
  for (int slot = 0; slot < kInventorySlots; ++slot) {
    if (visit.player.item_number[at(slot)] == number) return slot;
  }
  return -1;
}

std::int16_t roll_dice(int dice, int sides) {
  // Rolls |dice| dice, each random_upto(sides). The sum is negated for a negative count, so -2
  // dice give minus the total of two rolls, before dice_total.
  const std::int64_t count = std::llabs(dice);
  const auto die = static_cast<std::int16_t>(sides);
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < count; ++i) sum += random_upto(die);
  return dice_total(dice < 0 ? -sum : sum);
}

// An item whose record cannot be read still goes into the slot (a gift or a
// purchase is never lost), but brings no effects: the record last loaded
// belongs to another item.
bool add_item(Visit& visit, int number, int uses) {
  // Number 0 adds nothing and counts as success. False only when every slot is taken.
  if (number == 0) return true;
  const bool loaded = load_item(visit, number);
  const int slot = find_item_slot(visit, 0);
  if (slot < 0) return false;
  visit.player.item_number[at(slot)] = static_cast<std::int16_t>(number);
  visit.player.item_count[at(slot)] = static_cast<std::int16_t>(uses);
  if (loaded && is_passive(visit.item)) apply_item_effects(visit.player, roll_item_effects(visit.item), +1);
  return true;
}

void use_item(Visit& visit, int slot) {
  // Refusals come in order: an empty slot or a record that fails to load, a healing potion at full
  // health, an item with no uses, then any hit-point item at full health. Only after all these
  // pass are effects applied and a use spent.
  if (!valid_slot(slot)) return;
  const std::int16_t number = visit.player.item_number[at(slot)];
  if (number == 0 || !load_or_pause(visit, number)) return;
  PlayerRecord& player = visit.player;
  if (is_healing_potion(number) && player.hit_points >= player.max_hit_points) {
    any_key_notice(visit, "You do not need to use a healing potion.", kPressAnyKey);
    return;
  }
  if (player.item_count[at(slot)] <= 0) {
    const std::string refused = "The `bright cyan`" + item_name(visit) + "`cyan` may not be used this way.";
    any_key_notice(visit, refused, kPressAnyKey);
    return;
  }
  if (visit.item.hit_point_dice >= 1 && player.hit_points >= player.max_hit_points) {
    any_key_notice(visit, "You are in perfect health, so using that now would be a waste.",
                   "Save it for when you are hurt.  Press any key to continue");
    return;
  }
  apply_item_effects(player, roll_item_effects(visit.item), +1);
  show_use_result(visit, slot);
}

void list_inventory(Visit& visit) {
  visit.kit.printf("  `green`You have `bright green`%ld`green` gold pieces and `bright green`%d`green` gems on hand.\n\r\n\r",
                   static_cast<long>(visit.player.gold), visit.player.gems);
  // Two slots per row: slot and slot + 1.
  for (int slot = 0; slot < kInventorySlots; slot += 2) {
    print_slot(visit, slot);
    print_slot(visit, slot + 1);
    visit.kit.print("\n\r");
  }
}

void view_item(Visit& visit, int number) {
  if (!load_or_pause(visit, number)) return;
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  char screen[16];
  // The picture's screen name is OBJS followed by four digits. Example: screen number 12 gives
  // OBJS0012.
  std::snprintf(screen, sizeof screen, "OBJS%4.4d", visit.item.screen_number);
  show_screen(visit, screen);
  // With ANSI, the six description lines appear in a window that is removed after a key; without
  // it, they are printed in turn, followed by a pause.
  if (kit.has_ansi()) {
    kit.set_cursor(1, 1);
    WindowHandle window = kit.window_create(5, 1, 75, 7, "You see before you...", 9, 11, 0);
    kit.set_attribute(3);
    for (int line = 0; line < 6; ++line) {
      kit.set_cursor(2 + line, 7);
      kit.display(item_line(visit, line));
    }
    kit.set_cursor(8, 25);
    kit.display("< Press any key to Continue >");
    key_wait(visit);
    kit.window_remove(window);
    return;
  }
  kit.print("`green`You see before you.\n\r\n\r");
  kit.set_attribute(3);
  for (int line = 0; line < 6; ++line) {
    kit.display(item_line(visit, line));
    kit.display("\n\r");
  }
  green_pause(visit);
}

void inventory_screen(Visit& visit, bool trader_sale) {
  for (;;) {
    draw_inventory_screen(visit, trader_sale);
    const int key = key_wait(visit);
    // Only Enter or line feed leave; keys that match no choice, including 2 outside the trader,
    // only redraw.
    if (key == kKeyEnter || key == kLineFeed) return;
    if (slot_of_letter(key) >= 0) {
      view_slot(visit, key);
    } else if (key == '1') {
      use_chosen_item(visit);
    } else if (key == '2' && trader_sale) {
      sell_chosen(visit);
    } else if (key == '3') {
      spell_menu(visit);
    }
  }
}

}  // namespace kes
