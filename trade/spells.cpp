/*
 * Runs the spell screen. It lists the reagents with how many uses of each the warrior carries,
 * reads a formula of reagent letters, removes those reagents, and casts the matching spell on the
 * warrior or on the fight's opponents. Protective spells raise defense or strength in the player
 * record and store the rise and a time stamp in visit.spell_boosts. expire_spells later takes a
 * boost off once two minutes have passed, and end_spells takes both boosts off at once. Every stat
 * change goes through add_to_stat, so it saturates at 16 bits.
 */
#include "trade/spells.h"

#include <string>
#include <vector>

#include "combat/random.h"
#include "shell/background.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "trade/inventory.h"
#include "trade/item_rules.h"
#include "trade/spell_rules.h"

namespace kes {

namespace {

constexpr int kFormulaRoom = 10;
constexpr int kLeftColumn = 4;
constexpr int kRightColumn = 53;
constexpr int kFirstRow = 3;

std::size_t at(int slot) { return static_cast<std::size_t>(slot); }

// Counts only the first slot that holds the reagent.
int uses_of_reagent(const Visit& visit, std::int16_t item) {
  const int slot = find_item_slot(visit, item);
  return slot < 0 ? 0 : visit.player.item_count[at(slot)];
}

void show_reagents(Visit& visit) {
  DoorKit& kit = visit.kit;
  const bool ansi = kit.has_ansi();
  int index = 0;
  for (const Reagent& reagent : reagents()) {
    const bool left = index % 2 == 0;
    // With ANSI, the reagents sit in two columns on every other row from row 3. Without it, each
    // pair is joined by two blanks and ends a line.
    if (ansi) kit.set_cursor(kFirstRow + (index / 2) * 2, left ? kLeftColumn : kRightColumn);
    kit.printf("`bright white`%c `cyan`%-15.15s (%2d)", reagent.letter, reagent.name,
               uses_of_reagent(visit, reagent.item));
    if (!ansi) kit.print(left ? "  " : "\n\r");
    ++index;
  }
  if (ansi) {
    kit.set_cursor(20, 1);
  } else {
    kit.print("\n\r");
  }
}

std::string read_formula(Visit& visit) {
  visit.kit.print("`cyan`To cast a spell, enter the letters of the reagents to be used\n\r");
  visit.kit.print("`cyan`in the spell (`bright cyan`<Enter>`cyan` Cancels): `bright cyan`");
  return visit.kit.input_string(kFormulaRoom, 32, 127);
}

// Both opponent records of a fight are wounded; outside a monster battle
// they are as the last fight left them and nothing reads them back.
void cast_attack(Visit& visit, const Spell& spell) {
  auto wound = [&spell](std::int16_t hit_points) {
    // The wound scales with the target's own hit points: a roll up to hp / first, plus hp /
    // second.
    const std::int16_t roll = random_upto(static_cast<std::int16_t>(hit_points / spell.first));
    return attack_wound(spell, hit_points, roll);
  };
  // The wound is subtracted through add_to_stat, so hit points stop at the 16-bit limit instead of
  // wrapping.
  visit.monster.hit_points = add_to_stat(visit.monster.hit_points, -wound(visit.monster.hit_points));
  visit.opponent.hit_points = add_to_stat(visit.opponent.hit_points, -wound(visit.opponent.hit_points));
}

void stamp(std::int16_t& boost, std::int16_t& boost_stamp, std::int16_t increase, int minutes_left) {
  boost = add_to_stat(boost, increase);
  // The boost adds to any earlier one, but the stamp is replaced with the current minutes left. A
  // recast therefore restarts the two-minute clock for the whole boost.
  boost_stamp = add_to_stat(0, minutes_left);
}

void cast_protection(Visit& visit, const Spell& spell) {
  PlayerRecord& player = visit.player;
  SpellBoosts& boosts = visit.spell_boosts;
  const int minutes_left = visit.kit.caller().minutes_left;
  // A field whose divisor is 0 is skipped, so Plane Shift raises only defense and Increase
  // Strength only strength. Example: defense 40 with divisor 4 rises by 10.
  if (spell.first != 0) {
    const std::int16_t increase = protection_increase(player.defense, spell.first);
    player.defense = add_to_stat(player.defense, increase);
    stamp(boosts.defense, boosts.defense_stamp, increase, minutes_left);
  }
  if (spell.second != 0) {
    const std::int16_t increase = protection_increase(player.strength, spell.second);
    player.strength = add_to_stat(player.strength, increase);
    stamp(boosts.attack, boosts.attack_stamp, increase, minutes_left);
  }
}

void cast(Visit& visit, const Spell& spell) {
  PlayerRecord& player = visit.player;
  switch (spell.effect) {
    case SpellEffect::Heal:
      player.hit_points = healed_hit_points(player.hit_points, player.max_hit_points, spell.first);
      break;
    case SpellEffect::Attack:
      cast_attack(visit, spell);
      break;
    case SpellEffect::Protect:
      cast_protection(visit, spell);
      break;
  }
}

// Clearing both the boost and its stamp makes boost_worn_off return false afterwards, so a boost
// is taken off only once.
void take_off(std::int16_t& field, std::int16_t& boost, std::int16_t& boost_stamp) {
  field = add_to_stat(field, -boost);
  boost = 0;
  boost_stamp = 0;
}

}  // namespace

void spell_menu(Visit& visit) {
  check_node_actions(visit, false);
  death_check(visit);
  clear_screen(visit);
  show_screen(visit, "ZOQ_0007");
  show_reagents(visit);
  const std::string formula = read_formula(visit);
  // An empty formula cancels without touching the pack.
  if (formula.empty()) return;
  // Reagents are spent before the recipe is looked up. A formula that names no spell, or a spell
  // above the warrior's level, still uses them up and then costs random_upto of half the hit
  // points.
  if (!take_reagents(visit, formula)) return;
  const Spell* spell = find_spell(formula, visit.player.level);
  if (spell == nullptr) {
    PlayerRecord& player = visit.player;
    player.hit_points = add_to_stat(player.hit_points,
                                    -random_upto(static_cast<std::int16_t>(player.hit_points / 2)));
    choice_prompt(visit, "The spell failed!  You may not have a high enough",
                  "level, or the formula was bad.  See the enchantress.", "ANY", 0);
    return;
  }
  cast(visit, *spell);
  const std::string name_line = std::string("the `bright cyan`") + spell->name + "`cyan` spell!";
  choice_prompt(visit, "You mix the reagents together and succesfully cast", name_line, "ANY", 0);
}

bool take_reagents(Visit& visit, std::string_view formula) {
  std::vector<int> slots;
  // The first pass only finds slots, so a missing reagent leaves the pack untouched. A letter that
  // names no reagent counts as missing.
  for (char letter : formula) {
    const std::int16_t item = reagent_item(letter);
    const int slot = item == 0 ? -1 : find_item_slot(visit, item);
    if (slot < 0) {
      choice_prompt(visit, "You do not have one of the needed reagents!", "Press a key to continue", "ANY", 0);
      return false;
    }
    slots.push_back(slot);
  }
  PlayerRecord& player = visit.player;
  // A repeated letter lowers the same slot once per appearance. A slot whose count drops to 0 or
  // below is emptied.
  for (int slot : slots) {
    std::int16_t& count = player.item_count[at(slot)];
    count = add_to_stat(count, -1);
    if (count <= 0) {
      player.item_number[at(slot)] = 0;
      count = 0;
    }
  }
  return true;
}

void expire_spells(Visit& visit) {
  SpellBoosts& boosts = visit.spell_boosts;
  const int minutes_left = visit.kit.caller().minutes_left;
  bool worn_off = false;
  // Each boost is checked against its own stamp, and a single prompt covers both.
  if (boost_worn_off(boosts.defense, boosts.defense_stamp, minutes_left)) {
    take_off(visit.player.defense, boosts.defense, boosts.defense_stamp);
    worn_off = true;
  }
  if (boost_worn_off(boosts.attack, boosts.attack_stamp, minutes_left)) {
    take_off(visit.player.strength, boosts.attack, boosts.attack_stamp);
    worn_off = true;
  }
  if (worn_off) choice_prompt(visit, "One or more of your spells wore off.", "Press a key to continue", "ANY", 0);
}

// Takes off whatever boosts remain without checking the time. A boost of 0 leaves its stat
// unchanged.
void end_spells(Visit& visit) {
  SpellBoosts& boosts = visit.spell_boosts;
  take_off(visit.player.defense, boosts.defense, boosts.defense_stamp);
  take_off(visit.player.strength, boosts.attack, boosts.attack_stamp);
}

}  // namespace kes
