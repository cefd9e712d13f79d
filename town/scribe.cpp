// The scribe's menu, the dictation of the caller's description (a form with
// ANSI, line by line without), and the information menu with the rules.
#include "town/scribe.h"

#include <cstdarg>
#include <cstdio>

#include "league/league_message.h"
#include "league/league_table.h"
#include "mail/listings.h"
#include "mail/player_info.h"
#include "shell/program_identity.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "town/description_form.h"

namespace kes {

namespace {

// Line mode takes the six description lines at this width, while the form shows every line padded
// to 70 columns.
constexpr int kDescriptionWidth = 70;
// In line mode the death and kill lines accept this wider width.
constexpr int kLastLineWidth = 75;
// Each form field is this wide and starts at kFormColumn, just after the two-character prefix (a
// box character or a bracket, then a space) drawn before each line.
constexpr int kFormFieldWidth = 71;
constexpr int kFormColumn = 3;

// ---------------------------------------------------------------- dictation

using Lines = std::array<std::string, 8>;  // six description lines, death, kill

// Slots 0 to 5 hold the description, slot 6 the death line and slot 7 the kill line; store_lines
// writes them back in the same order, and description_update_text and the form's fields rely on
// that order.
Lines lines_of(const PlayerRecord& player) {
  Lines lines;
  for (int i = 0; i < kDescriptionLines; ++i)
    lines[static_cast<std::size_t>(i)] = std::string(line_text(player.description[static_cast<std::size_t>(i)]));
  lines[6] = std::string(line_text(player.death_line));
  lines[7] = std::string(line_text(player.kill_line));
  return lines;
}

void store_lines(PlayerRecord& player, const Lines& lines) {
  for (int i = 0; i < kDescriptionLines; ++i)
    set_line(player.description[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(i)]);
  set_line(player.death_line, lines[6]);
  set_line(player.kill_line, lines[7]);
}

// Draws the current text of every line at its row, then gives edit_form eight fields that point
// into `lines`, so each edit lands straight in the caller's array.
void dictate_in_form(Visit& visit, Lines& lines) {
  DoorKit& kit = visit.kit;
  kit.set_cursor(9, 1);
  kit.print("`brown`\"You have six lines to describe how you appear to others:\"`bright green`");
  constexpr unsigned char kBoxCorner[] = {218, 179, 179, 179, 179, 192};
  for (int i = 0; i < kDescriptionLines; ++i) {
    kit.set_cursor(10 + i, 1);
    kit.printf("`brown`%c `cyan`%-70s ", static_cast<char>(kBoxCorner[i]), lines[static_cast<std::size_t>(i)].c_str());
  }
  kit.set_cursor(17, 1);
  kit.print("`brown`\"You have one line to describe how you die:\"`bright green`");
  kit.set_cursor(18, 1);
  kit.printf("`brown`[ `cyan`%-70s ", lines[6].c_str());
  kit.set_cursor(20, 1);
  kit.print("`brown`\"You have one line to describe how you kill another player:\"`bright green`");
  kit.set_cursor(21, 1);
  kit.printf("`brown`[ `cyan`%-70s ", lines[7].c_str());

  std::array<FormField, 8> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Maps a slot to the row it was drawn on: slots 0 to 5 go to rows 10 to 15, slot 6 to row 18
    // and slot 7 to row 21; slot 3, for example, lands on row 13.
    const int row = i < 6 ? 10 + static_cast<int>(i) : (i == 6 ? 18 : 21);
    fields[i] = FormField{row, kFormColumn, kFormFieldWidth, "`cyan`%-70s", &lines[i]};
  }
  edit_form(visit, fields);
}

// Each answer replaces its line outright rather than editing the old text, so the record's earlier
// text is not offered for change in this mode.
void dictate_line_by_line(Visit& visit, Lines& lines) {
  DoorKit& kit = visit.kit;
  for (int i = 0; i < kDescriptionLines; ++i) {
    lines[static_cast<std::size_t>(i)] = kit.input_string(kDescriptionWidth, 32, 127);
    kit.print("\n\r");
  }
  kit.print("\n\r`green`You have one line to describe how you die:`bright green`\n\r");
  lines[6] = kit.input_string(kLastLineWidth, 32, 127);
  kit.print("\n\r");
  kit.print("\n\r`green`You have one line to describe how you kill another player:`bright green`\n\r");
  lines[7] = kit.input_string(kLastLineWidth, 32, 127);
  kit.print("\n\r");
}

// Addressed to kEveryone with no warrior, with the caller as both sender and target; it is placed
// in visit.message because post_message takes only the visit.
void send_description(Visit& visit, const Lines& lines) {
  LeagueMessage update;
  update.to_realm = kEveryone;
  update.to_account = kNoWarrior;
  update.target_account = visit.player.account;
  update.from_account = visit.player.account;
  update.from_realm = visit.player.realm;
  update.action = kActionOrdinary;
  update.text = description_update_text(lines);
  visit.message = update;
  post_message(visit);
}

// The lines start from the record, are edited in the form or line by line depending on ANSI, and
// are stored and saved before the send question is asked.
void dictate(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  kit.print("\n\r`green`The young scribe explains that the records they keep are used throughout\n\r");
  kit.print("all of the realms to provide descriptions of warriors and their actions.\n\r");
  kit.print("The young scribe finds your record and looks at you expectantly.\n\r");
  kit.print("`brown`\"How should I describe you in the records of these Lands?\"\n\r\n\r");
  Lines lines = lines_of(visit.player);
  if (kit.has_ansi()) {
    kit.set_cursor(8, 1);
    kit.print("`green`    < Use `bright green`/?`green` on a blank line for Help Menu, or `bright green`/S`green` to stop editing >");
    dictate_in_form(visit, lines);
  } else {
    dictate_line_by_line(visit, lines);
  }
  // The record keeps what the scribe wrote down, sent or not.
  store_lines(visit.player, lines);
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
  kit.print("``");
  // Only an answer of Y sends; N or Enter leaves the change in the saved record without posting
  // it.
  if (choice_prompt(visit, "Do you wish to send this updated information to",
                    "the other BBSs (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?", "YN\r", 0) == 'Y')
    send_description(visit, lines);
}

// ---------------------------------------------------------------- information

void hints(Visit& visit) {
  // Shows the three hint screens in turn, with a pause after each.
  clear_screen(visit);
  for (const char* screen : {"HINTS", "HINTS2", "HINTS3"}) {
    visit.kit.print("`brown`");
    show_screen(visit, screen);
    green_pause(visit);
  }
}

void league_instructions(Visit& visit) {
  clear_screen(visit);
  visit.kit.print("`Bright Cyan`");
  // Without a LEAGUE.ASC among the program files, a notice stands in for the screen and its pause.
  if (!file_exists(visit.program_file("LEAGUE.ASC"))) {
    choice_prompt(visit, "There is no special League Instructions", "Press any key to continue", "ANY", 0);
    return;
  }
  show_screen(visit, "LEAGUE");
  green_pause(visit);
}

// Redrawn on every pass; only Q, Enter or a line feed leave, and any other key just redraws the
// menu.
void information_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  for (;;) {
    clear_screen(visit);
    show_screen(visit, "KESVA009");
    // The extra blank line is printed only under ANSI.
    if (kit.has_ansi()) kit.print("\n\r");
    kit.printf("     `bright green`I`green`)nformation about %s\n\r", kProgramName);
    kit.print("     `bright green`H`green`)ints\n\r");
    kit.print("     `bright green`R`green`)ules for this Tournament\n\r");
    kit.print("     `bright green`V`green`)iew Special League Instructions\n\r");
    kit.print("\n\r     `bright green`Q`green`)uit\n\r");
    switch (key_wait(visit)) {
      case 'I':
        clear_screen(visit);
        title_screen(visit);
        green_pause(visit);
        break;
      case 'H':
        hints(visit);
        break;
      case 'R':
        rules_screen(visit);
        cyan_pause(visit);
        break;
      case 'V':
        league_instructions(visit);
        break;
      case 'Q':
      case '\r':
      case '\n':
        return;
      default:
        break;
    }
  }
}

// Under ANSI the cursor goes back to the top left after the screen, so the text below is written
// from there.
void draw_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA021");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`The scribe you find is `brown`Dorave`green`, an apprentice of the master\n\r");
  kit.print("who is the overseer of all records for the realms.  He is modest, but\n\r");
  kit.print("willing to help any way he can.  He greets you warmly:\n\r");
  kit.print("`brown`\"What can I do for you today?\"\n\r\n\r");
  kit.print("     `bright green`D`green`)ictate your description\n\r");
  kit.print("     `bright green`I`green`)nformation, Rules and Instructions\n\r");
  kit.print("     `bright green`L`green`)ook at the list of realms\n\r");
  kit.print("     `bright green`R`green`)ead the Player Listing\n\r");
  kit.print("     `bright green`V`green`)iew other Tablets\n\r");
  kit.print("\n\r     `bright green`Q`green`)uit visiting\n\r");
}

// ---------------------------------------------------------------- rules

void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 256-byte buffer, so vsnprintf cuts any piece longer than 255 characters; the
// format attribute above lets the compiler check the arguments against the format.
void add(std::string& out, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

// A value of -1 stands for no limit and prints the given word instead: a max_resurrections of -1
// shows Unlimited, and 3 shows 3.
void add_limit(std::string& out, const char* label, long value, const char* unlimited) {
  if (value == -1) {
    add(out, "`Cyan`     %s: `bright green`%s\n\r", label, unlimited);
  } else {
    add(out, "`Cyan`     %s: `bright green`%ld\n\r", label, value);
  }
}

}  // namespace

// Starts with the DESCRUPDATE marker and puts " ~|" after each of the eight lines, an empty one
// included, so lines "a" and "b" begin as ~|DESCRUPDATE~|a ~|b ~| and every update has eight
// separators after the marker.
std::string description_update_text(const Lines& lines) {
  std::string text = "~|DESCRUPDATE~|";
  for (const std::string& line : lines) text += line + " ~|";
  return text;
}

// A tournament length of -1 prints Unlimited days; every other limit goes through add_limit, where
// -1 prints its unlimited word.
std::string rules_text(const LeagueSettings& s, int current_day) {
  std::string out;
  if (s.tourney_length == -1) {
    out += "`Cyan`     Tournament Length          : `bright green`Unlimited days\n\r";
  } else {
    add(out, "`Cyan`     Tournament Length          : `bright green`%d days\n\r", s.tourney_length);
  }
  add(out, "`Cyan`     Current Day                : `bright green`%d\n\r\n\r", current_day);
  add_limit(out, "Max Resurrections/Day      ", s.max_resurrections, "Unlimited");
  add_limit(out, "Max Forest Fights in VESK  ", s.max_forest_fights, "Unlimited");
  add_limit(out, "Max Player Fights in VESK  ", s.max_human_fights, "Unlimited");
  add_limit(out, "Max Kessavar Fights      ", s.max_interbbs_fights, "Unlimited");
  // The courier percentage is held as a fraction, so 0.1 prints as 10.00%.
  add(out, "`Cyan`\n\r     Percentage Trader Keeps    : `bright green`%3.2f%%\n\r",
      static_cast<double>(s.courier_percentage * 100.0f));
  add_limit(out, "Max Gold Transferred/Day   ", s.max_gold_transferred, "Unlimited");
  add_limit(out, "Max Gems Transferred/Day   ", s.max_gems_transferred, "Unlimited");
  add_limit(out, "Max Items Transferred/Day  ", s.max_inventory_transferred, "Unlimited");
  out += "\n\r";
  add_limit(out, "Cost to Build Army/Player  ", s.army_cost_per_player, "Not Applicable");
  add_limit(out, "-Min Cost to Build an Army ", s.min_army_cost, "Not Applicable");
  add_limit(out, "-Max Cost to Build an Army ", s.max_army_cost, "Unlimited");
  return out;
}

void rules_screen(Visit& visit) {
  clear_screen(visit);
  show_screen(visit, "KESVA007");
  // The heading is printed only when there is no ANSI.
  if (!visit.kit.has_ansi())
    visit.kit.print("`bright green`The following are in effect for this Kessavar Tournament:\n\r\n\r");
  visit.kit.print(rules_text(visit.league.settings, visit.current_day));
}

// Loops until Q, Enter or a line feed; the realm list and the player listing get their pause here,
// while the other choices pause or loop on their own.
void scribe_menu(Visit& visit) {
  for (;;) {
    draw_menu(visit);
    switch (key_wait(visit)) {
      case 'D':
        dictate(visit);
        break;
      case 'I':
        information_menu(visit);
        break;
      case 'L':
        show_realm_list(visit);
        cyan_pause(visit);
        break;
      case 'R':
        list_every_league_player(visit);
        cyan_pause(visit);
        break;
      case 'V':
        score_menu(visit);
        break;
      case 'Q':
      case '\r':
      case '\n':
        return;
      default:
        break;
    }
  }
}

}  // namespace kes
