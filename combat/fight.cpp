/*
 * Runs a turn-based fight against either a monster or another warrior, seen through one Opponent
 * view that refers to the real record's hit points. fight may open with an ambush, then redraws
 * the turn and dispatches keys until attack, run_away or a fall returns kFightWon, kFightLost or
 * kFightRan. Every blow goes through strike_spread, strike_damage and hit_points_after, all held
 * to 16-bit ranges, with a chance of a doubled power move. A win moves the spoils into the
 * player's record, and a loss goes through the death check.
 */
#include "combat/fight.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "combat/combat_window.h"
#include "combat/random.h"
#include "mail/player_info.h"
#include "shell/background.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "trade/inventory.h"
#include "trade/spells.h"

namespace kes {

namespace {

constexpr std::int16_t kPowerMoveRange = 10;  // R(10) = 1: 1 in 11
constexpr std::int16_t kEscapeHitRange = 5;   // R(5) = 1: 1 in 6
constexpr std::int16_t kWarriorScreens = 3;   // R(3) + 1: ZOQ_0001 .. ZOQ_0004
// Item numbers looked up in the inventory; potion_slot prefers the first over the lesser one.
constexpr int kHealingPotion = -6;
constexpr int kLesserHealingPotion = -7;

// The description window of an ANSI or RIP caller.
constexpr int kDescriptionTop = 8;
constexpr int kDescriptionBottom = 15;

// Clamps a wide intermediate into T's range instead of letting the cast wrap; the strike
// arithmetic computes in 64 bits and stores its results through this.
template <typename T>
T held_to(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

// The one the player fights, whichever record holds it. Texts that came from
// another realm or caller are made harmless once, here.
struct Opponent {
  std::string name;
  std::string weapon;
  // A reference into the monster or opponent record, so damage dealt through the view lands in
  // that record; an Opponent must not outlive the record it refers to.
  std::int16_t& hit_points;
  std::int16_t strength;
  std::int16_t defense;
  // Description lines, with the death cry and the victory phrase at their kDeathCryLine and
  // kVictoryPhraseLine slots.
  std::string text[8];
};

// A monster's texts are copied line for line; a warrior's description lines, death line and kill
// line are placed by index.
Opponent opponent_of(Visit& visit, FightMode mode) {
  if (mode == FightMode::Monster) {
    MonsterRecord& m = visit.monster;
    Opponent o{harmless_text(m.name), harmless_text(m.weapon), m.hit_points, m.strength, m.defense, {}};
    for (int i = 0; i < kMonsterTextLines; ++i) o.text[i] = harmless_text(m.text[i]);
    return o;
  }
  PlayerRecord& w = visit.opponent;
  Opponent o{harmless_text(w.plain_name.view()), harmless_text(w.weapon_name.view()), w.hit_points,
             w.strength, w.defense, {}};
  for (int i = 0; i < kDescriptionLines; ++i) o.text[i] = harmless_text(line_text(w.description[i]));
  o.text[kDeathCryLine] = harmless_text(line_text(w.death_line));
  o.text[kVictoryPhraseLine] = harmless_text(line_text(w.kill_line));
  return o;
}

// A strike of `attack` on `defense`: 0 or less is a miss; a power move
// (shown at once) doubles what is left after the defence.
std::int32_t strike(Visit& visit, std::int16_t attack, std::int16_t defense) {
  // Worked case: attack 50 against defense 20 gives a spread of 20. With a roll of 5, the damage
  // is 5 + 40 - 20 = 25, or 50 on a power move.
  const std::int16_t roll = random_upto(strike_spread(attack));
  const std::int16_t damage = strike_damage(roll, attack, defense);
  // A miss returns its non-positive value unchanged and never rolls for a power move.
  if (strike_misses(damage)) return damage;
  if (random_upto(kPowerMoveRange) == 1) {
    visit.kit.print("   `Bright White`*** POWER MOVE ***`dark green`\n\r");
    return power_move_damage(damage);
  }
  return damage;
}

void opponent_strikes(Visit& visit, Opponent& o) {
  const std::int32_t damage = strike(visit, o.strength, visit.player.defense);
  if (strike_misses(damage)) {
    visit.kit.printf("   `bright white`** `bright Green`%s`green` misses you Completely!  `bright white`**\n\r",
                     o.name.c_str());
    return;
  }
  visit.kit.printf(
      "   `red`** `Bright green`%s`dark green` hits with its `bright green`%s`Dark Green` for "
      "`bright green`%d`dark green` damage! `red`**\n\r",
      o.name.c_str(), o.weapon.c_str(), static_cast<int>(damage));
  // Held to 16 bits, so a huge blow leaves the hit points at the low end rather than wrapping to a
  // positive value.
  visit.player.hit_points = hit_points_after(visit.player.hit_points, damage);
}

// The opponent strikes as the player flees.
void escape_hit(Visit& visit, Opponent& o) {
  // Rolled here instead of through strike, so the escape line prints before any POWER MOVE banner.
  const std::int16_t roll = random_upto(strike_spread(o.strength));
  std::int32_t damage = strike_damage(roll, o.strength, visit.player.defense);
  if (strike_misses(damage)) {
    visit.kit.printf("   `bright Green`%s`green` missed you!\n\r", o.name.c_str());
    return;
  }
  visit.kit.printf("   `red`** `Bright green`%s`dark green` hits you as you try to escape! `red`**\n\r",
                   o.name.c_str());
  if (random_upto(kPowerMoveRange) == 1) {
    visit.kit.print("   `Bright White`*** POWER MOVE ***`dark green`\n\r");
    damage = power_move_damage(static_cast<std::int16_t>(damage));
  }
  visit.kit.printf(
      "   `red`** `Bright green`%s`dark green` hits with its `bright green`%s`Dark Green` for "
      "`bright green`%d`dark green` damage! `red`**\n\r",
      o.name.c_str(), o.weapon.c_str(), static_cast<int>(damage));
  visit.player.hit_points = hit_points_after(visit.player.hit_points, damage);
}

void show_text_line(Visit& visit, const std::string& line) {
  visit.kit.printf("`bright red`   %s\n\r", line.c_str());
}

// The player was struck down: the death check decides what follows.
int player_falls(Visit& visit) {
  // Pauses so the last lines can be read before death_check takes over; kFightLost is returned
  // whatever that check decides.
  green_pause(visit);
  death_check(visit);
  return kFightLost;
}

Spoils take_spoils(Visit& visit, FightMode mode) {
  if (mode == FightMode::Monster) {
    const MonsterRecord& m = visit.monster;
    // A monster's record is left as it is, and its spoils are taken whole.
    return Spoils{m.gold, m.experience, m.gems};
  }
  PlayerRecord& w = visit.opponent;
  // Example: a warrior with 500 gold, 1234 experience and 3 gems yields 500, 123 and 3. He keeps
  // 1111 experience, no gold and no gems, and gets the dead marker.
  const Spoils spoils = warrior_spoils(w.gold, w.experience, w.gems);
  w.gold = 0;
  w.gems = 0;
  w.experience -= spoils.experience;
  w.dead = kDeadMarker;
  return spoils;
}

int opponent_killed(Visit& visit, Opponent& o, FightMode mode) {
  DoorKit& kit = visit.kit;
  show_text_line(visit, o.text[kDeathCryLine]);
  kit.printf("   `bright white`You have killed %s!\n\r", o.name.c_str());
  const Spoils spoils = take_spoils(visit, mode);
  // Nothing is printed about gems when none are found.
  if (spoils.gems > 1) {
    kit.printf("   `green`You find `bright white`%d Gems`green`!\n\r", spoils.gems);
  } else if (spoils.gems == 1) {
    kit.print("   `green`You find a`bright white` Gem`green`!\n\r");
  }
  kit.printf("   `green`You receive `bright green`%ld`green` gold and `bright green`%ld`green` experience!\n\r",
             static_cast<long>(spoils.gold), static_cast<long>(spoils.experience));
  PlayerRecord& p = visit.player;
  p.gold = add_gold(p.gold, spoils.gold);
  // Experience uses the same 32-bit clamp as gold.
  p.experience = add_gold(p.experience, spoils.experience);
  p.gems = add_gems(p.gems, spoils.gems);
  green_pause(visit);
  return kFightWon;
}

// A or Enter: the player strikes, and a surviving opponent strikes back.
// Returns a result when the fight is over.
std::optional<int> attack(Visit& visit, Opponent& o, FightMode mode) {
  const std::int32_t damage = strike(visit, visit.player.strength, o.defense);
  if (strike_misses(damage)) {
    visit.kit.printf("   `Dark Green`You missed `Bright green`%s!\n\r", o.name.c_str());
  } else {
    visit.kit.printf("   `Dark Green`You hit `Bright green`%s`dark green` for `bright green`%d`dark green` damage!\n\r",
                     o.name.c_str(), static_cast<int>(damage));
    o.hit_points = hit_points_after(o.hit_points, damage);
  }
  // A killed opponent does not strike back.
  if (o.hit_points < 1) return opponent_killed(visit, o, mode);
  opponent_strikes(visit, o);
  if (visit.player.hit_points < 1) {
    show_text_line(visit, o.text[kVictoryPhraseLine]);
    return player_falls(visit);
  }
  // The fight goes on; the pause lets both blows be read before the turn is redrawn.
  green_pause(visit);
  return std::nullopt;
}

int run_away(Visit& visit, Opponent& o) {
  if (random_upto(kEscapeHitRange) == 1) {
    escape_hit(visit, o);
  } else {
    visit.kit.print("   `green`You escape with your life...\n\r");
  }
  // Only a survivor gets kFightRan; a fatal escape hit is a lost fight.
  if (visit.player.hit_points > 0) {
    green_pause(visit);
    return kFightRan;
  }
  show_text_line(visit, o.text[kVictoryPhraseLine]);
  return player_falls(visit);
}

// The slot of a healing potion, else of a lesser one, else a negative value when neither is held.
int potion_slot(const Visit& visit) {
  const int slot = find_item_slot(visit, kHealingPotion);
  return slot >= 0 ? slot : find_item_slot(visit, kLesserHealingPotion);
}

std::string fight_screen(const Visit& visit, FightMode mode, int warrior_screen) {
  char name[16];
  if (mode == FightMode::Monster) {
    // Four digits, zero-padded: monster screen 7 opens MONS0007.
    std::snprintf(name, sizeof name, "MONS%4.4d", visit.monster.screen_number);
  } else {
    std::snprintf(name, sizeof name, "ZOQ_%4.4d", warrior_screen);
  }
  return name;
}

// Redrawn every turn; the C line appears only against monsters, and the U line only while a potion
// is held.
void draw_turn(Visit& visit, const Opponent& o, FightMode mode, int warrior_screen, bool potion) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, fight_screen(visit, mode, warrior_screen));
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.printf("\n\r\n\r   `dark green`You are fighting `bright green`%s!!\n\r", o.name.c_str());
  kit.printf("   `dark green`Your Hitpoints: `bright green`%d\n\r", visit.player.hit_points);
  kit.printf("   `dark green`%s's Hitpoints: `Bright green`%d\n\r\n\r", o.name.c_str(), o.hit_points);
  kit.print("   `green`(`magenta`A`dark green`)ttack\n\r");
  if (mode == FightMode::Monster) kit.print("   `green`(`magenta`C`dark green`)ast a spell\n\r");
  kit.print("   `green`(`magenta`D`dark green`)escription\n\r");
  kit.print("   `green`(`magenta`S`dark green`)tats\n\r");
  if (potion) kit.print("   `green`(`magenta`U`Dark green`)se a healing potion\n\r");
  kit.print("   `green`(`magenta`R`dark green`)un\n\r\n\r");
  kit.printf("   `dark green`Your command, `bright green`%s`green`? [`magenta`A`green`] ",
             harmless_text(visit.player.plain_name.view()).c_str());
}

}  // namespace

std::int16_t strike_spread(std::int16_t attack) {
  // Computed in 32 bits and truncated: attack 12 gives 24 / 5 = 4.
  return static_cast<std::int16_t>(std::int32_t{attack} * 2 / 5);
}

std::int16_t strike_damage(std::int16_t roll, std::int16_t attack, std::int16_t defense) {
  // Example: roll 3, attack 12 and defense 5 give 3 + 9 - 5 = 7; the 64-bit sum cannot overflow
  // before it is clamped.
  return held_to<std::int16_t>(std::int64_t{roll} + std::int64_t{attack} * 4 / 5 - defense);
}

std::int16_t hit_points_after(std::int16_t hit_points, std::int32_t damage) {
  // Example: 10 hit points less 40000 damage is -39990, held to -32768.
  return held_to<std::int16_t>(std::int64_t{hit_points} - damage);
}

Spoils warrior_spoils(std::int32_t gold, std::int32_t experience, std::int16_t gems) {
  // Integer division: a warrior with 19 experience gives up 1.
  return Spoils{gold, experience / 10, gems};
}

std::int32_t add_gold(std::int32_t a, std::int32_t b) { return held_to<std::int32_t>(std::int64_t{a} + b); }
// Widened before adding, so 32000 + 1000 gems stays at 32767.
std::int16_t add_gems(std::int16_t a, std::int16_t b) { return held_to<std::int16_t>(std::int32_t{a} + b); }

int fight(Visit& visit, std::int16_t ambush_range, FightMode mode) {
  DoorKit& kit = visit.kit;
  Opponent o = opponent_of(visit, mode);
  // Picked once, so a warrior fight shows the same screen on every turn.
  const int warrior_screen = random_upto(kWarriorScreens) + 1;

  // An ambush lets the opponent strike first, and a fatal one ends the fight before any menu is
  // shown.
  if (random_upto(ambush_range) == 1) {
    clear_screen(visit);
    kit.printf("\n\r\n\r   `dark green`You are surprised by `bright green`%s!!\n\r", o.name.c_str());
    opponent_strikes(visit, o);
    if (visit.player.hit_points < 1) return player_falls(visit);
    green_pause(visit);
  }

  for (;;) {
    // Looked up each turn because the potion just used may have been the last one.
    const bool potion = potion_slot(visit) >= 0;
    draw_turn(visit, o, mode, warrior_screen, potion);
    const int key = key_wait(visit);
    kit.print("\n\r\n\r");
    switch (key) {
      case 'A':
      case kKeyEnter:
        if (const std::optional<int> result = attack(visit, o, mode)) return *result;
        break;
      case 'U':
        // The slot is looked up again here rather than carried over from the draw.
        if (potion) use_item(visit, potion_slot(visit));
        break;
      case 'C':
        // C does nothing in warrior fights, where its menu line is not drawn.
        if (mode == FightMode::Monster) spell_menu(visit);
        break;
      case 'R':
        return run_away(visit, o);
      case 'S':
        player_information(visit);
        break;
      case 'D':
        describe_opponent(visit, mode);
        break;
      default:
        break;
    }
  }
}

void describe_opponent(Visit& visit, FightMode mode) {
  DoorKit& kit = visit.kit;
  // A fresh view is built, so the texts are made harmless again and the caller's view is not
  // needed.
  const Opponent o = opponent_of(visit, mode);
  if (kit.has_ansi()) {
    WindowHandle window = CombatWindow::open(kit, kDescriptionTop, kDescriptionBottom, "You see before you");
    for (int i = 0; i < kDescriptionLines; ++i) CombatWindow::print_at(kit, kDescriptionTop + 1 + i, o.text[i]);
    CombatWindow::print_at(kit, kDescriptionBottom, "< Press any key to Continue >", CombatWindow::press_key_column);
    kit.get_key(true);
    kit.window_remove(window);
    return;
  }
  // Plain callers lose the fight screen while reading, so it is saved here and restored after the
  // pause.
  const ScreenSnapshot saved = kit.save_screen();
  clear_screen(visit);
  kit.print("You see before you...\n\r\n\r");
  for (int i = 0; i < kDescriptionLines; ++i) {
    kit.set_attribute(CombatWindow::text_attr);
    kit.print(o.text[i]);
    kit.print("\n\r");
  }
  green_pause(visit);
  kit.restore_screen(saved);
}

}  // namespace kes
