#include "mail/composer.h"

#include "shell/visit.h"

namespace kes {

// Filled by the mail subsystem.
void compose_mail(Visit&, MailMode) {}
int editor_help(Visit&, EditorHelpKind) { return 0; }
int line_editor(Visit&, int, int, std::vector<std::string>& lines) {
  lines.clear();
  return 0;
}

}  // namespace kes
