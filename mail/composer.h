// The mail composer, its two editors and the editor help popup.
#pragma once

#include <string>
#include <vector>

namespace kes {

struct Visit;

// New: a fresh letter. Reply: to the sender of the record in visit.message.
// Transfer: the note of a trader's transfer, already addressed in
// visit.message; it can never be abandoned.
enum class MailMode { New, Reply, Transfer };
void compose_mail(Visit& visit, MailMode mode);

enum class EditorHelpKind { Mail, Field };
// The command key of the chosen help item, or 0.
int editor_help(Visit& visit, EditorHelpKind kind);

// Lines typed into `lines`; the number of lines, 0 when aborted with Ctrl-C.
int line_editor(Visit& visit, int width, int max_lines, std::vector<std::string>& lines);

}  // namespace kes
