// Items, spells and the trader against scripted keys: what the caller sees,
// what the warrior's record holds in memory and in the saved files, and the
// bytes a transfer leaves in OUT/KESVAMSG.DAT.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "league/league_message.h"
#include "shell/doorkit/exit_hook.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "tests/support/temp_dir.h"
#include "trade/inventory.h"
#include "trade/item_record.h"
#include "trade/spells.h"
#include "trade/trader.h"

namespace kes {
namespace {

// Positive numbers index TREASURE.DAT and negative numbers index SPECIAL.DAT. So -6 is the sixth
// special record, the Healing Potion built below.
constexpr std::int16_t kWhetstone = 1;  // three uses, strength
constexpr std::int16_t kBuckler = 2;    // passive, defense
constexpr std::int16_t kPotion = -6;

ItemRecord named(const std::string& name) {
  ItemRecord item;
  item.name = name;
  return item;
}

// The Whetstone has uses, so it takes effect only when used. The Buckler has none and is passive:
// its defense roll applies when it is added, and comes off when it is removed.
std::vector<ItemRecord> treasure_items() {
  ItemRecord whetstone = named("Whetstone");
  whetstone.lines[0] = "A grey stone.";
  whetstone.lines[kItemUsedLine] = "You hone your weapon.";
  whetstone.lines[kItemSpentLine] = "The whetstone cracks.";
  whetstone.price = 250;
  whetstone.gem_value = 1;
  whetstone.uses = 3;
  whetstone.strength_dice = 1;
  ItemRecord buckler = named("Iron Buckler");
  buckler.price = 1200;
  buckler.gem_value = 2;
  buckler.defense_dice = 1;
  return {whetstone, buckler};
}

// Records 1-32: the potions at 6 and 7, reagents where the spells want them.
std::vector<ItemRecord> special_items() {
  std::vector<ItemRecord> items;
  for (int n = 1; n <= 32; ++n) {
    ItemRecord item = named("Special " + std::to_string(n));
    item.uses = 1;
    items.push_back(item);
  }
  // Index 5 is record -6, which the tests use as the potion.
  items[5].name = "Healing Potion";
  items[5].uses = 2;
  items[5].hit_point_dice = 1;
  items[5].lines[kItemUsedLine] = "You feel better.";
  items[5].lines[kItemSpentLine] = "The flask is empty.";
  return items;
}

// Copies encoded bytes into a string for TempDir::write.
std::string bytes_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The members are declared in the order dir, kit, visit. That way the temp dir exists before the
// constructor body uses its path, and the kit outlives the Visit built on it. Both the program and
// host directories point at the temp dir, so item files and saved records share it.
struct Door {
  explicit Door(Graphics graphics = Graphics::Plain) : kit(make_scripted_kit(graphics)), visit(*kit) {
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.league.own_realm = 2;
    PlayerRecord& p = visit.player;
    p.name.set("Kaelen");
    p.plain_name.set("Kaelen");
    p.real_name.set("Demo Player");
    p.account = 0;
    p.realm = 2;
    p.level = 5;
    p.hit_points = 50;
    p.max_hit_points = 100;
    p.strength = 60;
    p.defense = 45;
    p.gold = 5000;
    p.gems = 200;
    write_items(treasure_items(), special_items());
  }
  void write_items(const std::vector<ItemRecord>& treasure, const std::vector<ItemRecord>& special) const {
    dir.write("TREASURE.DAT", bytes_of(encode_item_file(treasure)));
    dir.write("SPECIAL.DAT", bytes_of(encode_item_file(special)));
  }
  // Writes the slot directly and applies no effect, unlike add_item. Stats therefore stay at the
  // fixture's values.
  void give(int slot, std::int16_t item, std::int16_t uses) {
    visit.player.item_number[static_cast<std::size_t>(slot)] = item;
    visit.player.item_count[static_cast<std::size_t>(slot)] = uses;
  }
  std::int16_t item_in(int slot) const { return visit.player.item_number[static_cast<std::size_t>(slot)]; }
  std::int16_t uses_in(int slot) const { return visit.player.item_count[static_cast<std::size_t>(slot)]; }
  // The warrior as the host's files hold him now.
  PlayerRecord saved() {
    PlayerRecord record;
    // Record 0 read in host mode; a return of 0 is success.
    EXPECT_EQ(load_player_record(visit, record, 0, kModeHost), 0);
    return record;
  }
  // The exit handler's part that matters here: the warrior is saved.
  void save_on_exit() {
    // Saves the warrior only when the kit exits, as the hang-up tests need.
    kit->set_before_exit([this] { save_player_record(visit, visit.player, 0, kModeHost); });
  }

  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

// ---------------------------------------------------------------- item files

TEST(ItemFiles, RecordsByNumberAndTheErrorsOfBadFiles) {
  struct Case {
    const char* name;
    int number;
    const char* loaded;  // null: refused with 
    const char* error;
  };
  // The count comes first, then the records, so item 1 is the first record. Item 0 is refused like
  // any number past the end.
  const Case cases[] = {
      {"item 1 is the first record after the count", 1, "Whetstone", nullptr},
      {"item -1 is the first record of SPECIAL.DAT", -1, "Special 1", nullptr},
      {"item -6", -6, "Healing Potion", nullptr},
      {"past the end", 3, nullptr, "ERROR: ITEM 3 IS NOT IN "},
      {"item 0", 0, nullptr, "ERROR: ITEM 0 IS NOT IN "},
      {"far past the end", -32768, nullptr, "ERROR: ITEM -32768 IS NOT IN "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door;
    door.visit.item = named("before");
    // A refused load leaves visit.item untouched and shows the error both on screen and in the
    // log.
    EXPECT_EQ(load_item(door.visit, c.number), c.loaded != nullptr);
    if (c.loaded != nullptr) {
      EXPECT_EQ(door.visit.item.name, c.loaded);
    } else {
      EXPECT_EQ(door.visit.item.name, "before");
      EXPECT_NE(door.kit->output().find(c.error), std::string::npos);
      EXPECT_NE(door.kit->log_text().find(c.error), std::string::npos);
    }
  }
}

TEST(ItemFiles, MissingTruncatedAndAbsurdFiles) {
  struct Case {
    const char* name;
    std::string treasure;  // TREASURE.DAT; "-" for none
    int number;
    const char* error;
  };
  std::string whole = bytes_of(encode_item_file(treasure_items()));
  ItemRecord giveaway = named("Giveaway");
  giveaway.price = -5000;
  ItemRecord gem_thief = named("Gem thief");
  gem_thief.gem_value = -10;
  // A truncated file reads as a missing item. A negative price or gem value marks the file as
  // damaged.
  const Case cases[] = {
      {"no file", "-", 1, "DOES NOT EXIST"},
      {"empty file", "", 1, "ERROR: ITEM 1 IS NOT IN "},
      {"only the count", whole.substr(0, 2), 1, "ERROR: ITEM 1 IS NOT IN "},
      {"cut inside the second record", whole.substr(0, 2 + 701 + 300), 2, "ERROR: ITEM 2 IS NOT IN "},
      {"a negative price", bytes_of(encode_item_file({giveaway})), 1, "IS DAMAGED"},
      {"a negative gem value", bytes_of(encode_item_file({gem_thief})), 1, "IS DAMAGED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door;
    if (c.treasure == "-") {
      door.dir.remove("TREASURE.DAT");
    } else {
      door.dir.write("TREASURE.DAT", c.treasure);
    }
    door.visit.item = named("before");
    EXPECT_FALSE(load_item(door.visit, c.number));
    EXPECT_EQ(door.visit.item.name, "before");
    EXPECT_NE(door.kit->output().find(c.error), std::string::npos) << door.kit->output();
    // Adding such an item fills a slot but brings no effects of another item.
    door.visit.item.defense_dice = 20;
    const PlayerRecord before = door.visit.player;
    // The slot is still filled with the number even though the item could not be loaded.
    EXPECT_TRUE(add_item(door.visit, c.number, 1));
    EXPECT_EQ(door.item_in(0), c.number);
    EXPECT_EQ(door.visit.player.defense, before.defense);
  }
}

// ---------------------------------------------------------------- inventory

TEST(Inventory, AddItemIntoTheFirstEmptySlot) {
  Door door;
  door.give(0, kWhetstone, 3);
  // Item 0 succeeds yet occupies no slot, so the Whetstone goes into slot 1, the next free one.
  EXPECT_TRUE(add_item(door.visit, 0, 5));  // item 0 does nothing
  EXPECT_EQ(door.item_in(1), 0);
  EXPECT_TRUE(add_item(door.visit, kWhetstone, 3));
  EXPECT_EQ(door.item_in(1), kWhetstone);
  EXPECT_EQ(door.visit.player.strength, 60);  // not passive: no effect yet
  EXPECT_TRUE(add_item(door.visit, kBuckler, 0));
  EXPECT_EQ(door.item_in(2), kBuckler);
  // Only the passive Buckler changes a stat on adding. The roll can land anywhere from 45 to 95.
  EXPECT_GE(door.visit.player.defense, 45);
  EXPECT_LE(door.visit.player.defense, 95);
  EXPECT_EQ(find_item_slot(door.visit, kBuckler), 2);
  EXPECT_EQ(find_item_slot(door.visit, -7), -1);
}

// A full inventory refuses the item and leaves slots, counts and stats exactly as they were.
TEST(Inventory, AFullInventoryTakesNothing) {
  Door door;
  for (int slot = 0; slot < kInventorySlots; ++slot) door.give(slot, kWhetstone, 1);
  const PlayerRecord before = door.visit.player;
  EXPECT_FALSE(add_item(door.visit, kBuckler, 0));
  EXPECT_EQ(door.visit.player.item_number, before.item_number);
  EXPECT_EQ(door.visit.player.item_count, before.item_count);
  EXPECT_EQ(door.visit.player.defense, before.defense);
}

TEST(Inventory, UsesAndRefusals) {
  struct Case {
    const char* name;
    std::int16_t item, uses, hit_points;
    std::int16_t item_after, uses_after;
    const char* shown;
    bool changed;  // the item's effect was applied
  };
  // A spent item empties its slot and shows its spent line. A refusal takes no use and applies no
  // effect, and passive items are never usable.
  const Case cases[] = {
      {"an earlier use", kWhetstone, 3, 50, kWhetstone, 2, "There are 2 uses left.", true},
      {"the last use", kWhetstone, 1, 50, 0, 0, "The whetstone cracks.", true},
      {"a potion at full health", kPotion, 2, 100, kPotion, 2, "You do not need to use a healing potion.", false},
      {"a potion when hurt", kPotion, 2, 50, kPotion, 1, "You feel better.", true},
      {"no uses left", kWhetstone, 0, 50, kWhetstone, 0, "The Whetstone may not be used this way.", false},
      {"a passive item", kBuckler, 0, 50, kBuckler, 0, "may not be used this way.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door(Graphics::Plain);
    door.visit.player.hit_points = c.hit_points;
    door.give(4, c.item, c.uses);
    door.kit->type(" ");
    use_item(door.visit, 4);
    // Each case must read exactly the one key typed, the space after its message.
    EXPECT_EQ(door.kit->keys_left(), 0u);
    EXPECT_EQ(door.item_in(4), c.item_after);
    EXPECT_EQ(door.uses_in(4), c.uses_after);
    EXPECT_NE(door.kit->output().find(c.shown), std::string::npos) << door.kit->output();
    if (!c.changed) {
      EXPECT_EQ(door.visit.player.hit_points, c.hit_points);
      EXPECT_EQ(door.visit.player.strength, 60);
    }
  }
}

// A non-potion healing item at full health gets a different refusal from the potion's, and keeps
// both its uses.
TEST(Inventory, ThePerfectHealthRefusal) {
  Door door;
  door.visit.player.hit_points = 100;
  ItemRecord salve = named("Salve");
  salve.uses = 2;
  salve.hit_point_dice = 1;
  door.write_items({salve}, special_items());
  door.give(0, 1, 2);
  door.kit->type(" ");
  use_item(door.visit, 0);
  EXPECT_EQ(door.uses_in(0), 2);
  EXPECT_NE(door.kit->output().find("You are in perfect health"), std::string::npos);
}

TEST(Inventory, ScreenListsViewsUsesAndOnlyLettersAToTSelect) {
  Door door(Graphics::Plain);
  door.give(0, kWhetstone, 3);
  door.give(19, kPotion, 2);
  // U is past T: nothing; A views; 1 A uses (any key); Enter leaves.
  door.kit->type("UA 1A \r");
  // false opens the screen without the selling option. The saved check shows that a use made here
  // is written to the host files.
  inventory_screen(door.visit, false);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  const std::string out = door.kit->output();
  EXPECT_NE(out.find("You have 5000 gold pieces and 200 gems on hand."),
            std::string::npos);
  EXPECT_NE(out.find("  A) Whetstone            (03 Uses)"),
            std::string::npos);
  EXPECT_NE(out.find("  B) Empty                         "), std::string::npos);
  EXPECT_NE(out.find("T) Healing Potion"), std::string::npos);
  EXPECT_NE(out.find("A grey stone."), std::string::npos);
  EXPECT_EQ(out.find("Sell an item"), std::string::npos);
  EXPECT_EQ(door.uses_in(0), 2);
  EXPECT_EQ(door.saved().item_count[0], 2);
}

TEST(Inventory, TheDescriptionInAWindow) {
  Door door(Graphics::Ansi);
  door.kit->type(" ");
  view_item(door.visit, kWhetstone);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  const std::string out = door.kit->output();
  EXPECT_NE(out.find("You see before you..."), std::string::npos);
  EXPECT_NE(out.find("A grey stone."), std::string::npos);
  EXPECT_NE(out.find("< Press any key to Continue >"), std::string::npos);
}

// A refusal with N keeps the Buckler. Selling it brings 70% to 90% of 1,200 (840 to 1,080) plus 3
// gems at 100 each. The gems paid back for the Buckler vary, hence the 197 to 201 range.
TEST(Inventory, SellingItemsAndGemsToTheTrader) {
  Door door;
  door.give(0, kBuckler, 0);
  door.give(1, kWhetstone, 3);
  door.visit.player.defense = 95;
  // 2 A: refuse (N); 2 A: sell (Y); 2 1: sell 3 gems; Enter.
  door.kit->type("2AN2AY213\r\r");
  inventory_screen(door.visit, true);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  const PlayerRecord& p = door.visit.player;
  EXPECT_EQ(door.item_in(0), 0);
  EXPECT_EQ(door.item_in(1), kWhetstone);
  EXPECT_GE(p.gold, 5000 + 840 + 300);  // 1,200 x 70 / 100, and 3 gems x 100
  EXPECT_LE(p.gold, 5000 + 1080 + 300);
  EXPECT_GE(p.gems, 197);
  EXPECT_LE(p.gems, 197 + 4);
  EXPECT_GE(p.defense, 45);  // the buckler's defense went with it
  EXPECT_LE(p.defense, 95);
  const PlayerRecord saved = door.saved();
  EXPECT_EQ(saved.gold, p.gold);
  EXPECT_EQ(saved.gems, p.gems);
  EXPECT_EQ(saved.item_number[0], 0);
  EXPECT_NE(door.kit->output().find("gems for the Iron Buckler.\""), std::string::npos);
}

// ---------------------------------------------------------------- spells

struct Slot {
  std::int16_t item, uses;
};

TEST(Spells, CastingFromReagents) {
  struct Case {
    const char* name;
    std::int16_t level;
    std::vector<Slot> slots;
    const char* keys;
    std::vector<Slot> after;
    const char* shown;
  };
  // A failed cast still takes one use of every reagent in the recipe. A missing reagent or a
  // letter past P takes nothing. BBPPL shows that one Dragon Claw use (-18) serves both Bs, while
  // the two uses at -13 are both spent.
  const Case cases[] = {
      {"ed casts Light Healing", 1, {{-21, 3}, {-20, 1}}, "ed\r ", {{-21, 2}, {0, 0}}, "Light Healing"},
      {"Ed casts Light Healing", 1, {{-21, 3}, {-20, 1}}, "Ed\r ", {{-21, 2}, {0, 0}}, "Light Healing"},
      {"KAADI too early", 3, {{-28, 1}, {-17, 2}, {-20, 1}, {-25, 1}}, "KAADI\r ",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "The spell failed!"},
      {"BBPPL with one claw", 10, {{-18, 1}, {-13, 2}, {-29, 1}}, "BBPPL\r ", {{0, 0}, {0, 0}, {0, 0}},
       "Fire Shield"},
      {"a letter after P", 12, {{-21, 3}, {-20, 1}}, "EDQ\r ", {{-21, 3}, {-20, 1}},
       "You do not have one of the needed reagents!"},
      {"a reagent not carried", 12, {{-21, 3}}, "ED\r ", {{-21, 3}}, "You do not have one of the needed reagents!"},
      {"Enter cancels", 12, {{-21, 3}}, "\r", {{-21, 3}}, "Cancels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door;
    door.visit.player.level = c.level;
    for (std::size_t i = 0; i < c.slots.size(); ++i) door.give(static_cast<int>(i), c.slots[i].item, c.slots[i].uses);
    door.kit->type(c.keys);
    const std::int16_t hit_points = door.visit.player.hit_points;
    spell_menu(door.visit);
    EXPECT_EQ(door.kit->keys_left(), 0u);
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(door.item_in(static_cast<int>(i)), c.after[i].item) << i;
      EXPECT_EQ(door.uses_in(static_cast<int>(i)), c.after[i].uses) << i;
    }
    EXPECT_NE(door.kit->output().find(c.shown), std::string::npos) << door.kit->output();
    // A failed spell may cost hit points, but never more than half.
    if (std::string(c.shown) == "The spell failed!") {
      EXPECT_GE(door.visit.player.hit_points, hit_points - hit_points / 2);
    }
  }
}

TEST(Spells, LightHealingNeverPassesTheMaximum) {
  Door door;
  door.visit.player.hit_points = 90;
  door.give(0, -21, 2);
  door.give(1, -20, 2);
  // Two casts from 90 show that the second heal, started at the maximum, also stays at 100.
  door.kit->type("ED\r ED\r ");
  spell_menu(door.visit);
  EXPECT_EQ(door.visit.player.hit_points, 100);
  spell_menu(door.visit);
  EXPECT_EQ(door.visit.player.hit_points, 100);
}

TEST(Spells, ReagentsListedWithTheirUses) {
  Door door(Graphics::Plain);
  door.give(3, -18, 7);
  door.kit->type("\r");
  spell_menu(door.visit);
  const std::string out = door.kit->output();
  // Every reagent is listed with its uses, including ones not carried, which show ( 0). The list
  // is padded into two columns.
  EXPECT_NE(out.find("A Belladona Sprig ( 0)  B Dragon Claw     ( 7)\n\r"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("P Snake Scales    ( 0)\n\r\n\r"), std::string::npos);
}

// The two casts add +15/+20 and then +20/+26, so the boosts total 35 defense and 46 attack. The
// stamp moves to the second cast's minute, 49. At 48 nothing wears off; at 47, two minutes after,
// both casts come off together.
TEST(Spells, FireShieldTwiceWearsOffTogether) {
  Door door;
  door.visit.player.level = 10;
  door.give(0, -18, 4);
  door.give(1, -13, 4);
  door.give(2, -29, 2);
  door.kit->caller().minutes_left = 50;
  door.kit->type("BBPPL\r ");
  spell_menu(door.visit);
  EXPECT_EQ(door.visit.player.defense, 60);   // 45 + 15
  EXPECT_EQ(door.visit.player.strength, 80);  // 60 + 20
  door.kit->caller().minutes_left = 49;
  door.kit->type("BBPPL\r ");
  spell_menu(door.visit);
  EXPECT_EQ(door.visit.player.defense, 80);    // 60 + 20
  EXPECT_EQ(door.visit.player.strength, 106);  // 80 + 26
  EXPECT_EQ(door.visit.spell_boosts.defense, 35);
  EXPECT_EQ(door.visit.spell_boosts.attack, 46);
  EXPECT_EQ(door.visit.spell_boosts.defense_stamp, 49);

  door.kit->caller().minutes_left = 48;
  expire_spells(door.visit);  // one minute after the second cast
  EXPECT_EQ(door.visit.player.defense, 80);
  door.kit->caller().minutes_left = 47;
  // Clearing the output lets the later searches see only what expire_spells prints. The space
  // answers its pause.
  door.kit->take_output();
  door.kit->type(" ");
  expire_spells(door.visit);
  EXPECT_EQ(door.visit.player.defense, 45);
  EXPECT_EQ(door.visit.player.strength, 60);
  EXPECT_EQ(door.visit.spell_boosts.defense_stamp, 0);
  EXPECT_NE(door.kit->output().find("One or more of your spells wore off."), std::string::npos);
  door.kit->take_output();
  // A third call finds the stamp at 0 and prints nothing.
  expire_spells(door.visit);  // nothing left to wear off
  EXPECT_EQ(door.kit->output().find("wore off"), std::string::npos);
}

TEST(Spells, LeavingTakesTheBoostsOff) {
  Door door;
  door.visit.player.level = 5;
  door.give(0, -22, 1);
  door.give(1, -23, 2);
  door.give(2, -25, 1);
  door.kit->type("FGGI\r ");
  spell_menu(door.visit);
  // end_spells removes the Plane Shift boost of 11, returning defense to the base 45.
  EXPECT_EQ(door.visit.player.defense, 56);  // Plane Shift: 45 + 11
  end_spells(door.visit);
  EXPECT_EQ(door.visit.player.defense, 45);
}

TEST(Spells, AttackSpellsWoundTheMonster) {
  Door door;
  door.visit.player.level = 2;
  door.visit.monster.hit_points = 120;
  door.give(0, -19, 1);
  door.give(1, -17, 1);
  door.give(2, -24, 1);
  door.kit->type("CAH\r ");
  spell_menu(door.visit);
  // Against 120 hit points, the fireball at level 2 takes between 20 and 50.
  EXPECT_LE(door.visit.monster.hit_points, 120 - 20);
  EXPECT_GE(door.visit.monster.hit_points, 120 - 20 - 30);
}

// ---------------------------------------------------------------- trader

TEST(Trader, TraderBuyCountsTheVisitsToTheWares) {
  struct Case {
    std::int8_t limit;
    std::size_t screens;
    std::int8_t counted;
  };
  // Each case is limit, screens shown, and the count left. With three requests, limit 3 shows the
  // wares twice and ends at 5, and limit 0 counts each of the three requests once.
  const Case cases[] = {{1, 1, 4}, {2, 1, 4}, {3, 2, 5}, {0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.limit));
    Door door;
    door.visit.settings.daily_limit[kTraderBuy] = c.limit;
    // Each B is followed by T: it leaves the wares, or answers the refusal.
    door.kit->type("BTBTBTN");
    trader(door.visit);
    EXPECT_EQ(door.kit->keys_left(), 0u);
    const std::string out = door.kit->output();
    std::size_t screens = 0;
    for (std::size_t at = out.find("What are you interested in?"); at != std::string::npos;
         at = out.find("What are you interested in?", at + 1)) {
      ++screens;
    }
    EXPECT_EQ(screens, c.screens);
    EXPECT_EQ(door.visit.daily.used[kTraderBuy], c.counted);
    EXPECT_NE(out.find("Ah, I'm tired of showing you my inventory."), std::string::npos);
  }
}

// With eight copies, every offer is a Whetstone at 250.
std::vector<ItemRecord> eight_whetstones() { return std::vector<ItemRecord>(8, treasure_items()[0]); }

// Every offer is tried in turn: the first one not sold is bought with all
// the gold there is; the rest find no more gold.
TEST(Trader, BuyingTakesThePriceAndMarksTheOfferSold) {
  Door door;
  door.write_items(eight_whetstones(), special_items());
  // 250 gold buys exactly one offer; every later Y finds no gold left.
  door.visit.player.gold = 250;
  door.kit->type("B1Y2Y3Y4Y5Y6Y7Y8Y9Y\r\r\r");
  trader(door.visit);
  EXPECT_EQ(door.visit.player.gold, 0);
  EXPECT_GE(door.item_in(0), 1);  // one of the eight records
  EXPECT_LE(door.item_in(0), 8);
  EXPECT_EQ(door.uses_in(0), 3);
  EXPECT_EQ(door.item_in(1), 0);
  const PlayerRecord saved = door.saved();
  EXPECT_EQ(saved.gold, 0);
  EXPECT_EQ(saved.item_number[0], door.item_in(0));
  const std::string out = door.kit->output();
  EXPECT_NE(out.find("1) "), std::string::npos);
  EXPECT_NE(out.find(") Sold"), std::string::npos);
  EXPECT_NE(out.find("The Whetstone will cost you 250 gold."),
            std::string::npos);
}

TEST(Trader, NoRoomForAnotherItem) {
  Door door;
  door.write_items(eight_whetstones(), special_items());
  // The inventory is already full, so nothing is bought and the gold stays at 5,000.
  for (int slot = 0; slot < kInventorySlots; ++slot) door.give(slot, kBuckler, 0);
  door.kit->type("B1Y2Y3Y4Y5Y6Y7Y8Y9Y\r\r\r");
  trader(door.visit);
  EXPECT_EQ(door.visit.player.gold, 5000);
  EXPECT_NE(door.kit->output().find("You do not have any room to carry another item!"), std::string::npos);
}

// The note writers a test puts in place of the mail composer.
void address_to_realm_1(LeagueMessage& m, const PlayerRecord& sender) {
  m.to_realm = 1;
  m.to_account = 3;
  m.from_account = sender.account;
  m.from_realm = sender.realm;
  m.action = kActionMail;
}

void post_a_note(Visit& visit) {
  address_to_realm_1(visit.message, visit.player);
  visit.message.text = "Farewell";
  post_message(visit);
}

// As the composer does: once the recipient is found, every way out posts
// the transfer with an empty note.
void hang_up_in_the_editor(Visit& visit) {
  // The address is set on a copy. The hook then restores the copy, empties the note and posts when
  // the kit exits.
  LeagueMessage letter = visit.message;
  address_to_realm_1(letter, visit.player);
  ExitHook travels(visit.kit, [&visit, &letter] {
    visit.message = letter;
    visit.message.text.clear();
    post_message(visit);
  });
  // With no keys left, the kit exits (the trader tests expect KitExited), and the hook posts the
  // transfer.
  visit.kit.get_key(true);  // no keys left: the line drops
}

void hang_up_before_the_recipient(Visit& visit) { visit.kit.get_key(true); }

void find_no_recipient(Visit&) {}

// Installs a global note writer for one scope. The destructor resets it to nullptr so no later
// test inherits it.
struct NoteWriter {
  explicit NoteWriter(TransferNoteWriter writer) { set_transfer_note_writer(writer); }
  ~NoteWriter() { set_transfer_note_writer(nullptr); }
};

// Little-endian: the low byte comes first. le32 writes the low half, then the high half.
std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(std::int32_t v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); }

// to_realm 1, to_account 3, from_account 0, from_realm 2, action 1.
std::string outbound_head() { return le16(1) + le16(3) + le16(0) + le16(2) + std::string(1, '\x01'); }

// Of the 1,000 sent, the fee of 19 stays with the trader, so 981 arrives and is counted. The
// warrior pays 1,000 in all, ending at 4,000. The record is the head, G, the int32 amount, *, the
// note length 8, and the note. It holds no trace of the leftover 777.
TEST(Trader, GoldTransferRecordByteForByte) {
  NoteWriter writer(post_a_note);
  Door door;
  door.visit.message.experience_delta = 777;  // left over from an earlier post
  // 1000 and Enter give the amount, Y accepts the fee, and the space passes the delivery notice.
  // The note writer then runs, Enter follows, and N declines another trade.
  door.kit->type("T211000\rY \rN");
  trader(door.visit);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  EXPECT_NE(door.kit->output().find("My fee for this transfer is 19 gold."),
            std::string::npos);
  EXPECT_EQ(door.dir.read("OUT/KESVAMSG.DAT"), outbound_head() + "G" + le32(981) + "*" + le16(8) + "Farewell");
  EXPECT_EQ(door.visit.player.gold, 4000);
  EXPECT_EQ(door.visit.player.gold_sent_today, 981);
  const PlayerRecord saved = door.saved();
  EXPECT_EQ(saved.gold, 4000);
}

TEST(Trader, GemTransfers) {
  struct Case {
    std::int16_t gems;
    std::int16_t arriving;
  };
  // 50 gems arrive whole, but 100 arrive as 99. The sender still loses the full count, and the
  // day's tally counts the gems that arrive.
  const Case cases[] = {{50, 50}, {100, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gems);
    NoteWriter writer(post_a_note);
    Door door;
    // -1 lifts the daily gem limit, so only the fee is tested.
    door.visit.league.settings.max_gems_transferred = -1;
    door.kit->type("T22" + std::to_string(c.gems) + "\rY \rN");
    trader(door.visit);
    EXPECT_EQ(door.dir.read("OUT/KESVAMSG.DAT"),
              outbound_head() + "J" + le16(c.arriving) + "*" + le16(8) + "Farewell");
    EXPECT_EQ(door.visit.player.gems, 200 - c.gems);
    EXPECT_EQ(door.visit.player.gems_sent_today, c.arriving);
    EXPECT_EQ(door.saved().gems, 200 - c.gems);
  }
}

TEST(Trader, DayLimitsOfTransfers) {
  struct Case {
    const char* name;
    const char* keys;
    std::int32_t gold_sent_before;
    std::int16_t gems_sent_before;
    std::int32_t gold_limit;
    std::int16_t gems_limit;
    bool sent;
    const char* refusal;
  };
  const Case cases[] = {
      {"999,000 sent, 1,000 more", "T211000\rY \rN", 999000, 0, 1000000, 25, true, nullptr},
      {"999,000 sent, 1,001 more", "T211001\r \rN", 999000, 0, 1000000, 25, false,
       "You can not send more than 1000000 gold in one day."},
      {"no gold limit", "T211000\rY \rN", 2000000000, 0, -1, 25, true, nullptr},
      {"25 gems sent", "T221\r \rN", 0, 25, 1000000, 25, false,
       "You can not send more than 25 gems in one day."},
      {"no gem limit", "T2210\rY \rN", 0, 30000, 1000000, -1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteWriter writer(post_a_note);
    Door door;
    door.visit.player.gold_sent_today = c.gold_sent_before;
    door.visit.player.gems_sent_today = c.gems_sent_before;
    door.visit.league.settings.max_gold_transferred = c.gold_limit;
    door.visit.league.settings.max_gems_transferred = c.gems_limit;
    door.kit->type(c.keys);
    trader(door.visit);
    EXPECT_EQ(door.kit->keys_left(), 0u);
    EXPECT_EQ(door.dir.exists("OUT/KESVAMSG.DAT"), c.sent);
    // A refused transfer writes no file and leaves gold, gems, the saved record and the day's
    // tally unchanged.
    if (!c.sent) {
      EXPECT_EQ(door.visit.player.gold, 5000);
      EXPECT_EQ(door.visit.player.gems, 200);
      EXPECT_EQ(door.saved().gold, 5000);
      EXPECT_EQ(door.saved().gems, 200);
      EXPECT_EQ(door.visit.player.gold_sent_today, c.gold_sent_before);
      EXPECT_NE(door.kit->output().find(c.refusal), std::string::npos);
    }
  }
}

TEST(Trader, AnItemLeavesWithItsEffects) {
  NoteWriter writer(post_a_note);
  Door door;
  door.give(2, kBuckler, 0);
  door.give(3, kWhetstone, 2);
  door.visit.player.defense = 95;
  door.kit->type("T2C 2D \rN");
  trader(door.visit);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  // Each item is posted as its own record, one after the other. Each holds I, the item number and
  // its uses.
  EXPECT_EQ(door.dir.read("OUT/KESVAMSG.DAT"),
            outbound_head() + "I" + le16(kBuckler) + le16(0) + "*" + le16(8) + "Farewell" +  //
                outbound_head() + "I" + le16(kWhetstone) + le16(2) + "*" + le16(8) + "Farewell");
  EXPECT_EQ(door.item_in(2), 0);
  EXPECT_EQ(door.item_in(3), 0);
  // The Buckler's rolled defense leaves with it; the Whetstone was never applied.
  EXPECT_GE(door.visit.player.defense, 45);
  EXPECT_LE(door.visit.player.defense, 95);
  EXPECT_EQ(door.visit.player.items_sent_today, 2);
  EXPECT_EQ(door.saved().item_number[2], 0);
}

TEST(Trader, TheItemLimitAndEmptySlots) {
  NoteWriter writer(post_a_note);
  Door door;
  door.give(0, kWhetstone, 2);
  door.visit.player.items_sent_today = 5;
  // With 5 items already sent, slot A is refused at the limit, and slot B holds nothing.
  door.kit->type("T2A 2B \rN");
  trader(door.visit);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  EXPECT_FALSE(door.dir.exists("OUT/KESVAMSG.DAT"));
  EXPECT_EQ(door.item_in(0), kWhetstone);
  const std::string out = door.kit->output();
  EXPECT_NE(out.find("You can not send more than 5 items in one day."), std::string::npos);
  EXPECT_NE(out.find("There is nothing in that position"), std::string::npos);
}

// The gold leaves the caller exactly once, whatever way out he takes.
TEST(Trader, HangingUpDuringATransfer) {
  struct Case {
    const char* name;
    TransferNoteWriter writer;
    const char* keys;
    std::int32_t gold_saved;
    std::string outbound;
  };
  // Only a hang-up in the note's editor posts the transfer, with an empty note of length 0, and
  // saves 4,000. A hang-up at the fee, at the notice or before the recipient is found leaves 5,000
  // and no file. In every case the exit saves exactly once.
  const Case cases[] = {
      {"in the note's editor", hang_up_in_the_editor, "T211000\rY ", 4000,
       outbound_head() + "G" + le32(981) + "*" + le16(0)},
      {"before the recipient is found", hang_up_before_the_recipient, "T211000\rY ", 5000, ""},
      {"at the fee", post_a_note, "T211000\r", 5000, ""},
      {"at the deliver notice", post_a_note, "T211000\rY", 5000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteWriter writer(c.writer);
    Door door;
    door.save_on_exit();
    door.kit->type(c.keys);
    EXPECT_THROW(trader(door.visit), KitExited);
    EXPECT_EQ(door.kit->before_exit_runs(), 1);
    EXPECT_EQ(door.dir.read("OUT/KESVAMSG.DAT"), c.outbound);
    const PlayerRecord saved = door.saved();
    EXPECT_EQ(saved.gold, c.gold_saved);
    // The day's tally moves to 981 only in the case where the transfer was posted.
    EXPECT_EQ(door.visit.player.gold_sent_today, c.gold_saved == 5000 ? 0 : 981);
  }
}

TEST(Trader, ACompositionWithoutRecipientGivesEverythingBack) {
  NoteWriter writer(find_no_recipient);
  Door door;
  door.give(0, kBuckler, 0);
  door.visit.player.defense = 95;
  // Both the gold and the item transfer find no recipient. The gold comes back without a fee, and
  // the Buckler comes back with its defense.
  door.kit->type("T211000\rY  2A  \rN");
  trader(door.visit);
  EXPECT_EQ(door.kit->keys_left(), 0u);
  EXPECT_FALSE(door.dir.exists("OUT/KESVAMSG.DAT"));
  EXPECT_EQ(door.visit.player.gold, 5000);
  EXPECT_EQ(door.visit.player.gold_sent_today, 0);
  EXPECT_EQ(door.item_in(0), kBuckler);
  EXPECT_EQ(door.visit.player.defense, 95);
  EXPECT_EQ(door.visit.player.items_sent_today, 0);
  EXPECT_EQ(door.saved().gold, 5000);
}

}  // namespace
}  // namespace kes
