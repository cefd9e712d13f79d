// The friar Zedu's church: help for every warrior of a realm of the league.
#include "shell/screens.h"
#include "shell/visit.h"
#include "town/paid_service.h"
#include "town/town_services.h"

namespace kes {

namespace {

// All four church services share this first line; only the gold line and closing words differ from
// service to service.
constexpr std::string_view kAmountLine1 = "How much are you willing to help?  A larger donation equals more help.";

// Keyword CLEAN with an empty miracle keyword, so post_with_miracle posts only this one record.
// Two effects are used, and their percentages fill the two %d of the first closing line in order.
constexpr PaidService kClean{
    "CLEAN", "", 1000,
    {{{message_field("hit_points_delta", &LeagueMessage::hit_points_delta), rules::kCleanHitPoints},
      {message_field("max_hit_points_delta", &LeagueMessage::max_hit_points_delta), rules::kCleanMaxHitPoints}}},
    2, kAmountLine1, "Amount of gold (1,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`brown`\"Your efforts will increase their health by `bright brown`%d%%`brown`, and add `bright brown`%d%%`brown`",
    "`brown`to their maximum hit points!\""};

// Like cleaning, but the second percentage goes to charm instead of maximum hit points.
constexpr PaidService kSendFood{
    "SENDFOOD", "", 1000,
    {{{message_field("hit_points_delta", &LeagueMessage::hit_points_delta), rules::kSendFoodHitPoints},
      {message_field("charm_delta", &LeagueMessage::charm_delta), rules::kSendFoodCharm}}},
    2, kAmountLine1, "Amount of gold (1,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`brown`\"Your efforts will increase their health by `bright brown`%d%%`brown`, and add `bright brown`%d%%`brown`",
    "`brown`to their charm!  Thank you for the help.\""};

// A single effect, so the effect count is 1 and only shown[0] is set; shown[1] stays 0 and the one
// %d in the closing line never uses it.
constexpr PaidService kDonate{
    "DONATE", "", 5000,
    {{{message_field("bank_delta", &LeagueMessage::bank_delta), rules::kDonateBank}}},
    1, kAmountLine1, "Amount of gold (5,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`brown`\"Your efforts will increase their wealth by `bright brown`%d%%`brown`!",
    "`brown`Peace be with you my child.\""};

// The dearest church service, with a 10,000 gold minimum that pay_and_post enforces.
constexpr PaidService kExorcism{
    "EXORCISM", "", 10000,
    {{{message_field("charm_delta", &LeagueMessage::charm_delta), rules::kExorcismCharm},
      {message_field("defense_delta", &LeagueMessage::defense_delta), rules::kExorcismDefense}}},
    2, kAmountLine1, "Amount of gold (10,000 min, `bright cyan`0`cyan` aborts): `bright cyan`",
    "`brown`\"Your concern will add `bright brown`%d%%`brown` to their charm and `bright brown`%d%%`brown`",
    "`brown`to their defense!\""};

// With RealmRefusal::None every realm in the list can be chosen, the caller's own included.
void clean_town(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Clean disease from which realm (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::None},
                    kClean);
}

// OwnRealmFriar turns away the realm equal to the league's own realm and shows the friar's
// wording.
void send_food(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Send supplies to which realm (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::OwnRealmFriar},
                    kSendFood);
}

void donate(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Donate funds to which realm (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::OwnRealmFriar},
                    kDonate);
}

void exorcism(Visit& visit) {
  run_realm_service(visit,
                    {"`cyan`Which realm needs the exorcism (`bright cyan`0`cyan` aborts)?: `bright green`",
                     RealmRefusal::None},
                    kExorcism);
}

// run_counted_service finds the pressed key in this table and charges the named daily counter. A
// key not listed is ignored and the menu is simply redrawn.
constexpr ServiceChoice kChurchChoices[] = {
    {'C', kFriarCleanTown, clean_town},
    {'S', kFriarSendFood, send_food},
    {'D', kFriarDonate, donate},
    {'P', kFriarExorcism, exorcism},
};

// The cursor is homed only on ANSI terminals before the screen is cleared.
void draw_church(Visit& visit) {
  DoorKit& kit = visit.kit;
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  clear_screen(visit);
  kit.print("`green`You enter the small church and expect to find an old fat friar asking\n\r");
  kit.print("for your money.  Instead what you find is a young man carrying for \n\r");
  kit.print("several of the children by the alter.  He looks up at you and says,\n\r");
  kit.print("`brown`\"I am Zedu, may God bless you.  What can I do for you today?\"`green`\n\r\n\r");
  kit.print("`bright green`C`green`)lean up a town         ( 1,000 gold min)\n\r");
  kit.print("`bright green`S`green`)end food and clothing  ( 1,000 gold min)\n\r");
  kit.print("`bright green`D`green`)onate to another realm ( 5,000 gold min)\n\r");
  kit.print("`bright green`P`green`)erform an Exorcism     (10,000 gold min)\n\r");
  kit.print("`bright green`T`green`)alk with `brown`Zedu\n\r");
  kit.print("\n\r`bright green`W`green`)alk back to town\n\r");
}

}  // namespace

// The menu is redrawn after every service or notice; W, carriage return or line feed leaves.
void church_menu(Visit& visit) {
  for (;;) {
    draw_church(visit);
    const char key = static_cast<char>(key_wait(visit));
    if (key == 'W' || key == '\r' || key == '\n') return;
    // Talking is handled before run_counted_service, so it never uses up a daily count.
    if (key == 'T') {
      clear_screen(visit);
      visit.kit.print("`brown`");
      show_screen(visit, "ZEDU");
      green_pause(visit);
      continue;
    }
    // The bool result is dropped: an unknown key just loops back to the redraw.
    run_counted_service(visit, kChurchChoices, key, "`brown`\"Please, save some of your generosity for another day.",
                        "`brown`I must get to the Mass, please come tomorrow.\"");
  }
}

}  // namespace kes
