// Doderiro the conjurer: spells on realms and warriors of the league, the
// spy, and (in monster_summoning.cpp) the monster he summons.
#include "mail/listings.h"
#include "mail/player_info.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "town/alliances.h"
#include "town/paid_service.h"
#include "town/town_services.h"

namespace kes {

namespace {

// Raises strength and gems of a whole realm, from 5,000 gold.
constexpr PaidService kGiveHope{
    "HOPE", "", 5000,
    {{{message_field("strength_delta", &LeagueMessage::strength_delta), rules::kHopeStrength},
      {message_field("gems_delta", &LeagueMessage::gems_delta), rules::kHopeGems}}},
    2, "How much are you willing to pay?  More gold equals more help.",
    "Amount of gold (5,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`grey`\"Your efforts will increase their strength by `bright grey`%d%%`grey`, and `bright grey`%d%%`grey`",
    "`grey`for their gems!\""};

constexpr PaidService kLiftCurse{
    "LIFTCURSE", "", 10000,
    {{{message_field("defense_delta", &LeagueMessage::defense_delta), rules::kLiftCurseDefense},
      {message_field("charm_delta", &LeagueMessage::charm_delta), rules::kLiftCurseCharm}}},
    2, "How much are you willing to pay?  More gold equals more help.",
    "Amount of gold (10,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`grey`\"This should increase their defense by `bright grey`%d%%`grey`, and add `bright grey`%d%%`grey`",
    "`grey`to their charm!\""};

// The miracle keyword MIRACLE2 makes post_with_miracle send a second copy, with that text, to a
// random league realm that has a BBSDATA file.
constexpr PaidService kPlague{
    "PLAGUE", "MIRACLE2", 50000,
    {{{message_field("strength_delta", &LeagueMessage::strength_delta), rules::kPlagueStrength},
      {message_field("charm_delta", &LeagueMessage::charm_delta), rules::kPlagueCharm}}},
    2, "How much are you willing to pay?",
    "Amount of gold (50,000 min. `bright cyan`0`cyan` aborts): `bright cyan`",
    "`grey`\"Your efforts will weaken them by `bright grey`%d%%`grey` strength, and `bright grey`%d%%`grey`",
    "`grey`of their charm!\""};

// Like the plague: a second copy goes out under MIRACLE1.
constexpr PaidService kRainFire{
    "RAINFIRE", "MIRACLE1", 50000,
    {{{message_field("bank_delta", &LeagueMessage::bank_delta), rules::kRainFireBank},
      {message_field("gems_delta", &LeagueMessage::gems_delta), rules::kRainFireGems}}},
    2, "How much are you willing to pay?  More gold equals more damage.",
    "Amount of gold (50,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`grey`\"Your efforts will destroy `bright grey`%d%%`grey` of their bank gold, and `bright grey`%d%%`grey`",
    "`grey`of their gems!\""};

// Aimed at one warrior, so run_warrior_service posts to his account; a MIRACLE5 copy also goes to
// a random realm.
constexpr PaidService kInfect{
    "INFECT", "MIRACLE5", 20000,
    {{{message_field("hit_points_delta", &LeagueMessage::hit_points_delta), rules::kInfectHitPoints},
      {message_field("max_hit_points_delta", &LeagueMessage::max_hit_points_delta), rules::kInfectMaxHitPoints}}},
    2, "How much are you willing to pay?",
    "Amount of gold (20,000 min. `bright cyan`0`cyan` aborts): `bright cyan`",
    "`grey`\"That player will lose `bright grey`%d%%`grey` of their hit_points, and `bright grey`%d%%`grey`",
    "`grey`of their maximum hit points!\""};

// Only the caller's own realm is refused, with the conjurer's wording; allies may be helped.
void give_hope(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Strengthen which realm with hope (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::OwnRealmConjurer},
                    kGiveHope);
}

void lift_curse(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Lift a curse off of which realm (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::OwnRealmConjurer},
                    kLiftCurse);
}

// RealmRefusal::Ally refuses a realm whose list position is marked as an ally, so plague can't
// strike a friend.
void plague(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Plague the warriors of which realm (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::Ally},
                    kPlague);
}

void rain_fire(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Damage which realm with fire (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::Ally},
                    kRainFire);
}

// The warrior's realm is checked against the ally table before any gold is asked for.
void infect(Visit& visit) {
  run_warrior_service(visit,
                      {"`cyan`View a list of warriors to infect?",
                       "`cyan`Enter the name of the warrior to infect:`bright cyan`"},
                      kInfect);
}

// One counted use: as many spies as the caller pays for.
void spy(Visit& visit) {
  // Each pass picks a warrior, asks for gold and reports. Choosing no warrior, choosing an ally or
  // paying 0 ends the whole use.
  for (;;) {
    if (choose_warrior(visit, "`cyan`View a list of warriors to spy on?",
                       "`cyan`Enter the name of the warrior to spy on:`bright cyan`", false) == 0)
      return;
    // The report works from a copy of the chosen warrior's record.
    const PlayerRecord warrior = visit.opponent;
    if (is_ally(visit, warrior.realm)) {
      ally_notice(visit);
      return;
    }
    const std::int32_t paid = amount_prompt(visit, "How much are you willing to pay?",
                                            "Amount of gold (`bright cyan`0`cyan` aborts): `bright cyan`", kAmountGold);
    if (paid == 0) return;
    spy_report(visit, warrior, paid, false);
    // Only N ends the loop; Y or Enter picks another warrior within the same daily count.
    const char again = choice_prompt(
        visit, "Do you care to spy on another warrior? `bright cyan`Y`cyan`)es or `bright cyan`n`cyan`)o?", "",
        "YN\r", 0);
    if (again == 'N') return;
  }
}

// C leads to summon_monster in monster_summoning.cpp; every other key here leads to a service of
// this file.
constexpr ServiceChoice kConjurerChoices[] = {
    {'C', kConjurerConjure, summon_monster},
    {'G', kConjurerGiveHope, give_hope},
    {'I', kConjurerInfect, infect},
    {'L', kConjurerLiftCurse, lift_curse},
    {'P', kConjurerPlague, plague},
    {'R', kConjurerRainFire, rain_fire},
    {'S', kConjurerSpy, spy},
};

// Unlike the church, the KESVA019 screen is shown first. On ANSI terminals the cursor then goes
// back to the top left before the menu text is printed.
void draw_conjurer(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA019");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`Strolling over to the small hut at the end of town, you cautiously enter.\n\r");
  kit.print("There is an aged man wandering among the maze of shelves.  Each shelf\n\r");
  kit.print("seems to be on the verge of collapse, but you can only recognize a \n\r");
  kit.print("few of the odd books cluttering the shelves.  The man turns to you, \n\r");
  kit.print("`grey`\"I am Doderiro, what can I do for you today?\"`green`\n\r\n\r");
  kit.print("`bright green`C`green`)onjure a monster    ( 5,000 gold min)\n\r");
  kit.print("`bright green`G`green`)ive hope to a realm ( 5,000 gold min)\n\r");
  kit.print("`bright green`I`green`)nfect a player      (20,000 gold min)\n\r");
  kit.print("`bright green`L`green`)ift a curse         (10,000 gold min)\n\r");
  kit.print("`bright green`P`green`)lague a realm       (50,000 gold min)\n\r");
  kit.print("`bright green`R`green`)ain fire on a realm (50,000 gold min)\n\r");
  kit.print("`bright green`S`green`)py on a warrior     \n\r");
  kit.print("`bright green`T`green`)alk with `grey`Doderiro\n\r");
  kit.print("\n\r`bright green`W`green`)alk back to town\n\r");
}

}  // namespace

// Same loop as the church's menu; talking shows two screens, each followed by its own pause.
void conjurer_menu(Visit& visit) {
  for (;;) {
    draw_conjurer(visit);
    const char key = static_cast<char>(key_wait(visit));
    if (key == 'W' || key == '\r' || key == '\n') return;
    if (key == 'T') {
      clear_screen(visit);
      visit.kit.print("`grey`");
      show_screen(visit, "CONJURER");
      green_pause(visit);
      visit.kit.print("`grey`");
      show_screen(visit, "CONJURE2");
      green_pause(visit);
      continue;
    }
    // Printed when the daily limit of the chosen counter has already been reached.
    run_counted_service(visit, kConjurerChoices, key, "`grey`\"I'm afraid I can't do this anymore today.  Come",
                        "`grey`back tomorrow when I have rested.\"");
  }
}

}  // namespace kes
