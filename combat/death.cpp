/*
 * Decides what follows a fall below 1 hit point. check_for_death lets spells expire for a living
 * warrior, offers resurrection while the day's limit allows, or tells him no one can save him. The
 * offer tries the fairy first, then asks Zoredar, who is paid from the bank or in gems. A refusal
 * or a failed payment hands the pouch to the gypsy's pools, takes a tenth of the experience and
 * ends the visit. Inside a battle, the pouch and the end of the visit are left to the battle, and
 * the death_left_to_battle flag carries that hand-off.
 */
#include "combat/death.h"

#include <algorithm>
#include <limits>

#include "combat/combat_window.h"
#include "combat/healing.h"
#include "combat/random.h"
#include "nodes/node_actions.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "trade/spells.h"

namespace kes {

namespace {

// Passed to idle_sleep before the dead screen is drawn.
constexpr int kDeathPauseMs = 500;
// The fewest gems a G answer needs; with fewer, the gem payment fails outright.
constexpr std::int16_t kGemsForZoredar = 3;

// Rows of the boxed message an ANSI caller sees when no one can save him.
constexpr int kWindowTop = 10;
constexpr int kWindowBottom = 13;

const char* const kFairyLines[] = {
    "`green`As your soul is departing your body, you hear a faint hum coming",
    "from your pocket.  The fairy is getting away!  As she lunges skyward",
    "you start to feel better.  You actually feel ALIVE again!  \n\r\n\rShe is truly a saint for showing you mercy.",
};

const char* const kZoredarCalls[] = {
    "`Dark Green`As your soul is departing your body, a being seems to call to you.  Realizing ",
    "`Dark Green`that it is the Gypsy woman Zoredar who has healed you so many times ",
    "`Dark green`before, you listen intently.",
    "`Bright Blue`\"Warrior, do you wish me to revive your body?  It will cost you dearly, but I",
    "`Bright blue`would like even more of your gold than what is in this pouch!\"",
    " `Dark green` - Zoredar",
};
// The prompt shows only Y and n, but zoredar_answer also accepts G, for payment in gems, and
// Enter, which is paid like Y.
constexpr const char* kZoredarQuestion =
    "`Dark Green`Do you will Zoredar to resurrect you (`Bright green`Y`Dark green`/`Bright green`n`dark green`)? ";

const char* const kRefused[] = {
    "`Bright Blue`Very well, I will just take what is in your pouch and let you die!\" `dark green` - Zoredar",
};
const char* const kPaidFromBank[] = {
    "`Bright Blue`\"It is a very good thing that you are a rich warrior or you would be dead now.",
    "`Bright Blue`For my services, I have taken the gold from your pouch and more out of",
    "`Bright Blue` your bank.  You should feel lucky to escape death so easily\" `dark green` - Zoredar",
};
const char* const kPaidInGems[] = {
    "`Bright Blue`\"You are a brilliant warrior to know that I prefer gems over gold.",
    "`Bright Blue`For my services, I have taken the gold from your pouch and some of",
    "`Bright Blue`your gems.  You should feel lucky to escape death so cheaply\" `dark green` - Zoredar",
};
const char* const kAwaken[] = {
    "`Dark green`You awaken to the old woman chanting above your body.  As you notice her",
    "`Dark green`bulging pockets, you begin to realize that hiring protection may not be such a",
    "`Dark green`bad idea.",
};
const char* const kCannotPay[] = {
    "`Bright Blue`\"You do not have enough gold for me in your bank account!",
    "`Bright Blue`I will just take what is in your pouch and let you die!\" `dark green` - Zoredar",
};

// Prints each line of a fixed string array followed by a CR-LF pair; N comes from the array, so
// the tables need no count beside them.
template <std::size_t N>
void print_lines(Visit& visit, const char* const (&lines)[N]) {
  for (const char* line : lines) {
    visit.kit.print(line);
    visit.kit.print("\n\r");
  }
}

// Writes the player's record back under his own account in host mode; every change in this file is
// made on visit.player first and persisted through here.
void save_player(Visit& visit) { save_player_record(visit, visit.player, visit.player.account, kModeHost); }

void announce_player(Visit& visit, std::string_view keyword) {
  announce(visit, visit.player.plain_name.view(), keyword);
}

// Brings the player back at full hit points and clears the dead marker.
void revive(PlayerRecord& p) {
  p.hit_points = p.max_hit_points;
  p.dead = 0;
}

// The dead leave their pouch to the gypsy and a tenth of their experience
// behind; inside a battle the pouch stays for the battle's record. A warrior
// already marked dead (killed before and come back dead) has paid for that
// death once and is not charged again.
void pay_for_dying(Visit& visit, bool already_dead) {
  if (visit.battle_in_progress || already_dead) return;
  PlayerRecord& p = visit.player;
  // The gold is deposited before it is zeroed, so the gypsy receives the whole pouch.
  gypsy_deposit(visit, p.gold, 0);
  p.gold = 0;
  p.experience = experience_after_death(p.experience);
  save_player(visit);
}

// Waits for the death to be taken in: the battle ends the visit itself, any
// other death ends it here.
void enter_the_afterlife(Visit& visit) {
  // check_for_death reads this flag and returns at once while it is set, so the death is not
  // handled twice.
  if (visit.battle_in_progress) {
    visit.death_left_to_battle = true;
    return;
  }
  visit.kit.exit(0, false);
}

// Shows ZOQ_0006 after the pause and waits for a key before anything else is printed.
void the_dead_screen(Visit& visit) {
  idle_sleep(visit, kDeathPauseMs);
  clear_screen(visit);
  show_screen(visit, "ZOQ_0006");
  visit.kit.get_key(true);
}

// The fairy works once: the flag is cleared after the revival, so a second death in the same visit
// goes on to Zoredar.
bool fairy_saves(Visit& visit) {
  if (!visit.node_info.fairy) return false;
  print_lines(visit, kFairyLines);
  revive(visit.player);
  announce_player(visit, "FAIRYALIVE");
  visit.node_info.fairy = false;
  save_player(visit);
  green_pause(visit);
  return true;
}

// Loops until Y, N, G or Enter. Keys are upper-cased first, so y, n and g count too, and every
// other key is ignored without a message.
int zoredar_answer(Visit& visit) {
  for (;;) {
    const int key = upper_case_key(visit.kit.get_key(true));
    if (key == 'Y' || key == 'N' || key == 'G' || key == kKeyEnter) return key;
  }
}

// Zoredar's price from the bank, or a handful of gems for G; false when
// the warrior cannot pay.
bool zoredar_paid(Visit& visit, int answer) {
  PlayerRecord& p = visit.player;
  const std::int64_t price = resurrection_price(p.max_hit_points, p.level);
  // Any answer other than G pays from the bank when the bank covers the price, and the pouch is
  // handed over on top. Example: a price of 10,000 with 300 in the pouch deposits 10,300 and takes
  // 10,000 from the bank.
  if (answer != 'G' && price <= p.bank_gold) {
    print_lines(visit, kPaidFromBank);
    // Computed in 64 bits and capped at the 32-bit maximum, since price plus pouch may exceed it;
    // a negative pouch adds nothing.
    gypsy_deposit(visit, static_cast<std::int32_t>(std::min<std::int64_t>(
                             price + std::max(p.gold, 0), std::numeric_limits<std::int32_t>::max())),
                  0);
    p.gold = 0;
    p.bank_gold = static_cast<std::int32_t>(p.bank_gold - price);
    return true;
  }
  // G is never paid from the bank, even when the bank could cover it; a G with fewer than three
  // gems falls through to false.
  if (answer == 'G' && p.gems >= kGemsForZoredar) {
    print_lines(visit, kPaidInGems);
    // The count taken is drawn by random_upto against the gems held.
    const std::int16_t taken = random_upto(p.gems);
    gypsy_deposit(visit, p.gold, taken);
    p.gold = 0;
    p.gems = static_cast<std::int16_t>(p.gems - taken);
    return true;
  }
  return false;
}

// Marks the player dead and saves before waiting for the key, so a hang-up at the prompt still
// leaves him dead.
void dies(Visit& visit) {
  visit.player.dead = kDeadMarker;
  save_player(visit);
  visit.kit.print("\n\r`Dark green`Press any key to enter the after life...");
  visit.kit.get_key(true);
  enter_the_afterlife(visit);
}

void resurrection_offered(Visit& visit) {
  PlayerRecord& p = visit.player;
  // Read before anything changes the record, so pay_for_dying can tell a warrior who was already
  // dead from a fresh death.
  const bool already_dead = p.dead == kDeadMarker;
  the_dead_screen(visit);
  clear_screen(visit);
  announce_player(visit, "DEAD!USER");
  visit.kit.print("`Bright Red`You have been killed!!!\n\r\n\r");
  // A fairy revival ends the offer; Zoredar is not asked and nothing is paid.
  if (fairy_saves(visit)) return;

  print_lines(visit, kZoredarCalls);
  visit.kit.print(kZoredarQuestion);
  const int answer = zoredar_answer(visit);
  visit.kit.print("\n\r\n\r");
  if (answer == 'N') {
    print_lines(visit, kRefused);
    pay_for_dying(visit, already_dead);
    dies(visit);
    return;
  }
  // Counted before payment is tried, so a failed payment still uses up one of the day's
  // resurrections; a refusal does not.
  ++p.resurrections_today;
  if (!zoredar_paid(visit, answer)) {
    print_lines(visit, kCannotPay);
    pay_for_dying(visit, already_dead);
    dies(visit);
    return;
  }
  revive(p);
  // Saved at once: what was paid is never paid again after a hang-up.
  save_player(visit);
  announce_player(visit, "REVIVEUSER");
  print_lines(visit, kAwaken);
  green_pause(visit);
  save_player(visit);
}

void no_one_to_save(Visit& visit) {
  PlayerRecord& p = visit.player;
  // Taken before dead is set just below; read after that line, it would always be true and the
  // dying would never be charged.
  const bool already_dead = p.dead == kDeadMarker;
  DoorKit& kit = visit.kit;
  the_dead_screen(visit);
  announce_player(visit, "DEAD!USER");
  p.dead = kDeadMarker;
  pay_for_dying(visit, already_dead);
  save_player(visit);
  // ANSI callers get the message in a combat window that is removed after the key; others get
  // plain lines.
  if (kit.has_ansi()) {
    WindowHandle window = CombatWindow::open(kit, kWindowTop, kWindowBottom, "You have been killed");
    CombatWindow::print_at(kit, kWindowTop + 1, "`Bright red`There is no-one to save you this time.");
    CombatWindow::print_at(kit, kWindowTop + 2, "`Dark green`Press any key to enter the afterlife...");
    kit.get_key(true);
    kit.window_remove(window);
  } else {
    kit.print("`Bright Red`You have been killed!!!\n\r");
    kit.print("There is no-one to save you this time.\n\r");
    kit.print("`Dark green`Press any key to enter the afterlife...");
    kit.get_key(true);
  }
  enter_the_afterlife(visit);
}

}  // namespace

void check_for_death(Visit& visit) {
  // Without a warrior (the sysop's modes, a visit that never loaded one)
  // nobody can die.
  if (!visit.warrior_loaded) return;
  // The flag lasts only as long as the battle that set it; once no battle is running it is
  // cleared, so later checks handle death here again.
  if (!visit.battle_in_progress) visit.death_left_to_battle = false;
  PlayerRecord& p = visit.player;
  // A death inside a battle is the battle's to finish.
  if (visit.death_left_to_battle) return;
  // At 1 hit point or more the warrior is alive, and the check only lets spells expire.
  if (p.hit_points >= 1) {
    expire_spells(visit);
    return;
  }
  // A limit of -1 always leads to the offer; otherwise the day's count must still be below
  // max_resurrections.
  if (resurrection_left(visit.league.settings.max_resurrections, p.resurrections_today)) {
    resurrection_offered(visit);
  } else {
    no_one_to_save(visit);
  }
}

}  // namespace kes
