/*
 * Writes a league letter: it asks for the addressee (one warrior by name, every warrior of one
 * realm, or everyone), lets the caller type up to 15 lines and hands the result to post_message.
 * compose_mail works on a copy of visit.message and writes it back only when it posts. With ANSI
 * the text is typed into a full-screen form of 15 editable fields that also takes slash commands
 * and a help popup; without ANSI a word-wrapping line editor is used. A transfer note cannot be
 * abandoned: it is also posted through an exit hook, and a guard keeps it to a single posting.
 */
#include "mail/composer.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "league/league_message.h"
#include "league/league_table.h"
#include "mail/colour_help.h"
#include "mail/listings.h"
#include "mail/player_info.h"
#include "nodes/presence.h"
#include "shell/doorkit/exit_hook.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/player_store.h"

namespace kes {

namespace {

// ---- what the composer asks ----
constexpr std::string_view kSendToWhom =
    "`cyan`Send to a `bright cyan`p`cyan`)layer, `bright cyan`b`cyan`)bs, `bright cyan`a`cyan`)ll players or "
    "`bright cyan`Q`cyan`)uit";
constexpr std::string_view kViewRealms =
    "`cyan`Do you want to view the list of BBSs (`bright cyan`y`cyan`/`bright cyan`N`cyan`) or "
    "`bright cyan`q`cyan`)uit";
constexpr std::string_view kRealmNumber =
    "`cyan`Enter the number of the BBS you want to send mail to (`bright cyan`0`cyan` to Quit):`bright cyan`";
constexpr std::string_view kViewPlayers =
    "`cyan`Do you want to view the list of players (`bright cyan`y`cyan`/`bright cyan`N`cyan`) or "
    "`bright cyan`q`cyan`)uit";
constexpr std::string_view kMailName = "`cyan`Enter the name of the person you want to send mail to:`bright cyan`";
constexpr std::string_view kTransferViewPlayers =
    "`cyan`Do you want to view the list of players (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?";
constexpr std::string_view kTransferName = "`cyan`Enter the name of the person you want to send to:`bright cyan`";
constexpr std::string_view kQuoteQuestion =
    "Do you want to quote the original message (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?";
constexpr std::string_view kLineEditorUse =
    "\n\rUse Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)\n\r";
constexpr const char* kToLine = "`cyan`To: `bright cyan`%s`cyan` on `bright cyan`%s`cyan`\n\r\n\r";
constexpr std::string_view kNoAbortLine1 = "`yellow`\"You cannot abort the transfer, the deal has";
constexpr std::string_view kNoAbortLine2 =
    "`yellow`already been made.\"`cyan`  Use `bright cyan`/S`cyan` to save your message";
// The line editor has no slash commands; its refusal names the key that saves.
constexpr std::string_view kNoAbortLineEditor =
    "\r\n`yellow`\"You cannot abort the transfer, the deal has already been made.\"\r\n"
    "`cyan`Use `bright cyan`Ctrl-Z`cyan` to save your message";

constexpr std::string_view kMailHelpTitle = "Kessavar Editor Help (Use NumPad or Arrow Keys)";
constexpr std::string_view kMailHelpItems =
    " /^S Save Message | /^A Abort Message | /^C Color Help | /^L List Players On-Line | /^Y Your Information | "
    "^Down Arrow or <Tab> Next Line | ^Up Arrow or <Shift-Tab> Previous Line | /^? Display Help";
// Help item n returns the n-th letter: S, A, C, L and Y for the slash items, D and U for the
// line-down and line-up items, and ? for help; the field list has no A.
constexpr std::string_view kMailHelpKeys = "SACLYDU?";
constexpr std::string_view kFieldHelpItems =
    " /^S Stop Editing | /^C Color Help | /^L List Players On-Line | /^Y Your Information | "
    "^Down Arrow or <Tab> Next Line | ^Up Arrow or <Shift-Tab> Previous Line | /^? Display Help";
constexpr std::string_view kFieldHelpKeys = "SCLYDU?";

constexpr int kNameLength = 20;
constexpr int kRealmDigits = 20;

// ---- the full-screen editor's places ----
constexpr int kToRow = 7;
constexpr int kToColumn = 7;
constexpr int kFirstLineRow = 9;  // line k on row k + 8
constexpr int kFieldColumn = 5;
// 71 characters, because one byte of each line buffer is its terminator.
constexpr int kFieldWidth = static_cast<int>(kFieldLineBytes) - 1;
constexpr Attr kFieldNormal = 3;
constexpr Attr kFieldHighlight = 33;
constexpr char kFieldFill = static_cast<char>(176);
constexpr const char* kLineNumber = "`bright cyan`%2d`cyan`- ";
constexpr const char* kEditedLine = "`bright cyan`%2d`cyan`- %-70s";

// ---- the line editor's keys ----
constexpr int kCtrlC = 3;
constexpr int kCtrlK = 11;
constexpr int kCtrlZ = 26;
constexpr int kDelete = 127;
// A tab pads to the next multiple of 8: at position 13 it adds 8 - 13 % 8 = 3 blanks and reaches
// 16.
constexpr int kTabStop = 8;
// A line plus its current word stays this far below the editor's width.
constexpr int kLineMargin = 5;

constexpr std::string_view kLineEnd = "\r\n";

// The copy starts with whatever visit.message held; a new letter or a reply carries no gold, items
// or stat changes, and only a transfer keeps them.
void clear_stat_changes(LeagueMessage& letter) {
  letter.gold_delta = 0;
  letter.bank_delta = 0;
  letter.experience_delta = 0;
  letter.item_number = 0;
  letter.item_count = 0;
  letter.gems_delta = 0;
  letter.defense_delta = 0;
  letter.strength_delta = 0;
  letter.charm_delta = 0;
  letter.hit_points_delta = 0;
  letter.max_hit_points_delta = 0;
  letter.kills_delta = 0;
}

// ---- finding the recipient ----

// Asks for a name until the league lookup finds a warrior, who is then in
// the opponent slot. False when the caller quits; a transfer offers no way
// out.
bool ask_for_warrior(Visit& visit, LeagueMessage& letter, bool transfer) {
  for (;;) {
    const char view = transfer ? choice_prompt(visit, kTransferViewPlayers, "", "YN\r", 0)
                               : choice_prompt(visit, kViewPlayers, "", "QYN\r", 0);
    if (view == 'Q') return false;
    if (view == 'Y') {
      list_league_players(visit, kEveryRealm, false);
      cyan_pause(visit);
    }
    const std::string name = choice_answer_prompt(visit, transfer ? kTransferName : kMailName, kNameLength, 32, 127);
    // An unknown name starts over at the view question.
    if (!find_league_warrior(visit, name)) continue;
    // The warrior is loaded into visit.opponent, whose name the To line shows; target_account is
    // the number post_message names when his message file cannot be written.
    load_player_record(visit, visit.opponent, visit.chooser.account, realm_mode(visit.chooser.realm));
    letter.to_realm = visit.chooser.realm;
    letter.to_account = visit.chooser.account;
    letter.target_account = visit.chooser.account;
    return true;
  }
}

// One try only: 0 or a number past the table gives false and no letter. Otherwise the letter goes
// to every account of that realm's link number; e.g. 3 picks the third realm that show_realm_list
// numbers.
bool ask_for_realm(Visit& visit, LeagueMessage& letter) {
  const char view = choice_prompt(visit, kViewRealms, "", "QYN\r", 0);
  if (view == 'Q') return false;
  if (view == 'Y') {
    show_realm_list(visit);
    cyan_pause(visit);
  }
  const std::string typed = choice_answer_prompt(visit, kRealmNumber, kRealmDigits, '0', '9');
  const std::optional<std::int16_t> realm = realm_at_position(visit.league, read_decimal_prefix(typed));
  if (!realm) return false;
  letter.to_realm = *realm;
  letter.to_account = kEveryone;
  return true;
}

// Everyone sets both fields to kEveryone, which post_message sends out to the other realms and
// then to every warrior here. Enter picks a single warrior.
bool address_new_letter(Visit& visit, LeagueMessage& letter) {
  switch (choice_prompt(visit, kSendToWhom, "", "ABPQ\r", 0)) {
    case 'Q':
      return false;
    case 'A':
      letter.to_realm = kEveryone;
      letter.to_account = kEveryone;
      return true;
    case 'B':
      return ask_for_realm(visit, letter);
    default:  // P or Enter
      return ask_for_warrior(visit, letter, false);
  }
}

// ---- the To line ----

struct Addressee {
  std::string who;
  std::string where;
};

// Names from realm files and the league file are shown harmless.
Addressee addressee_of(Visit& visit, const LeagueMessage& letter) {
  // A letter to every realm shows ALL on ALL BBSs; a letter to every warrior of one realm shows
  // ALL on that realm's name.
  if (letter.to_realm == kEveryone) return {"ALL", "ALL BBSs"};
  return {letter.to_account == kEveryone ? std::string("ALL") : harmless_text(visit.opponent.plain_name.view()),
          harmless_text(realm_name(visit, letter.to_realm))};
}

void print_to_line(Visit& visit, const Addressee& to) {
  visit.kit.printf(kToLine, to.who.c_str(), to.where.c_str());
}

// ---- the full-screen editor ----

using FieldLines = std::array<std::string, kEditorLines>;

int line_row(int line) { return kFirstLineRow + line - 1; }

// Redraws a line as plain text once its field edit ends, clearing to the end of the row and
// padding to 70 columns.
void reprint_line(Visit& visit, const FieldLines& lines, int line) {
  visit.kit.set_cursor(line_row(line), 1);
  visit.kit.clear_to_end_of_line();
  visit.kit.printf(kEditedLine, line, lines[static_cast<std::size_t>(line - 1)].c_str());
}

void draw_full_screen_editor(Visit& visit, const FieldLines& lines, const Addressee& to) {
  DoorKit& kit = visit.kit;
  show_screen(visit, "KESVA014");
  kit.set_cursor(kToRow, kToColumn);
  print_to_line(visit, to);
  for (int line = 1; line <= kEditorLines; ++line) {
    kit.set_cursor(line_row(line), 1);
    kit.printf(kLineNumber, line);
    kit.print(lines[static_cast<std::size_t>(line - 1)]);
  }
}

enum class EditorEnd { Send, Abort };

// Edits the 15 lines until the caller sends (S) or abandons (A, refused
// when `may_abort` is false) the letter.
EditorEnd full_screen_editor(Visit& visit, FieldLines& lines, const Addressee& to, bool may_abort) {
  DoorKit& kit = visit.kit;
  draw_full_screen_editor(visit, lines, to);
  const EditFieldOptions options{.edit_existing = true, .next_previous = true, .escape_cancels = false};
  int line = 1;
  for (;;) {
    std::string& text = lines[static_cast<std::size_t>(line - 1)];
    const EditEnd end = kit.edit_field(text, field_template(kFieldWidth), line_row(line), kFieldColumn,
                                       kFieldNormal, kFieldHighlight, kFieldFill, options);
    // Without the line the letter is never sent half-written.
    if (end == EditEnd::Cancelled && !kit.carrier()) return EditorEnd::Abort;
    reprint_line(visit, lines, line);
    int command = 0;
    // A line that starts with a slash is a command, not text: its second character is the command
    // and the line is emptied, so typing /s sends. A lone slash gives 0, which does nothing.
    if (!text.empty() && text[0] == '/') {
      command = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
      text.clear();
    } else if (end == EditEnd::Accepted || end == EditEnd::Next) {
      // Finishing the last line opens the help popup, and the chosen item is then run as a
      // command.
      if (line < kEditorLines) {
        ++line;
      } else {
        command = editor_help(visit, EditorHelpKind::Mail);
      }
    } else if (end == EditEnd::Previous && line > 1) {
      --line;
    }
    while (command == '?') command = editor_help(visit, EditorHelpKind::Mail);
    switch (std::toupper(command)) {
      case 'S':
        return EditorEnd::Send;
      case 'A':
        if (may_abort) return EditorEnd::Abort;
        // The refusal is shown and editing goes on at the same line.
        choice_prompt(visit, kNoAbortLine1, kNoAbortLine2, "ANY", 0);
        break;
      // D and U move one line, kept within 1 to 15; the line being left is redrawn before the
      // move.
      case 'D':
        reprint_line(visit, lines, line);
        line = std::min(line + 1, kEditorLines);
        break;
      case 'U':
        reprint_line(visit, lines, line);
        line = std::max(line - 1, 1);
        break;
      // C, L and Y are run here; any other key, and 0, does nothing.
      default:
        run_shared_slash_command(visit, command);
        break;
    }
  }
}

// ---- the line editor ----

bool ends_word(int key) { return key == ' ' || key == ',' || key == ';'; }

std::string printable_part(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32) shown += c;
  }
  return shown;
}

class LineEditor {
 public:
  // A width outside 2 to 80 becomes 80, and at least one line is allowed.
  LineEditor(Visit& visit, int width, int max_lines, bool may_abort)
      : kit_(visit.kit),
        width_(width < 2 || width > 80 ? 80 : width),
        max_lines_(std::max(max_lines, 1)),
        may_abort_(may_abort) {}

  // The lines, or nothing when the caller aborted.
  std::optional<std::vector<std::string>> run() {
    show_current_line();
    for (;;) {
      // Each pass reads one word and decides where it goes: onto the current line or the next one,
      // or the letter ends.
      switch (read_word()) {
        case WordEnd::Abort:
          return std::nullopt;
        case WordEnd::Finished:
          take_word();
          break;
        case WordEnd::TooLong:
          // Wrapping on the last line ends the letter without the word.
          if (!wrap_word()) return finished();
          break;
        case WordEnd::LineEnd:
          take_word();
          line_ += kLineEnd;
          if (!next_line()) return finished();
          break;
        case WordEnd::Save:
          take_word();
          // Every line of a saved letter ends in CR LF, so that the reader,
          // who shows text up to the last line end, shows the last line too.
          line_ += kLineEnd;
          lines_.push_back(line_);
          return finished();
      }
    }
  }

 private:
  enum class WordEnd { Finished, TooLong, LineEnd, Save, Abort };

  // With the margin of 5 and a width of 70, line and word together hold at most 64 characters: 64
  // + 5 < 70, but 65 + 5 is not.
  bool fits() const { return static_cast<int>(line_.size() + word_.size()) + kLineMargin < width_; }

  // Echoes each key as it joins the word and returns when the word, the line or the letter ends,
  // or when the text no longer fits; the fit test comes before each key, so a full line takes no
  // further key.
  WordEnd read_word() {
    for (;;) {
      if (!fits()) return WordEnd::TooLong;
      const int key = kit_.get_key(true);
      switch (key) {
        case kKeyNone:  // the line is gone
          return WordEnd::Abort;
        case kCtrlZ:
        case kCtrlK:
        case kKeyEscape:
          return WordEnd::Save;
        case kCtrlC:
          if (may_abort_) return WordEnd::Abort;
          refuse_abort();
          continue;
        case kKeyEnter:
          return WordEnd::LineEnd;
        case kKeyTab: {
          const int position = static_cast<int>(line_.size() + word_.size());
          // The blanks are added to the word, and the tab then ends that word.
          add_to_word(std::string(static_cast<std::size_t>(kTabStop - position % kTabStop), ' '));
          return fits() ? WordEnd::Finished : WordEnd::TooLong;
        }
        // Delete rubs out the whole line, on screen and in memory.
        case kDelete:
          erase(line_.size() + word_.size());
          line_.clear();
          word_.clear();
          continue;
        // Backspace takes the last character of the word first, then of the line; the blanks of a
        // tab go one at a time.
        case kKeyBackspace:
          if (!word_.empty()) {
            word_.pop_back();
            erase(1);
          } else if (!line_.empty()) {
            line_.pop_back();
            erase(1);
          }
          continue;
        default:
          break;
      }
      if (key < 32 || key > 255) continue;  // other control keys, cursor keys
      add_to_word(std::string(1, static_cast<char>(key)));
      // The ending blank, comma or semicolon stays on the word, so it moves with the word when the
      // word wraps.
      if (ends_word(key)) return fits() ? WordEnd::Finished : WordEnd::TooLong;
    }
  }

  void add_to_word(const std::string& typed) {
    word_ += typed;
    kit_.display(typed);
  }

  // Each backspace, blank, backspace triple steps back, blanks the cell and steps back again.
  void erase(std::size_t count) {
    std::string rubout;
    for (std::size_t i = 0; i < count; ++i) rubout += "\b \b";
    if (!rubout.empty()) kit_.display(rubout);
  }

  void take_word() {
    line_ += word_;
    word_.clear();
  }

  // The word leaves the screen and starts the next line; the line it left
  // ends without a line break. False when that was the last line: the
  // word is dropped.
  bool wrap_word() {
    erase(word_.size());
    std::string carried = std::move(word_);
    word_.clear();
    // A word too long for any line is carried as a line of its own: the next read finds that line
    // too long with an empty word and closes it.
    if (line_.empty()) line_ = " ";
    return next_line(std::move(carried));
  }

  // The current line is done and the next one starts with `start`; false
  // when it was the last line allowed.
  bool next_line(std::string start = {}) {
    // The finished line is stored before the limit test, so the last allowed line is kept; e.g.
    // with 15 lines the 15th is stored and false is returned.
    lines_.push_back(std::move(line_));
    line_ = std::move(start);
    if (static_cast<int>(lines_.size()) >= max_lines_) return false;
    show_current_line();
    return true;
  }

  void show_current_line() {
    kit_.print("\r\n");
    kit_.printf("%2u: ", static_cast<unsigned>(lines_.size() + 1));
    const std::string shown = printable_part(line_ + word_);
    if (!shown.empty()) kit_.display(shown);
  }

  // Ctrl-C in a transfer note: the transfer is paid for and must travel.
  void refuse_abort() {
    kit_.print(kNoAbortLineEditor);
    show_current_line();
  }

  std::vector<std::string> finished() {
    // A last line that wrapped still ends the letter with a line end.
    if (!lines_.empty() && !lines_.back().ends_with(kLineEnd)) lines_.back() += kLineEnd;
    return std::move(lines_);
  }

  DoorKit& kit_;
  const int width_;
  const int max_lines_;
  const bool may_abort_;
  std::vector<std::string> lines_;
  std::string line_;
  std::string word_;
};

// No separators are added, because each line already carries its own line end.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace

// ---- the rules ----

std::array<std::string, kEditorLines> quote_lines(std::string_view original) {
  FieldLines lines;
  lines.fill(">");
  const std::string_view text = original.substr(0, std::min(original.size(), kQuotedBytes));
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size() && line < lines.size(); ++at) {
    const char c = text[at];
    if (c == '\0') break;  // the end of the text
    // Only a CR LF or LF CR pair breaks a line, and both of its bytes are skipped; a lone CR or LF
    // is a control byte and becomes a blank.
    const bool line_break = at + 1 < text.size() && ((c == '\r' && text[at + 1] == '\n') ||
                                                      (c == '\n' && text[at + 1] == '\r'));
    if (line_break) {
      // A break on the 15th line ends the loop, because the line count reaches 15.
      ++line;
      ++at;
      continue;
    }
    // A line holding 71 bytes (">" and 70 characters) is full, and the text goes on in the next
    // line; e.g. 75 characters with no break give ">" plus 70, then ">" plus 5.
    if (lines[line].size() == kFieldLineBytes - 1 && ++line == lines.size()) break;
    lines[line] += is_control_byte(static_cast<unsigned char>(c)) ? ' ' : c;
  }
  return lines;
}

// Each of the 15 lines gets CR LF whether or not it is empty, so a letter with nothing typed is
// fifteen line ends.
std::string full_screen_text(const std::array<std::string, kEditorLines>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

// Position 0, which the realm prompt offers for quitting, is below 1 and gives nothing.
std::optional<std::int16_t> realm_at_position(const LeagueTable& league, std::int32_t position) {
  if (position < 1 || static_cast<std::size_t>(position) > league.links.size()) return std::nullopt;
  return league.links[static_cast<std::size_t>(position - 1)].link_number;
}

// ---- the screens ----

namespace {

// The form underneath comes back after show returns, after a green pause when one is asked for; L
// pauses and Y does not.
void with_screen_kept(Visit& visit, void (*show)(Visit&), bool pause_after) {
  const ScreenSnapshot saved = visit.kit.save_screen();
  show(visit);
  if (pause_after) green_pause(visit);
  visit.kit.restore_screen(saved);
}

}  // namespace

bool run_shared_slash_command(Visit& visit, int command) {
  switch (std::toupper(command)) {
    case 'C':
      colour_help(visit);
      return true;
    case 'L':
      with_screen_kept(visit, list_online, true);
      return true;
    case 'Y':
      with_screen_kept(visit, player_information, false);
      return true;
    default:
      return false;
  }
}

// Without ANSI there is no popup and no command. Both kinds use the mail title.
int editor_help(Visit& visit, EditorHelpKind kind) {
  if (!visit.kit.has_ansi()) return 0;
  const bool mail = kind == EditorHelpKind::Mail;
  const std::string_view keys = mail ? kMailHelpKeys : kFieldHelpKeys;
  const int item = visit.kit.popup_menu(kMailHelpTitle, mail ? kMailHelpItems : kFieldHelpItems, 1, 1);
  if (item < 1 || static_cast<std::size_t>(item) > keys.size()) return 0;
  return keys[static_cast<std::size_t>(item - 1)];
}

// Both outputs are cleared first, so an abort leaves both of them empty.
int line_editor(Visit& visit, int width, int max_lines, std::vector<std::string>& lines, bool may_abort) {
  visit.message.text.clear();
  lines.clear();
  std::optional<std::vector<std::string>> typed = LineEditor(visit, width, max_lines, may_abort).run();
  if (!typed) return 0;
  lines = std::move(*typed);
  visit.message.text = joined(lines);
  return static_cast<int>(lines.size());
}

void compose_mail(Visit& visit, MailMode mode) {
  DoorKit& kit = visit.kit;
  // The letter is kept apart from the shared block until it is posted, so
  // that nothing run meanwhile (help screens, node actions) can change it.
  LeagueMessage letter = visit.message;
  if (mode != MailMode::Transfer) clear_stat_changes(letter);
  clear_screen(visit);
  show_screen(visit, "KESVA014");

  // Only a new letter asks for an address; a reply keeps the record's addressing, and a transfer
  // asks for its warrior with no way to quit, so its result is not tested.
  if (mode == MailMode::New && !address_new_letter(visit, letter)) return;
  if (mode == MailMode::Transfer) ask_for_warrior(visit, letter, true);
  if (mode != MailMode::Reply) {
    letter.from_account = visit.player.account;
    letter.from_realm = visit.player.realm;
  }
  letter.action = kActionMail;

  // The guard lets the letter be posted only once, whether through an editor or through the exit
  // hook.
  bool posted = false;
  auto post = [&](std::string text) {
    if (posted) return;
    posted = true;
    // The shared block takes the letter only at this point, then its text, and post_message reads
    // both from there.
    visit.message = letter;
    visit.message.text = std::move(text);
    post_message(visit);
  };
  // A transfer is paid for before its note is written: however the visit
  // ends from here on, the goods travel, with an empty note.
  std::optional<ExitHook> transfer_travels;
  // Declared after the post lambda it captures, so it is destroyed before that lambda.
  if (mode == MailMode::Transfer) transfer_travels.emplace(kit, [&post] { post(std::string()); });

  FieldLines lines;
  // Only a reply can quote, and it quotes the record's text still held in the letter; that text is
  // then cleared so that only what is typed is sent.
  if (mode == MailMode::Reply && choice_prompt(visit, kQuoteQuestion, "", "YN\r", 0) == 'Y') {
    lines = quote_lines(letter.text);
  }
  letter.text.clear();
  const Addressee to = addressee_of(visit, letter);
  const bool may_abort = mode != MailMode::Transfer;

  clear_screen(visit);
  if (kit.has_ansi()) {
    // With may_abort false, the form returns Abort only when the line is lost.
    if (full_screen_editor(visit, lines, to, may_abort) == EditorEnd::Abort) return;
    post(full_screen_text(lines));
    return;
  }
  kit.print(kLineEditorUse);
  print_to_line(visit, to);
  std::vector<std::string> typed;
  // Width 70. A result of 0 lines means Ctrl-C or a lost line, and nothing is posted here;
  // line_editor also writes visit.message.text, which post then replaces along with the letter.
  if (line_editor(visit, 70, kEditorLines, typed, may_abort) == 0) return;
  post(joined(typed));
}

void send_message(Visit& visit) { compose_mail(visit, MailMode::New); }

}  // namespace kes
