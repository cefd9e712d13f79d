/*
 * Sends a telegram: asks for a target node, takes up to three lines, and queues them for that node
 * as an action record through send_node_action. choose_node repeats until a caller on line is
 * found or the caller quits. The first List answer saves the screen, and send_telegram restores it
 * at the end. ANSI callers type in a window, and telegram_lines puts their name in front; other
 * callers' lines go exactly as typed. Nothing is sent when the first line is empty.
 */
#include "nodes/telegram.h"

#include <cstdio>
#include <optional>

#include "nodes/node_actions.h"
#include "nodes/presence.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/open_retry.h"

namespace kes {

namespace {

constexpr const char* kWhichNode =
    "`Dark Green`Send a Telegram to which node (`bright green`#`dark green`), (`bright green`L`dark "
    "green`)ist or (`bright green`Q`dark green`)uit?";
constexpr int kAnswerLength = 21;
// Places the node question in the lower prompt position.
constexpr int kLowerPosition = 1;  // the answer prompt at rows 20 to 23
constexpr const char* kTitle = "Telegram to Node %d. Blank line to quit.";
constexpr const char* kPlainIntro =
    "`Bright Green`You may enter three lines of chat at a time.\n\rSimply press enter if you don't want to enter a "
    "line.\n\r";
constexpr const char* kPlainLabels[] = {" 1 - ", " 2 - ", " 3 - "};

// The composer window and its edit fields.
constexpr int kWindowLeft = 11;
constexpr int kWindowTop = 19;
constexpr int kWindowRight = 69;
constexpr int kWindowBottom = 23;
constexpr int kFieldColumn = 12;
constexpr int kLineLength = 53;
constexpr Attr kBorderAttr = 2;
constexpr Attr kTitleAttr = 10;
constexpr Attr kInsideAttr = 2;
constexpr Attr kFieldAttr = 3;
constexpr Attr kFieldSelectedAttr = 33;
constexpr char kFieldFill = static_cast<char>(177);

bool is_word(std::string_view answer, std::string_view word) {
  // Accepts the whole word or its first letter in any case: "l", "List" and "LIST" all ask for the
  // list.
  return equal_ignoring_case(answer, word) || equal_ignoring_case(answer, word.substr(0, 1));
}

// The node to send to, or nothing when the caller quits.
std::optional<int> choose_node(Visit& visit, std::optional<ScreenSnapshot>& before_list) {
  for (;;) {
    const std::string answer = answer_prompt(visit, kWhichNode, kAnswerLength, 32, 127, kLowerPosition);
    if (is_word(answer, "LIST")) {
      // Only the first listing saves the screen, so the screen restored at the end is the one from
      // before any list was shown.
      if (!before_list) before_list = visit.kit.save_screen();
      list_online(visit);
      continue;
    }
    // An empty answer quits as well.
    if (answer.empty() || is_word(answer, "QUIT")) return std::nullopt;
    int node = 0;
    if (find_target(visit, answer, TargetScope::OnLine, &node)) return node;
    // find_target has already printed why it failed; the pause lets the caller read that before
    // being asked again.
    visit.kit.print("\n\r");
    green_pause(visit);
    visit.kit.print("\n\r");
  }
}

std::array<std::string, 3> compose_in_window(Visit& visit, int node) {
  DoorKit& kit = visit.kit;
  char title[64];
  std::snprintf(title, sizeof title, kTitle, node);
  WindowHandle window = kit.window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, title,
                                          kBorderAttr, kTitleAttr, kInsideAttr);
  std::array<std::string, 3> typed;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    std::string line;
    // The three fields sit on rows 20, 21 and 22, just under the window's top border at row 19.
    const EditEnd end = kit.edit_field(line, field_template(kLineLength), kWindowTop + 1 + static_cast<int>(i),
                                       kFieldColumn, kFieldAttr, kFieldSelectedAttr, kFieldFill,
                                       EditFieldOptions{.escape_cancels = true});
    // Escape or an empty line ends input, and any later lines stay empty.
    if (end != EditEnd::Accepted || line.empty()) break;
    typed[i] = line;
  }
  kit.window_remove(window);
  return typed;
}

std::array<std::string, 3> compose_plain(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print(kPlainIntro);
  std::array<std::string, 3> typed;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    kit.print(kPlainLabels[i]);
    typed[i] = kit.input_string(kLineLength, 32, 127);
    kit.print("\n\r");
    // The empty line is stored before the loop stops, so every line after the first empty one
    // stays empty.
    if (typed[i].empty()) break;
  }
  return typed;
}

}  // namespace

std::array<std::string, 3> telegram_lines(std::string_view sender, const std::array<std::string, 3>& typed,
                                          bool windowed) {
  // Plain callers' lines already carry whatever colour codes and text they typed.
  if (!windowed) return typed;
  std::array<std::string, 3> lines;
  if (typed[0].empty()) return lines;
  lines[0] = "`Bright Green`" + std::string(sender) + "`Dark Green` : " + typed[0] + "\n\r";
  // The indent is the sender's name plus the three characters of " : ", so the follow-on lines
  // line up under the first line's text. A 5-letter name gives 8 spaces.
  const std::string indent(sender.size() + 3, ' ');
  for (std::size_t i = 1; i < typed.size() && !typed[i].empty(); ++i) {
    lines[i] = indent + typed[i] + "`Dark Green`\n\r";
  }
  return lines;
}

void send_telegram(Visit& visit) {
  std::optional<ScreenSnapshot> before_list;
  if (const std::optional<int> node = choose_node(visit, before_list)) {
    const bool windowed = visit.kit.has_ansi();
    const std::array<std::string, 3> typed = windowed ? compose_in_window(visit, *node) : compose_plain(visit);
    // An empty first line means the caller gave up, so no record is queued.
    if (!typed[0].empty()) {
      ActionRecord record;
      record.lines = telegram_lines(visit.player.plain_name.view(), typed, windowed);
      send_node_action(visit, record, *node);
    }
  }
  // Put back the screen saved before the first listing, if any listing was shown.
  if (before_list) visit.kit.restore_screen(*before_list);
}

}  // namespace kes
