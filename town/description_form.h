// A form of text fields edited in place, as the monster designer and the
// scribe's dictation use it: the caller moves between the fields and types
// "/" commands on a blank field (help, colours, who is on line, his own
// information, stop).
#pragma once

#include <span>
#include <string>

namespace kes {

struct Visit;

struct FormField {
  int row = 1;
  int col = 1;
  int width = 1;               // places of the field's template
  const char* reprint_format;  // the field reprinted after an edit, e.g. "`cyan`%-70s"
  std::string* text;
};

// Edits the fields from the first until the caller stops (/S, or S in the
// help popup that follows the last field).
void edit_form(Visit& visit, std::span<const FormField> fields);

}  // namespace kes
