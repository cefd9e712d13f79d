/*
 * Fights the league battle the caller picks and the soldier and monster battles that arrive in
 * incoming messages. Each battle fills visit.message as a reply from the caller, sets its deltas,
 * and runs fight_settled_on_exit. That call takes a settle lambda, which reworks the deltas and
 * the caller's record for the outcome and posts the message with a short text tag. The caller's
 * record, the opponent and monster slots and the message all live in Visit and are shared by every
 * step. find_an_enemy repeats league_fight until it returns Next::Return.
 */
#include "combat/battles.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "combat/fight.h"
#include "combat/monster_text.h"
#include "combat/random.h"
#include "shell/doorkit/exit_hook.h"
#include "league/league_message.h"
#include "mail/listings.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "town/alliances.h"

namespace kes {

namespace {

constexpr const char* kSoldierName = "Military Soldier";
constexpr const char* kSoldierWeapons[] = {"Sword of the Isles",  "Crossbow",       "Poison Tipped Spear",
                                           "Enchanted Sword",     "Great Halberd",  "Poleaxe"};
// The highest index in kSoldierWeapons, passed as the bound of the weapon draw in build_soldier.
constexpr std::int16_t kLastSoldierWeapon = 5;
// The null entry is replaced in build_soldier by a line naming the realm that sent the soldier.
constexpr const char* kSoldierDescription[] = {
    "The soldier is dressed in armor similar to yours, but it",
    "appears that his army is well equipped to handle it's task.",
    "You notice that other patrons of your realm are engaged in",
    nullptr,  // the sending realm
    "You feel the need to raise your own army and counter this",
    "cruel use of force.",
};
constexpr const char* kSoldierDeathLine = "As the soldier dies, you hear \"There will be more of us!\"";
constexpr const char* kSoldierKillLine = "Now that you are dead, I will return with your spoils!";

constexpr const char* kDroppedGold1 = "In your haste to run away, you dropped most of";
constexpr const char* kDroppedGold2 = "the gold you were carrying!";
constexpr const char* kAnyKey = "ANY";

// Clamps a 64-bit value into T's range before narrowing, so held_to<std::int16_t>(40000) gives
// 32767 and -40000 gives -32768 instead of wrapping.
template <typename T>
T held_to(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

// Zeroes the numeric fields, so a reply built over the incoming record carries none of its
// numbers.
void clear_values(LeagueMessage& m) {
  m.gold_delta = 0;
  m.bank_delta = 0;
  m.experience_delta = 0;
  m.item_number = 0;
  m.item_count = 0;
  m.gems_delta = 0;
  m.defense_delta = 0;
  m.strength_delta = 0;
  m.charm_delta = 0;
  m.hit_points_delta = 0;
  m.max_hit_points_delta = 0;
  m.kills_delta = 0;
}

// Turns visit.message into an ordinary record from the caller to the given realm and account.
// Callers set the deltas after this call.
void address_from_player(Visit& visit, std::int16_t to_realm, std::int16_t to_account) {
  LeagueMessage& m = visit.message;
  m.to_realm = to_realm;
  m.to_account = to_account;
  m.target_account = to_account;
  m.from_account = visit.player.account;
  m.from_realm = visit.player.realm;
  m.action = kActionOrdinary;
  clear_values(m);
}

// The text is only a tag naming the outcome; the numbers travel in the delta fields.
void post(Visit& visit, const char* text) {
  visit.message.text = text;
  post_message(visit);
}

// A battle's fight. Its outcome is settled (posted to the other realm) once
// the fight is over, or on the way out when the line drops or the time runs
// out after the fight was decided: the opponent dead, or the caller fallen.
// A fight broken off before that is settled by no one (an invader is fought
// again at the next visit).
int fight_settled_on_exit(Visit& visit, std::int16_t ambush_range, FightMode mode,
                          const std::int16_t& opponent_hit_points, const std::function<void(int)>& settle) {
  int result = kFightRan;
  {
    // The hook lives only in this inner block. If the visit is cut off during the fight, it
    // settles only when the outcome is already decided; otherwise nothing is posted. It goes out
    // of scope before the normal settle below.
    ExitHook decided_before_the_end(visit.kit, [&] {
      if (opponent_hit_points < 1) {
        settle(kFightWon);
      } else if (visit.player.hit_points < 1 || visit.death_left_to_battle) {
        settle(kFightLost);
      }
    });
    // Set for the length of the fight and cleared only after the outcome is posted.
    visit.battle_in_progress = true;
    result = fight(visit, ambush_range, mode);
  }
  settle(result);
  visit.battle_in_progress = false;
  return result;
}

// ---- the league fight ----

void refuse(Visit& visit, std::string_view line1, std::string_view line2) {
  choice_prompt(visit, line1, line2, kAnyKey, 0);
}

// A limit of -1 means unlimited. With a limit of 3, a caller who has fought 3 times today is
// refused.
bool limit_reached(Visit& visit) {
  const std::int8_t limit = visit.league.settings.max_interbbs_fights;
  return limit != -1 && visit.player.fights_today >= limit;
}

// The chosen warrior in the opponent slot may be fought; otherwise the
// caller is told why not.
bool may_fight(Visit& visit) {
  const PlayerRecord& o = visit.opponent;
  // The checks run in this order, and only the first one that fails is shown.
  if (o.dead == kDeadMarker || o.hit_points < 1) {
    refuse(visit, "That player is already dead, you will have to", "choose a LIVING player!");
    return false;
  }
  if (equal_ignoring_case(o.real_name.view(), visit.player.real_name.view())) {
    refuse(visit, "You may be living, but I don't think this is", "the appropriate time for suicide!");
    return false;
  }
  if (o.realm == visit.league.own_realm) {
    refuse(visit, "That player is a member of your Realm (BBS)!", "Choose a player from another realm (BBS).");
    return false;
  }
  if (is_ally(visit, o.realm)) {
    refuse(visit, "That player is from a realm that is your ally!  Choose a player",
           "from another realm (BBS).  Go to town to view Allies.");
    return false;
  }
  return true;
}

// The penalty paid (0 without one), or nothing when the caller backs out.
std::optional<std::int16_t> pay_for_easy_target(Visit& visit) {
  // For example, a level 7 caller picking a level 3 warrior pays (7 - 3 - 1) x 2 = 6 gems.
  const std::int16_t penalty = easy_target_penalty(visit.player.level, visit.opponent.level);
  if (penalty == 0) return std::int16_t{0};
  // Only 'N' backs out; 'Y', Enter and Return all go on to the gem check.
  const char answer = choice_prompt(
      visit, "Picking on an easy target huh?!?  Will you give up",
      "some of your gems to slaughter this warrior (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)?", "NY\n\r", 0);
  if (answer == 'N') return std::nullopt;
  // Too few gems backs out before any are taken, so the caller keeps what he had.
  if (visit.player.gems < penalty) {
    refuse(visit, "You do not have enough gems to pick on this warrior.", "Choose someone else.");
    return std::nullopt;
  }
  visit.player.gems = static_cast<std::int16_t>(visit.player.gems - penalty);
  return penalty;
}

bool challenge_another(Visit& visit) {
  clear_screen(visit);
  // Only 'N' ends the loop, so Enter counts as yes.
  return choice_prompt(visit,
                       "`cyan`Do you want to challenge another warrior (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)?",
                       "", "YN\r\n", 0) != 'N';
}

enum class Next { Again, Return };

Next league_fight(Visit& visit) {
  clear_screen(visit);
  show_screen(visit, "KESVA016");
  if (limit_reached(visit)) {
    refuse(visit, "You can not find any other warriors to battle.", "You will have to try again tomorrow");
    return Next::Return;
  }
  if (choose_warrior(visit, "`cyan`View a list of living warriors to attack?",
                     "`cyan`Enter the name of the warrior to attack:`bright cyan`", true) == 0) {
    return Next::Return;
  }
  load_player_record(visit, visit.opponent, visit.chooser.account, realm_mode(visit.chooser.realm));
  if (!may_fight(visit)) return Next::Again;
  const std::optional<std::int16_t> penalty = pay_for_easy_target(visit);
  if (!penalty) return Next::Again;

  PlayerRecord& p = visit.player;
  LeagueMessage& m = visit.message;
  address_from_player(visit, visit.opponent.realm, visit.opponent.account);
  // The opponent is to lose half his gold, a tenth of his experience and half his gems, and he
  // receives the penalty gems. With 9 gems and a penalty of 4, the delta is -4 + 4 = 0.
  m.gold_delta = -(visit.opponent.gold / 2);
  m.experience_delta = -(visit.opponent.experience / 10);
  m.gems_delta = held_to<std::int16_t>(-(visit.opponent.gems / 2) + std::int32_t{*penalty});

  // Snapshots taken before the fight, because a loss reports what the caller held going in.
  const std::int32_t gold_before = p.gold;
  const std::int32_t experience_before = p.experience;
  const std::int16_t paid = *penalty;
  // Counted before the fight, so a fight broken off still uses up one of the day's fights.
  ++p.fights_today;
  auto settle = [&](int result) {
    if (result == kFightWon) {
      p.player_kills = held_to<std::int16_t>(std::int32_t{p.player_kills} + 1);
      // Posting the news puts the poster's own record in the opponent slot;
      // the beaten warrior is written back as the fight left him.
      PlayerRecord beaten = visit.opponent;
      post(visit, "WON");
      save_player_record(visit, beaten, beaten.account, realm_mode(beaten.realm));
    } else if (result == kFightRan) {
      // Running away sends only gems: the penalty plus one, so a paid penalty of 6 sends 7. With
      // no penalty it sends 1.
      m.kills_delta = 0;
      m.gems_delta = static_cast<std::int16_t>(paid != 0 ? paid + 1 : 1);
      m.experience_delta = 0;
      m.gold_delta = 0;
      post(visit, "RUNAWAY");
    } else {
      // A loss sends all the caller's gems plus the penalty, all his gold and a tenth of his
      // experience, then strips them from him. Experience 1234 sends 123 and leaves him 1111.
      m.gems_delta = held_to<std::int16_t>(std::int32_t{paid} + p.gems);
      m.gold_delta = gold_before;
      m.experience_delta = experience_before / 10;
      m.kills_delta = 1;
      p.gold = 0;
      p.gems = 0;
      p.experience -= p.experience / 10;
      post(visit, "LOST");
    }
  };
  // The ambush range is the opponent's level minus the caller's, clamped to 16 bits.
  const int result =
      fight_settled_on_exit(visit, held_to<std::int16_t>(std::int32_t{visit.opponent.level} - p.level),
                            FightMode::Warrior, visit.opponent.hit_points, settle);
  if (result == kFightLost) {
    // The visit ends only when the caller stays dead; otherwise the menu resumes.
    if (p.dead == kDeadMarker || p.hit_points < 1) visit.kit.exit(0, false);
    return Next::Return;
  }
  clear_screen(visit);
  return challenge_another(visit) ? Next::Again : Next::Return;
}

// ---- the invasion battles ----

// gold / (R32(9) + 1) + R32(level x 500) + R32(level x 500)
std::int32_t gold_share(const PlayerRecord& p) {
  const std::int32_t per_level = std::int32_t{p.level} * 500;
  // Summed in 64 bits and clamped at the end, so a large pouch cannot overflow the 32-bit share.
  std::int64_t share = p.gold / (std::int64_t{random_upto_long(9)} + 1);
  share += random_upto_long(per_level);
  share += random_upto_long(per_level);
  return held_to<std::int32_t>(share);
}

// experience / 10 + R32(level x 500) + level x 500
std::int32_t experience_share(const PlayerRecord& p) {
  const std::int32_t per_level = std::int32_t{p.level} * 500;
  return held_to<std::int32_t>(std::int64_t{p.experience} / 10 + random_upto_long(per_level) + per_level);
}

// Non-negative values pass through unchanged; a negative one becomes 30000 plus a draw bounded by
// 2000.
std::int16_t strength_or_fallback(std::int16_t value) {
  if (value >= 0) return value;
  return static_cast<std::int16_t>(kFallbackStrength + random_upto(kFallbackSpread));
}

std::int16_t soldier_value(std::int16_t v) {
  // The roll is drawn from half the caller's value, and a negative soldier_strength falls back to
  // the high base.
  const std::int16_t roll = random_upto(static_cast<std::int16_t>(v / 2));
  return strength_or_fallback(soldier_strength(v, roll));
}

void build_soldier(Visit& visit) {
  PlayerRecord& s = visit.opponent;
  const PlayerRecord& p = visit.player;
  const std::string sending_realm = realm_name(visit, visit.message.from_realm);
  // The caller's own host record serves as the template in the opponent slot, and every field that
  // matters is overwritten below. The sending realm's name is looked up before this load.
  load_player_record(visit, s, p.account, kModeHost);
  s.plain_name.set(kSoldierName);
  const std::int16_t hit_points = soldier_value(p.max_hit_points);
  s.hit_points = hit_points;
  s.max_hit_points = hit_points;
  s.defense = soldier_value(p.defense);
  s.strength = soldier_value(p.strength);
  s.gems = random_upto(2);
  s.gold = 0;
  // The soldier's experience is a draw bounded by the caller's own.
  s.experience = random_upto_long(p.experience);
  s.weapon_name.set(kSoldierWeapons[random_upto(kLastSoldierWeapon)]);
  for (int i = 0; i < kDescriptionLines; ++i) {
    const char* line = kSoldierDescription[i];
    set_line(s.description[static_cast<std::size_t>(i)],
             line != nullptr ? std::string(line) : "similiar fights with soldiers from " + sending_realm + ".");
  }
  set_line(s.death_line, kSoldierDeathLine);
  set_line(s.kill_line, kSoldierKillLine);
}

// The caller fell to an invader: his pouch went with the report, half his
// gems and a tenth of his experience with it.
void pay_the_invader(PlayerRecord& p) {
  p.gold = 0;
  // The caller keeps the larger half of his gems: 7 leaves 4.
  p.gems = static_cast<std::int16_t>(p.gems - p.gems / 2);
  p.experience -= p.experience / 10;
}

// The monster's text comes from the message body and its numbers from the delta fields. A negative
// hit points, defense, strength or spare_a value takes the fallback.
void monster_from_message(Visit& visit) {
  const LeagueMessage& m = visit.message;
  MonsterRecord monster = read_monster_text(m.text);
  monster.hit_points = strength_or_fallback(m.hit_points_delta);
  monster.defense = strength_or_fallback(m.defense_delta);
  monster.strength = strength_or_fallback(m.strength_delta);
  monster.spare_a = strength_or_fallback(m.max_hit_points_delta);
  monster.gold = m.gold_delta;
  monster.gems = m.gems_delta;
  monster.experience = m.experience_delta;
  monster.spare_b = m.charm_delta;
  visit.monster = std::move(monster);
}

}  // namespace

std::int16_t easy_target_penalty(std::int16_t player_level, std::int16_t opponent_level) {
  const std::int32_t gap = std::int32_t{player_level} - opponent_level;
  // A gap of 0 or 1 level costs nothing. Levels 10 against 4 cost (6 - 1) x 2 = 10 gems.
  if (gap <= 1) return 0;
  return held_to<std::int16_t>((gap - 1) * 2);
}

std::int16_t soldier_strength(std::int16_t v, std::int16_t roll) {
  // Doubling is narrowed to 16 bits before the division. v = 30 with roll 10 gives 60 / 3 + 10 =
  // 30, but v = 20000 doubles to 40000, which wraps negative and so triggers the fallback.
  const auto doubled = static_cast<std::int16_t>(2 * std::int32_t{v});
  return static_cast<std::int16_t>(std::int32_t{roll} + doubled / 3);
}

void find_an_enemy(Visit& visit) {
  // league_fight returns Again after a refusal or a yes to another challenge, so the loop reopens
  // the chooser.
  while (league_fight(visit) == Next::Again) {
  }
}

bool soldier_battle(Visit& visit, std::int16_t ambush_range, const std::function<void()>& settled) {
  build_soldier(visit);
  PlayerRecord& p = visit.player;
  LeagueMessage& m = visit.message;
  // The reply goes to every account of the sending realm, not to the account that sent the
  // soldier.
  address_from_player(visit, m.from_realm, kEveryone);
  m.gold_delta = gold_share(p);
  m.experience_delta = experience_share(p);
  // The gems offered are a draw bounded by half the caller's level, plus half his gems, plus one.
  m.gems_delta = held_to<std::int16_t>(std::int32_t{random_upto(static_cast<std::int16_t>(p.level / 2))} +
                                       p.gems / 2 + 1);

  bool ends_visit = false;
  auto settle = [&](int result) {
    if (result == kFightLost) {
      post(visit, "SPOILS");
      pay_the_invader(p);
      // A loss ends the visit only when the fight left the caller marked dead.
      ends_visit = p.dead == kDeadMarker;
    } else if (result == kFightRan) {
      // Running halves the gems, quarters the experience and costs the caller a draw of up to half
      // his gold.
      m.gems_delta = static_cast<std::int16_t>(m.gems_delta / 2);
      m.experience_delta /= 4;
      p.gold -= random_upto_long(p.gold / 2);
      post(visit, "MSRUN");
    } else {
      // When the caller wins, the message sends a tenth of the gold and experience and half the
      // gems.
      m.experience_delta /= 10;
      m.gems_delta = static_cast<std::int16_t>(m.gems_delta / 2);
      m.gold_delta /= 10;
      post(visit, "MSLOST");
    }
    // Runs after the post on every outcome, whether reached from the hook or from the normal
    // return.
    if (settled) settled();
  };
  const int result = fight_settled_on_exit(visit, ambush_range, FightMode::Warrior, visit.opponent.hit_points, settle);
  // This prompt comes after the outcome is posted and only when the caller ran.
  if (result == kFightRan) choice_prompt(visit, kDroppedGold1, kDroppedGold2, kAnyKey, 0);
  return ends_visit;
}

bool monster_battle(Visit& visit, std::int16_t ambush_range, const std::function<void()>& settled) {
  monster_from_message(visit);
  PlayerRecord& p = visit.player;
  LeagueMessage& m = visit.message;
  // Unlike the soldier, the monster's reply goes back to the single account that sent it.
  address_from_player(visit, m.from_realm, m.from_account);
  m.gold_delta = gold_share(p);
  m.experience_delta = experience_share(p);
  m.gems_delta = held_to<std::int16_t>(std::int32_t{random_upto(5)} + p.gems / 2);
  m.charm_delta = random_upto(3);

  bool ends_visit = false;
  auto settle = [&](int result) {
    if (result == kFightRan) {
      // Running sends a draw bounded by the gems offered, and half the gold and experience.
      m.gems_delta = random_upto(m.gems_delta);
      m.gold_delta /= 2;
      m.experience_delta /= 2;
      p.gold -= random_upto_long(p.gold / 2);
      post(visit, "MNSTRUN");
    } else if (result == kFightWon) {
      m.gold_delta /= 10;
      m.experience_delta /= 10;
      m.gems_delta = static_cast<std::int16_t>(m.gems_delta / 2);
      post(visit, "MNSTLOST");
    } else {
      post(visit, "MNSTSPOILS");
      pay_the_invader(p);
      ends_visit = p.dead == kDeadMarker;
    }
    if (settled) settled();
  };
  const int result = fight_settled_on_exit(visit, ambush_range, FightMode::Monster, visit.monster.hit_points, settle);
  if (result == kFightRan) choice_prompt(visit, kDroppedGold1, kDroppedGold2, kAnyKey, 0);
  return ends_visit;
}

}  // namespace kes
