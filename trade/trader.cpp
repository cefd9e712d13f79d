/*
 * Runs the trader's menus: buying from nine offers drawn from TREASURE.DAT each time the buy
 * screen opens, selling through the inventory screen, and sending gold, gems or an item to another
 * player with a note. trader loops on draw_trader_menu and dispatches each key; buying goes
 * through buy, which counts the day's requests around buy_screen, and transfers go through
 * pack_screen and send_chosen. Each transfer writes its values into visit.message, takes the goods
 * from the caller under a PendingTransfer, and hands over to note_writer in deliver. Whether the
 * message comes back marked as mail decides if the goods stay sent or go back.
 */
#include "trade/trader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "combat/random.h"
#include "league/league_message.h"
#include "mail/composer.h"
#include "shell/background.h"
#include "shell/doorkit/exit_hook.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/daily_info.h"
#include "store/open_retry.h"
#include "store/record_io.h"
#include "trade/inventory.h"
#include "trade/item_rules.h"
#include "trade/pack.h"
#include "trade/trader_rules.h"

namespace kes {

namespace {

constexpr char kLineFeed = '\n';
// The buy screen's digit keys 1 to 9 index the offers directly, so this count and that key range
// must change together.
constexpr int kOffers = 9;
constexpr std::string_view kPressAnyKey = "`green`Press any key to continue";
constexpr std::string_view kYesNo = "YN\r";
constexpr std::string_view kComeTomorrow = "`yellow`I will transfer more for you tomorrow if you like.\"";

void compose_transfer_note(Visit& visit) { compose_mail(visit, MailMode::Transfer); }

// Called by deliver for every transfer; set_transfer_note_writer replaces it, and
// compose_transfer_note is what a null writer restores.
TransferNoteWriter note_writer = compose_transfer_note;

// Turns an int slot or offer index into the size_t that std::array and the player's item arrays
// take.
std::size_t at(int slot) { return static_cast<std::size_t>(slot); }

void any_key_notice(Visit& visit, std::string_view line1, std::string_view line2) {
  choice_prompt(visit, line1, line2, "ANY", 0);
}

// Reads the record most recently put into visit.item by load_item, so a load must come first.
std::string item_name(const Visit& visit) { return harmless_text(visit.item.name); }

// ---------------------------------------------------------------- the menu

void draw_trader_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  // Node actions and the death check run on every redraw, so they are checked again after each
  // choice the menu handles.
  check_node_actions(visit, false);
  death_check(visit);
  clear_screen(visit);
  show_screen(visit, "KESVA017");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`Dark green`The trader, `yellow`Ziduvarev`green`, is a hefty man with a very trustworthy look on\n\r");
  kit.print("`Dark green`his face.  His trailer is stuffed with everything imaginable from far \n\r");
  kit.print("`Dark green`off lands.  Not only does he sell items, but he is more than willing to\n\r");
  kit.print("`dark green`transport your belongings to another realm for a fee.  With a friendly \n\r");
  kit.print("`dark green`voice he asks: `yellow`\"What can I do for you today?\"\n\r");
  kit.print("\n\r");
  kit.print("`bright green`A`Dark green`)sk about hints\n\r");
  kit.print("`bright green`B`Dark green`)uy an item\n\r");
  kit.print("`bright green`S`Dark green`)ell an item\n\r");
  kit.print("`bright green`T`Dark green`)ransfer gold, gems or items\n\r");
  kit.print("\n\r");
  kit.print("`bright green`N`Dark green`)evermind\n\r");
}

void hints(Visit& visit) {
  clear_screen(visit);
  for (const char* screen : {"HINTS", "HINTS2", "HINTS3"}) {
    visit.kit.print("`yellow`");
    show_screen(visit, screen);
    green_pause(visit);
  }
}

// ---------------------------------------------------------------- buying

// The records TREASURE.DAT holds: its 16-bit count, but never more than
// the whole records that follow it (0 when there is no such file).
int treasure_count(Visit& visit) {
  const std::string path = visit.program_file("TREASURE.DAT");
  if (!file_exists(path)) return 0;
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  std::array<Byte, kItemFileHeaderSize> count{};
  if (!file || !read_exact_at(file.get(), 0, count)) return 0;
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) return 0;
  // Counts only whole records after the header: a file holding the header, three records and part
  // of a fourth gives 3, so a stored count of 10 is clamped to 3 and a negative one to 0.
  const long whole = (static_cast<long>(info.st_size) - kItemFileHeaderSize) / kItemRecordSize;
  return static_cast<int>(std::clamp<long>(read_i16le(count.data()), 0, whole));
}

// An offer is drawn as R(N) + 1, so it may name the record after the last;
// such an offer shows as sold.
std::array<int, kOffers> draw_offers(Visit& visit) {
  const int count = treasure_count(visit);
  std::array<int, kOffers> offers{};
  for (int& offer : offers) {
    // A count of 0 leaves every offer at 0 once the test below has run, so an empty or missing
    // TREASURE.DAT shows nine sold lines.
    offer = random_upto(static_cast<std::int16_t>(count)) + 1;
    if (offer > count) offer = 0;
  }
  return offers;
}

void draw_buy_screen(Visit& visit, std::array<int, kOffers>& offers) {
  DoorKit& kit = visit.kit;
  check_node_actions(visit, false);
  death_check(visit);
  clear_screen(visit);
  show_screen(visit, "KESVA023");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`yellow`Ziduvarev`green` looks pleased that you are interested in purchasing something\n\r");
  kit.print("from him.  In his usual cheerful voice, he tells you:\n\r");
  kit.print("`yellow`\"I always have different items for sell, many are from far off lands and\n\r");
  kit.print("`yellow`are hard to find around this realm.  What are you interested in?\"\n\r");
  kit.print("\n\r");
  for (int i = 0; i < kOffers; ++i) {
    int& offer = offers[at(i)];
    // The offers are taken by reference, so an offer whose record fails to load is turned into 0
    // here and stays sold for the rest of this screen.
    if (offer != 0 && !load_item(visit, offer)) offer = 0;
    if (offer == 0) {
      kit.printf("`bright green`%d`Dark green`) `bright black`Sold\n\r", i + 1);
    } else {
      kit.printf("`bright green`%d`Dark green`) %-25.25s (%ld Gold)\n\r", i + 1, item_name(visit).c_str(),
                 static_cast<long>(visit.item.price));
    }
  }
  kit.print("\n\r");
  kit.print("`bright green`C`Dark green`)heck your inventory\n\r");
  kit.print("`bright green`T`Dark green`)ell `yellow`Ziduvarev `dark green`nevermind\n\r");
}

void buy_offer(Visit& visit, int& offer) {
  if (offer == 0 || !load_item(visit, offer)) return;
  // Name, price and uses are copied out of visit.item before the prompts, and the later steps use
  // only these copies.
  const std::string name = item_name(visit);
  const std::int32_t price = visit.item.price;
  const std::int16_t uses = visit.item.uses;
  char cost[200];
  std::snprintf(cost, sizeof cost,
                "`yellow`The `bright yellow`%s`yellow` will cost you `bright yellow`%ld`yellow` gold.",
                name.c_str(), static_cast<long>(price));
  // Only N refuses; Enter or Y goes on to buy.
  const char key = choice_prompt(
      visit, cost, "`green`Do you wish to buy it (`bright green`Y`green`/`bright green`n`green`)?", kYesNo, 0);
  if (key == 'N') return;
  // Gold is checked before add_item, and taken only after add_item succeeds, so a full pack costs
  // nothing.
  if (visit.player.gold < price) {
    char poor[160];
    std::snprintf(poor, sizeof poor, "`yellow`You do not have enough gold for the `bright yellow`%s`yellow`!",
                  name.c_str());
    any_key_notice(visit, poor, "`yellow`Come back when you do!");
    return;
  }
  if (!add_item(visit, offer, uses)) {
    any_key_notice(visit, "`green`You do not have any room to carry another item!", kPressAnyKey);
    return;
  }
  visit.player.gold -= price;
  // Marking the offer sold in the caller's array keeps the same item from being bought twice
  // during one visit to the screen.
  offer = 0;
  save_caller(visit);
}

void buy_screen(Visit& visit) {
  std::array<int, kOffers> offers = draw_offers(visit);
  for (;;) {
    draw_buy_screen(visit, offers);
    const int key = key_wait(visit);
    if (key == 'T' || key == kKeyEnter) return;
    if (key >= '1' && key <= '9') {
      // A digit maps to an index: '1' is offer 0 and '9' is offer 8.
      buy_offer(visit, offers[at(key - '1')]);
    } else if (key == 'C') {
      // The flag is false here; the main menu's S)ell choice calls the same screen with true.
      inventory_screen(visit, false);
    }
  }
}

void buy(Visit& visit) {
  std::int8_t& count = visit.daily.used[kTraderBuy];
  const std::int8_t before = count;
  // The request is counted and written before the limit is checked, so a refused request still
  // counts. With a limit of 2, the first request of the day sees 0 and opens the screen, leaving 2
  // when it closes; the next sees 2 and is refused.
  count = counted_once_more(count);
  write_daily_info(visit);
  if (!may_see_wares(before, visit.settings.daily_limit[kTraderBuy])) {
    any_key_notice(visit, "`yellow`\"Ah, I'm tired of showing you my inventory.  Come back",
                   "`yellow`tomorrow if you want to see some more items!\"");
    return;
  }
  buy_screen(visit);
  // The second count is written only when buy_screen returns normally.
  count = counted_once_more(count);
  write_daily_info(visit);
}

// ---------------------------------------------------------------- transfers

// What a transfer took from the caller, so that it can be given back.
struct Goods {
  std::int32_t gold = 0;
  std::int16_t gems = 0;
  // Set only once the caller confirms, and only to the amount after the fee, so give_back takes
  // back from gold_sent_today exactly what was added to it.
  std::int32_t gold_counted = 0;  // added to gold_sent_today
  std::int16_t gems_counted = 0;
  bool item_counted = false;
  // -1 means no item slot was emptied, and give_back then restores no item.
  int slot = -1;
  std::int16_t item = 0;
  std::int16_t uses = 0;
  // The rolled effects are kept so that give_back adds back the same values that were taken away,
  // rather than rolling again.
  ItemEffects effects;  // what a passive item took away when it left
  bool passive = false;
};

// From the moment the caller pays until the note is posted, a way out of
// the door must neither lose the goods nor send them twice. The composer
// posts the transfer on every way out once it has found the recipient,
// and only then does the shared block become mail; before that, everything
// goes back to the caller, and the exit handler that follows saves him
// with it.
class PendingTransfer {
 public:
  // Setting the action to ordinary at construction makes posted() false until the composer marks
  // this block as mail. on_exit_ is declared after visit_ and settled_, so both are initialised
  // before the hook that uses them exists.
  explicit PendingTransfer(Visit& visit) : visit_(visit), on_exit_(visit.kit, [this] { at_exit(); }) {
    visit_.message.action = kActionOrdinary;
  }
  PendingTransfer(const PendingTransfer&) = delete;
  PendingTransfer& operator=(const PendingTransfer&) = delete;

  Goods goods;

  bool posted() const { return visit_.message.action == kActionMail; }
  void settle() { settled_ = true; }
  // One-shot: settled_ is set before anything is restored, so a second call, whether from the exit
  // hook or from deliver, restores nothing twice.
  void give_back() {
    if (settled_) return;
    settled_ = true;
    PlayerRecord& player = visit_.player;
    player.gold = add_to_purse(player.gold, goods.gold);
    player.gems = add_to_stat(player.gems, goods.gems);
    // The counted amounts are subtracted as negatives through the same clamping helpers that added
    // them.
    player.gold_sent_today = add_to_purse(player.gold_sent_today, -static_cast<std::int64_t>(goods.gold_counted));
    player.gems_sent_today = add_to_stat(player.gems_sent_today, -goods.gems_counted);
    if (goods.item_counted) player.items_sent_today = add_to_stat(player.items_sent_today, -1);
    if (goods.item != 0 && goods.slot >= 0) {
      player.item_number[at(goods.slot)] = goods.item;
      player.item_count[at(goods.slot)] = goods.uses;
      if (goods.passive) apply_item_effects(player, goods.effects, +1);
    }
  }

 private:
  // Runs when the caller leaves the door while this object lives; a posted block only marks the
  // transfer settled, and anything else returns the goods.
  void at_exit() {
    if (posted()) {
      settle();
    } else {
      give_back();
    }
  }

  Visit& visit_;
  bool settled_ = false;
  ExitHook on_exit_;
};

// pack_screen runs this on each pass, so values from an earlier transfer or item use never ride
// along in the next block.
void clear_transfer_values(LeagueMessage& message) {
  message.gold_delta = 0;
  message.bank_delta = 0;
  message.experience_delta = 0;
  message.item_number = 0;
  message.item_count = 0;
  message.gems_delta = 0;
  message.defense_delta = 0;
  message.strength_delta = 0;
  message.charm_delta = 0;
  message.hit_points_delta = 0;
  message.max_hit_points_delta = 0;
  message.kills_delta = 0;
  message.text.clear();
}

void give_back_and_save(Visit& visit, PendingTransfer& pending) {
  pending.give_back();
  save_caller(visit);
}

// The transfer is ready: the composer asks for the recipient, takes the
// note and posts the block.
void deliver(Visit& visit, PendingTransfer& pending) {
  // The caller is saved with the goods already taken before the composer runs, and the exit hook
  // covers any way out while it runs.
  save_caller(visit);
  any_key_notice(visit, "`yellow`\"I will deliver a message with this transfer.  You can",
                 "`yellow`write it after you tell me the destination.\"");
  note_writer(visit);
  if (pending.posted()) {
    pending.settle();
    save_caller(visit);
    return;
  }
  // The composer came back without a recipient: nothing left the realm.
  give_back_and_save(visit, pending);
  any_key_notice(visit, "`yellow`\"Without a destination I can not carry anything.",
                 "`yellow`Here is what you gave me.\"");
}

bool confirmed(Visit& visit, const char* fee_line, std::string_view question) {
  // Any key but N, Enter included, counts as yes.
  return choice_prompt(visit, fee_line, question, kYesNo, 0) != 'N';
}

void send_gold(Visit& visit) {
  PendingTransfer pending(visit);
  PlayerRecord& player = visit.player;
  const std::int32_t amount =
      amount_prompt(visit, "`green`How much gold do you want to send?", "`bright green`", kAmountGold);
  // Recorded as soon as the amount is entered, so every refusal below returns it through
  // give_back_and_save.
  pending.goods.gold = amount;
  const std::int32_t limit = visit.league.settings.max_gold_transferred;
  char line[160];
  // The limit is checked against the whole amount asked, although only the amount after the fee is
  // added to the day's total.
  if (over_day_limit(player.gold_sent_today, amount, limit)) {
    give_back_and_save(visit, pending);
    std::snprintf(line, sizeof line,
                  "`yellow`\"You can not send more than `bright yellow`%ld`yellow` gold in one day.",
                  static_cast<long>(limit));
    any_key_notice(visit, line, kComeTomorrow);
    return;
  }
  const std::int32_t fee = transfer_fee(visit.league.settings.courier_percentage, amount);
  std::snprintf(line, sizeof line, "`yellow`\"My fee for this transfer is `bright yellow`%ld`yellow` gold.\"",
                static_cast<long>(fee));
  if (!confirmed(visit, line,
                 "`green`Do you send the gold `green`(`bright green`Y`green`/`bright green`n`green`)?")) {
    give_back_and_save(visit, pending);
    return;
  }
  // With a fee of 19 on 1,000 gold, the recipient is sent 981 and 981 is added to gold_sent_today.
  visit.message.gold_delta = amount - fee;
  player.gold_sent_today = add_to_purse(player.gold_sent_today, amount - fee);
  pending.goods.gold_counted = amount - fee;
  deliver(visit, pending);
}

void send_gems(Visit& visit) {
  PendingTransfer pending(visit);
  PlayerRecord& player = visit.player;
  const auto amount = static_cast<std::int16_t>(
      amount_prompt(visit, "`green`How many gems do you want to send?", "`bright green`", kAmountGems));
  pending.goods.gems = amount;
  const std::int16_t limit = visit.league.settings.max_gems_transferred;
  char line[160];
  if (over_day_limit(player.gems_sent_today, amount, limit)) {
    give_back_and_save(visit, pending);
    std::snprintf(line, sizeof line,
                  "`yellow`\"You can not send more than `bright yellow`%d`yellow` gems in one day.", limit);
    any_key_notice(visit, line, kComeTomorrow);
    return;
  }
  // The gem amount is cast to the 16-bit field before the fee is worked out, so the fee is taken
  // from that 16-bit value.
  const auto fee = static_cast<std::int16_t>(transfer_fee(visit.league.settings.courier_percentage, amount));
  std::snprintf(line, sizeof line, "`yellow`\"My fee for this transfer is `bright yellow`%d`yellow` gems.\"", fee);
  if (!confirmed(visit, line,
                 "`green`Do you send the gems `green`(`bright green`Y`green`/`bright green`n`green`)?")) {
    give_back_and_save(visit, pending);
    return;
  }
  const auto sent = static_cast<std::int16_t>(amount - fee);
  visit.message.gems_delta = sent;
  player.gems_sent_today = add_to_stat(player.gems_sent_today, sent);
  pending.goods.gems_counted = sent;
  deliver(visit, pending);
}

void send_item(Visit& visit, int slot) {
  PlayerRecord& player = visit.player;
  const std::int16_t number = player.item_number[at(slot)];
  // These three refusals come before the PendingTransfer exists, so they take nothing, hook no
  // exit and leave message.action as it was.
  if (number == 0) {
    nothing_in_that_position(visit);
    return;
  }
  const std::int8_t limit = visit.league.settings.max_inventory_transferred;
  if (over_day_limit(player.items_sent_today, 1, limit)) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "`yellow`\"You can not send more than `bright yellow`%d`yellow` items in one day.", limit);
    any_key_notice(visit, line, kComeTomorrow);
    return;
  }
  // Without its record the item's passive effects are not known.
  if (!load_item(visit, number)) {
    green_pause(visit);
    return;
  }
  PendingTransfer pending(visit);
  Goods& goods = pending.goods;
  // The day's item count rises before the slot is emptied, and item_counted lets give_back take it
  // off again.
  player.items_sent_today = add_to_stat(player.items_sent_today, 1);
  goods.item_counted = true;
  goods.slot = slot;
  goods.item = number;
  goods.uses = player.item_count[at(slot)];
  visit.message.item_number = number;
  visit.message.item_count = goods.uses;
  player.item_number[at(slot)] = 0;
  player.item_count[at(slot)] = 0;
  // A passive item's effects are rolled from the loaded record and subtracted from the player as
  // the item leaves the pack.
  if (is_passive(visit.item)) {
    goods.passive = true;
    goods.effects = roll_item_effects(visit.item);
    apply_item_effects(player, goods.effects, -1);
  }
  deliver(visit, pending);
}

void send_chosen(Visit& visit) {
  // Keys outside these choices bring no action, and a key that is neither 1 nor 2 is used only if
  // slot_of_letter maps it to a slot.
  const std::string choices = "12" + std::string(kSlotLetters);
  const char key = choice_prompt(visit,
                                 "`green`Send which item (`bright green`A`green` -`bright green` T`green`), "
                                 "`bright green`1`green`) Gold or `bright green`2`green`) Gems ?",
                                 "", choices, 0);
  if (key == '1') {
    send_gold(visit);
  } else if (key == '2') {
    send_gems(visit);
  } else if (slot_of_letter(key) >= 0) {
    send_item(visit, slot_of_letter(key));
  }
}

void pack_screen(Visit& visit) {
  for (;;) {
    clear_transfer_values(visit.message);
    draw_pack_top(visit);
    DoorKit& kit = visit.kit;
    kit.print("\n\r`bright green`1`Dark green`) Use an item\n\r");
    kit.print("`bright green`2`Dark green`) Transfer gems, gold, or an item to another user\n\r");
    kit.print("\n\r");
    kit.print("Press `bright green`<Enter>`Dark green` to Return\n\r");
    const int key = key_wait(visit);
    // This screen also leaves on a line feed; the trader and buy screens leave only on Enter.
    if (key == kKeyEnter || key == kLineFeed) return;
    // A slot letter is tested before the digit choices, so it shows that slot instead of starting
    // an action.
    if (slot_of_letter(key) >= 0) {
      view_slot(visit, key);
    } else if (key == '1') {
      use_chosen_item(visit);
    } else if (key == '2') {
      send_chosen(visit);
    }
  }
}

}  // namespace

void set_transfer_note_writer(TransferNoteWriter writer) {
  // A null writer brings back the mail composer in transfer mode, so note_writer is never null.
  note_writer = writer != nullptr ? writer : compose_transfer_note;
}

void trader(Visit& visit) {
  for (;;) {
    draw_trader_menu(visit);
    switch (key_wait(visit)) {
      case 'A':
        hints(visit);
        break;
      case 'B':
        buy(visit);
        break;
      // The sell choice is the inventory screen in its true mode.
      case 'S':
        inventory_screen(visit, true);
        break;
      case 'T':
        pack_screen(visit);
        break;
      case 'N':
      case kKeyEnter:
        return;
      // Any other key just redraws the menu, which runs the node and death checks again.
      default:
        break;
    }
  }
}

}  // namespace kes
