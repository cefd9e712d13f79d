// The conjurer's monster: designed by the caller, paid for, and sent against
// a warrior of another realm as a message with action -7.
#include <algorithm>
#include <cctype>
#include <string>

#include "combat/random.h"
#include "mail/composer.h"
#include "mail/listings.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "town/alliances.h"
#include "town/paid_service.h"
#include "town/town_services.h"

namespace kes {

namespace {

// ---------------------------------------------------------------- the form

constexpr Attr kFieldNormal = 3;
constexpr Attr kFieldSelected = 33;
constexpr char kFieldFill = static_cast<char>(176);

// The characters drawn before the six description lines: the first value for the top line, the
// third for the bottom line, the second for the lines between.
constexpr unsigned char kBoxTop = 218;
constexpr unsigned char kBoxSide = 179;
constexpr unsigned char kBoxBottom = 192;

// One field of the form: where it is edited, how wide, how it is shown
// again after an edit.
struct FormField {
  // Row and column where edit_field starts, width for the field template, and the printf format
  // used to redraw the text after an edit.
  int row;
  int column;
  int width;
  const char* reprint;
};

// The fields are the name, six description lines, the death line, the kill line, the weapon and
// the armour.
constexpr int kFormFields = 11;
constexpr int kLastField = kFormFields - 1;

// Each column is where draw_form's "[ " or box character ends. For example, the name's "[ " is
// printed at row 8, column 20, so the text starts at column 22.
constexpr FormField kFormLayout[kFormFields] = {
    {8, 22, 20, "`cyan`%-20s"},   // name
    {10, 3, 71, "`cyan`%-70s"},   // description lines 0 to 5
    {11, 3, 71, "`cyan`%-70s"},
    {12, 3, 71, "`cyan`%-70s"},
    {13, 3, 71, "`cyan`%-70s"},
    {14, 3, 71, "`cyan`%-70s"},
    {15, 3, 71, "`cyan`%-70s"},
    {18, 3, 71, "`cyan`%-70s"},   // how it dies
    {20, 3, 71, "`cyan`%-70s"},   // how it kills
    {21, 22, 30, "`cyan`%-30s"},  // weapon
    {22, 22, 30, "`cyan`%-30s"},  // armour
};

// Index 0 is the name, 1 to 8 map to text[0] to text[7], 9 is the weapon and anything higher the
// armour. For example, field 7 reaches text[6], the line the layout puts at row 18.
std::string& field_text(MonsterRecord& monster, int field) {
  if (field == 0) return monster.name;
  if (field <= 8) return monster.text[static_cast<std::size_t>(field - 1)];
  return field == 9 ? monster.weapon : monster.armour;
}

// Draws the whole form once with the current texts; after that, only single fields are redrawn.
void draw_form(Visit& visit, const MonsterRecord& monster) {
  DoorKit& kit = visit.kit;
  kit.set_cursor(7, 1);
  kit.print("`green`    < Use `bright green`/?`green` on a blank line for Help Menu, or `bright green`/S`green` to stop editing >");
  kit.set_cursor(8, 1);
  kit.print("`grey`\"Name the monster:\" `bright green`");
  kit.set_cursor(8, 20);
  kit.printf("`brown`[ `cyan`%-30s ", monster.name.c_str());
  kit.print("\n\r`grey`\"You have six lines to describe what the monster looks like:\"`bright green`");
  for (int line = 0; line < 6; ++line) {
    kit.set_cursor(10 + line, 1);
    kit.print("`brown`");
    kit.put_char(static_cast<char>(line == 0 ? kBoxTop : line == 5 ? kBoxBottom : kBoxSide));
    kit.printf(" `cyan`%-70s ", monster.text[static_cast<std::size_t>(line)].c_str());
  }
  kit.set_cursor(17, 1);
  kit.print("`grey`\"You have one line to describe how it dies, if defeated:\"`bright green`\n\r");
  kit.printf("`brown`[ `cyan`%-70s ", monster.text[kDeathCryLine].c_str());
  kit.set_cursor(19, 1);
  kit.print("`grey`\"You have one line to describe how it kills another player:\"`bright green`\n\r");
  kit.printf("`brown`[ `cyan`%-70s ", monster.text[kVictoryPhraseLine].c_str());
  kit.set_cursor(21, 1);
  kit.print("`grey`\"Name the Weapon:\" ");
  kit.set_cursor(21, 20);
  kit.printf("`brown`[ `cyan`%-30s", monster.weapon.c_str());
  kit.set_cursor(22, 1);
  kit.print("`grey`\"Name the Armor:\" ");
  kit.set_cursor(22, 20);
  kit.printf("`brown`[ `cyan`%-30s", monster.armour.c_str());
}

void reprint_field(Visit& visit, MonsterRecord& monster, int field) {
  const FormField& place = kFormLayout[field];
  visit.kit.set_cursor(place.row, place.column);
  visit.kit.printf(place.reprint, field_text(monster, field).c_str());
  visit.kit.clear_to_end_of_line();
}

// False when the line went while the form was open.
bool form_designer(Visit& visit, MonsterRecord& monster) {
  DoorKit& kit = visit.kit;
  draw_form(visit, monster);
  const EditFieldOptions options{.edit_existing = true, .next_previous = true, .escape_cancels = false};
  int field = 0;
  for (;;) {
    const FormField& place = kFormLayout[field];
    std::string& text = field_text(monster, field);
    const EditEnd end = kit.edit_field(text, field_template(place.width), place.row, place.column, kFieldNormal,
                                       kFieldSelected, kFieldFill, options);
    // Only a cancel with the carrier gone leaves the form; any other end of the edit carries on.
    if (end == EditEnd::Cancelled && !kit.carrier()) return false;
    int command = 0;
    const bool slash = !text.empty() && text[0] == '/';
    if (slash) {
      command = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
      text.clear();
    }
    // The edited field is redrawn in its plain format before the cursor moves.
    reprint_field(visit, monster, field);
    // A slash line never moves the cursor. Accepting or moving on from the last field (index 10)
    // opens the help popup, whose answer becomes the command.
    if (!slash && (end == EditEnd::Accepted || end == EditEnd::Next)) {
      if (field < kLastField) {
        ++field;
      } else {
        command = editor_help(visit, EditorHelpKind::Field);
      }
    } else if (!slash && end == EditEnd::Previous && field > 0) {
      --field;
    }
    while (command == '?') command = editor_help(visit, EditorHelpKind::Field);
    switch (std::toupper(command)) {
      case 'S':
        return true;
      // D and U stay inside the range: D on field 10 stays on 10, and U on field 0 stays on 0.
      case 'D':
        reprint_field(visit, monster, field);
        field = std::min(field + 1, kLastField);
        break;
      case 'U':
        reprint_field(visit, monster, field);
        field = std::max(field - 1, 0);
        break;
      default:
        run_shared_slash_command(visit, command);
        break;
    }
  }
}

// ---------------------------------------------------------------- line by line

std::string read_line(Visit& visit, int length) { return visit.kit.input_string(length, 32, 127); }

// Used without ANSI: every text is asked once, in form order, with no way back to an earlier line.
void line_designer(Visit& visit, MonsterRecord& monster) {
  DoorKit& kit = visit.kit;
  kit.print("\n\r`grey`\"Name the monster:\" `bright green`\n\r");
  monster.name = read_line(visit, 20);
  kit.print("\n\r\n\r`grey`\"You have six lines to describe what the monster looks like:\"`bright green`\n\r");
  for (int line = 0; line < 6; ++line) {
    monster.text[static_cast<std::size_t>(line)] = read_line(visit, 70);
    if (line < 5) kit.print("\n\r");
  }
  kit.print("\n\r`green`You have one line to describe how the monster dies:`bright green`");
  // Here the death and kill lines take up to 75 characters, while the form fields allow 71.
  monster.text[kDeathCryLine] = read_line(visit, 75);
  // The typed line is not ended by the reading, so the next question
  // starts on a line of its own.
  kit.print("\n\r`green`You have one line to describe how the monster kills another player:`bright green`");
  monster.text[kVictoryPhraseLine] = read_line(visit, 75);
  kit.print("\n\r`green`Name the weapon:`bright green` ");
  monster.weapon = read_line(visit, 30);
  kit.print("\n\r`green`Name the armor:`bright green` ");
  monster.armour = read_line(visit, 30);
  kit.print("\n\r`green`Is it a `bright green`M`green`)ale or `bright green`F`green`)emale ?: ");
  // F gives a female monster; any other answer gives a male one.
  monster.sex = kit.get_answer("MF") == 'F' ? kMonsterFemale : kMonsterMale;
}

// False when the line went while the form was open.
bool design_monster(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  kit.print("\n\r`grey`Doderiro `green`explains that you need to describe the type of monster\n\r");
  kit.print("you wish to summon for the attack.  The strength of the creature\n\r");
  kit.print("will be determined by how much you are willing to pay.\n\r");
  kit.print("`grey`\"Hurry up, I don't have all day to wait on you.\"\n\r\n\r");
  // Every design starts again from the default monster, so an earlier design is not kept.
  visit.monster = default_summoned_monster();
  bool designed = true;
  if (kit.has_ansi()) {
    designed = form_designer(visit, visit.monster);
  } else {
    line_designer(visit, visit.monster);
  }
  kit.print("``");
  return designed;
}

// The payment sets a tier, and the tier plus a random draw up to 40 gives the strength factor
// behind the monster's values. The hit points fill both the current and maximum deltas, and the
// gems are a random draw up to the tier.
LeagueMessage monster_message(Visit& visit, std::int32_t paid) {
  LeagueMessage message;
  const int tier = monster_tier(paid);
  const float x = strength_factor(tier, random_upto(40));
  const MonsterValues values = monster_values(x);
  message.hit_points_delta = values.hit_points;
  message.max_hit_points_delta = values.hit_points;
  message.defense_delta = values.defense;
  // The strength delta takes the same defense value as the defense delta.
  message.strength_delta = values.defense;
  message.gold_delta = values.gold;
  message.experience_delta = values.experience;
  message.gems_delta = random_upto(static_cast<std::int16_t>(tier));
  message.text = monster_text(visit.monster);
  message.action = kActionMonster;
  return message;
}

}  // namespace

// The order is design, confirm, pay, build the monster, choose a target, check alliances, post.
// The monster's strength is fixed by the payment before the target is known.
void summon_monster(Visit& visit) {
  if (!design_monster(visit)) return;
  if (choice_prompt(visit, "`grey`\"Do you wish me to summon this monster?\"",
                    "`bright cyan`Y`cyan`)es, or `bright cyan`n`cyan`)o", "YN\r", 0) == 'N') {
    any_key_notice(visit, "`grey`\"Very well, come back when you are ready.\"", "Press any key");
    return;
  }
  PaymentGuard guard(visit);
  const std::int32_t paid = amount_prompt(visit, "`grey`\"How much gold are you willing to spend?  More gold makes",
                                          "`grey`a fiercer monster!`cyan` (5000 minimum `bright cyan`0`cyan` Quits) :`bright cyan`",
                                          kAmountGold);
  // Any amount under kMonsterMinimumGold, 0 included, returns before guard.paid records anything.
  if (paid < kMonsterMinimumGold) return;
  // Until the monster is posted, a caller whose line drops gets the gold
  // back; one who quits the choice or picks an ally has spent it.
  guard.paid(paid);
  LeagueMessage message = monster_message(visit, paid);

  if (choose_warrior(visit, "`cyan`View a list of warriors to have the monster attack?",
                     "`cyan`Enter the name of the warrior to attack:`bright cyan`", false) == 0) {
    guard.settle();
    return;
  }
  const PlayerRecord& warrior = visit.opponent;
  if (is_ally(visit, warrior.realm)) {
    guard.settle();
    ally_notice(visit);
    return;
  }
  // The warrior's account is both the addressee and the target of the attack.
  message.to_realm = warrior.realm;
  message.to_account = warrior.account;
  message.target_account = warrior.account;
  message.from_account = visit.player.account;
  message.from_realm = visit.player.realm;
  visit.message = message;
  post_message(visit);
  guard.settle();
}

}  // namespace kes
