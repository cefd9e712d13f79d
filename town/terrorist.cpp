// Div-Odev the terrorist: harm to a warrior or a realm that is no ally.
#include "shell/screens.h"
#include "shell/visit.h"
#include "town/paid_service.h"
#include "town/town_services.h"

namespace kes {

namespace {

// The shared first line of every amount prompt here.
constexpr std::string_view kAmountLine1 = "How much are you willing to pay?";

// No miracle keyword, so only the target gets the record; at the 10,000 minimum the quotient is 0
// and the value is the base, 25, which is why the closing line says at least.
constexpr PaidService kAssault{
    "ASSAULT", "", 10000,
    {{{message_field("hit_points_delta", &LeagueMessage::hit_points_delta), rules::kAssaultHitPoints}}},
    1, kAmountLine1, "Amount of gold (10,000 min. `bright cyan`0`cyan` aborts): `bright cyan`",
    "`red`\"This warrior will lose at least `bright red`%d%%`red` of their hit_points",
    "`red`by the time we are done with them!\""};

// MIRACLE5 names the copy sent to a realm drawn at random; paying 40,000 against a level 2 warrior
// gives 20,000 / 2,000 = 10, plus 25: 35.
constexpr PaidService kRob{
    "ROB", "MIRACLE5", 20000,
    {{{message_field("bank_delta", &LeagueMessage::bank_delta), rules::kRobBank}}},
    1, kAmountLine1, "Amount of gold (20,000 min. `bright cyan`0`cyan` aborts): `bright cyan`",
    "`red`\"I can get at least `bright red`%d%%`red` of this warriors bank gold\"",
    "`red`I hope this helps your quest.\""};

// The closing line takes the hit-point value and then the defense value, the order of `effects`;
// at level 2 a payment of 40,000 gives 2 × 20,000 / 2,000 + 20 = 40 and 20,000 / 4,000 + 1 = 6.
constexpr PaidService kPoison{
    "POISON", "MIRACLE3", 20000,
    {{{message_field("hit_points_delta", &LeagueMessage::hit_points_delta), rules::kPoisonHitPoints},
      {message_field("defense_delta", &LeagueMessage::defense_delta), rules::kPoisonDefense}}},
    2, kAmountLine1,
    "Amount of gold (`bright cyan`20,000`cyan` minimum, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`red`\"This realm will lose `bright red`%d%%`red` of their hit_points, and `bright red`%d%%`red`",
    "`red`of their maximum defense points!\""};

// At level 1 a payment of 70,000 gives 20,000 / 2,000 + 15 = 25 of the bank gold.
constexpr PaidService kBomb{
    "BOMB", "MIRACLE4", 50000,
    {{{message_field("bank_delta", &LeagueMessage::bank_delta), rules::kBombBank}}},
    1, kAmountLine1,
    "Amount of gold (`bright cyan`50000`cyan` minimum, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`red`\"This is my favorite action.  I will destroy `bright red`%d%%`red` of their bank gold.",
    "`red`They will never know who sent me.\""};

// Both warrior services go through run_warrior_service, which supplies the chooser and the ally
// refusal.
void assault(Visit& visit) {
  run_warrior_service(visit,
                      {"`cyan`View a list of warriors to assault?",
                       "`cyan`Enter the name of the warrior to assault:`bright cyan`"},
                      kAssault);
}

void rob(Visit& visit) {
  run_warrior_service(visit,
                      {"`cyan`View a list of warriors to mug?", "`cyan`Enter the name of the warrior to mug:`bright cyan`"},
                      kRob);
}

// Both realm services refuse allies through RealmRefusal::Ally.
void poison(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Poison which realms water supply (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::Ally},
                    kPoison);
}

void bomb(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Bomb which realms bank (`bright cyan`0`cyan` aborts)?: `bright green`", RealmRefusal::Ally},
                    kBomb);
}

// Looked up by key, so the array order need not follow the menu; each key uses its own daily
// counter.
constexpr ServiceChoice kTerroristChoices[] = {
    {'A', kTerroristAssault, assault},
    {'B', kTerroristBombBank, bomb},
    {'P', kTerroristPoison, poison},
    {'R', kTerroristRob, rob},
};

void draw_terrorist(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA020");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`After asking around for a man or woman willing to carry out a mission \n\r");
  kit.print("for you, it is a welcome sight to see the dark haired woman approach.\n\r");
  kit.print("She is dressed in tight fitting, black clothing from her neck to\n\r");
  kit.print("ankles.  Her voice is hushed as she introduces herself.\n\r");
  kit.print("`red`\"You can call me Div-Odev, what do you have in mind?\"`green`\n\r\n\r");
  kit.print("`bright green`A`green`)ssault a player      (10,000 gold min)\n\r");
  kit.print("`bright green`B`green`)omb a bank           (50,000 gold min)\n\r");
  kit.print("`bright green`P`green`)oison a water supply (20,000 gold min)\n\r");
  kit.print("`bright green`R`green`)ob a player          (20,000 gold min)\n\r");
  kit.print("`bright green`T`green`)alk with `red`Div-Odev\n\r");
  kit.print("\n\r`bright green`W`green`)alk back to town\n\r");
}

}  // namespace

// Talk shows its two screens without touching any counter; any other key goes to
// run_counted_service, and a key missing from the table just redraws the menu.
void terrorist_menu(Visit& visit) {
  for (;;) {
    draw_terrorist(visit);
    const char key = static_cast<char>(key_wait(visit));
    if (key == 'W' || key == '\r' || key == '\n') return;
    if (key == 'T') {
      clear_screen(visit);
      visit.kit.print("`red`");
      show_screen(visit, "TERROR");
      green_pause(visit);
      visit.kit.print("`red`");
      show_screen(visit, "TERROR2");
      green_pause(visit);
      continue;
    }
    // The two lines shown when that service's counter has reached the day's limit.
    run_counted_service(visit, kTerroristChoices, key, "`red`\"No, I can't do anymore for you today.  The athorities",
                        "`red`could link it back to me.  Find me tomorrow.\"");
  }
}

}  // namespace kes
