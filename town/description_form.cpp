/*
 * Lets the caller edit a set of text fields one at a time, each in place through the string its
 * FormField points to. After each edit the cursor moves on or back. A field that starts with "/"
 * gives its next character as a command instead. Moving on from the last field opens the help
 * popup, and its answer counts as a command too. S stops, D and U move between fields without
 * leaving the ends, and any other command goes to run_shared_slash_command.
 */
#include "town/description_form.h"

#include <algorithm>
#include <cctype>

#include "mail/composer.h"
#include "shell/screens.h"
#include "shell/visit.h"

namespace kes {

namespace {

constexpr Attr kFieldNormal = 0x03;    // cyan
constexpr Attr kFieldSelected = 0x1B;  // bright cyan on blue

void reprint(Visit& visit, const FormField& field) {
  visit.kit.set_cursor(field.row, field.col);
  visit.kit.printf(field.reprint_format, field.text->c_str());
  visit.kit.clear_to_end_of_line();
}

}  // namespace

void edit_form(Visit& visit, std::span<const FormField> fields) {
  if (fields.empty()) return;
  DoorKit& kit = visit.kit;
  const int last = static_cast<int>(fields.size()) - 1;
  const EditFieldOptions options{.edit_existing = true, .next_previous = true, .escape_cancels = false};
  int at = 0;
  for (;;) {
    const FormField& field = fields[static_cast<std::size_t>(at)];
    std::string& text = *field.text;
    const EditEnd end = kit.edit_field(text, field_template(field.width), field.row, field.col, kFieldNormal,
                                       kFieldSelected, ' ', options);
    // A lost carrier ends the form whichever way the edit ended, before the text is looked at.
    if (!kit.carrier()) return;
    int command = 0;
    // "/x" makes x the command and empties the field, so the slash text is never kept; a lone "/"
    // gives command 0, which goes to the shared handler.
    if (!text.empty() && text[0] == '/') {
      command = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
      text.clear();
    } else if (end == EditEnd::Accepted || end == EditEnd::Next) {
      if (at < last) {
        ++at;
      } else {
        command = editor_help(visit, EditorHelpKind::Field);
      }
    } else if (end == EditEnd::Previous && at > 0) {
      --at;
    }
    // `field` still refers to the field just edited, even after `at` has moved, so this redraws
    // the old field in its plain format.
    reprint(visit, field);
    while (command == '?') command = editor_help(visit, EditorHelpKind::Field);
    switch (std::toupper(command)) {
      case 'S':
        return;
      case 'D':
        at = std::min(at + 1, last);
        break;
      case 'U':
        at = std::max(at - 1, 0);
        break;
      default:
        run_shared_slash_command(visit, command);
        break;
    }
  }
}

}  // namespace kes
