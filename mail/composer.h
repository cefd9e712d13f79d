// The mail composer, its two editors and the editor help popup.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

struct Visit;
struct LeagueTable;

// New: a fresh letter. Reply: to the sender of the record in visit.message.
// Transfer: the note of a trader's transfer, already addressed in
// visit.message; it can never be abandoned.
enum class MailMode { New, Reply, Transfer };
void compose_mail(Visit& visit, MailMode mode);

// Main menu S: a new letter.
void send_message(Visit& visit);

// The slash commands every full-screen form shares: C the colour help, L who
// is on line, Y the caller's own information, each over the form, which
// comes back afterwards. False for any other command.
bool run_shared_slash_command(Visit& visit, int command);

enum class EditorHelpKind { Mail, Field };
// The command key of the chosen help item, or 0.
int editor_help(Visit& visit, EditorHelpKind kind);

// Lines typed into `lines` (each with the CR LF the caller ended it with)
// and, joined, into visit.message.text; the number of lines, 0 when aborted
// with Ctrl-C. With `may_abort` false Ctrl-C is refused with a notice and
// editing goes on.
int line_editor(Visit& visit, int width, int max_lines, std::vector<std::string>& lines,
                bool may_abort = true);

// ---- the rules behind the screens ----

constexpr int kEditorLines = 15;
constexpr std::size_t kFieldLineBytes = 72;  // with its terminator
constexpr std::size_t kQuotedBytes = kEditorLines * kFieldLineBytes;

// The 15 lines of the full-screen editor that quote `original`: its first
// 1,080 bytes cut at CR LF or LF CR, each line behind ">", a line too long
// for its buffer going on in the next, the lines after the end holding ">"
// alone. Control bytes of the original become blanks.
std::array<std::string, kEditorLines> quote_lines(std::string_view original);

// The message text of the full-screen editor: every line with CR LF.
std::string full_screen_text(const std::array<std::string, kEditorLines>& lines);

// The link number of the `position`-th realm of the table (1-based), or
// nothing for 0 and for a position beyond the table.
std::optional<std::int16_t> realm_at_position(const LeagueTable& league, std::int32_t position);

}  // namespace kes
