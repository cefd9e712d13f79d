// The boxed prompts for a choice, an amount and an answer. ANSI and RIP
// callers get a window; plain-text callers get the lines on a saved screen
// that is put back afterwards.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "shell/doorkit/text_case.h"
#include "store/decimal_text.h"

namespace kes {

namespace {

constexpr int kWindowLeft = 5;
constexpr int kWindowRight = 75;
constexpr int kTextColumn = 7;
constexpr Attr kBorderAttr = 9;
constexpr Attr kTitleAttr = 11;
constexpr Attr kFillAttr = 0;
constexpr Attr kTextAttr = 3;
constexpr int kAmountDigits = 9;

constexpr std::string_view kNotEnoughGold =
    "You must have enough gold on hand, and the amount can not be zero.";
constexpr std::string_view kNotEnoughGems =
    "You must have enough gems on hand, and the amount can not be zero.";
constexpr std::string_view kPressAnyKey = "Press any key to continue";

// RIP callers have ANSI too.
bool has_windows(Visit& visit) { return visit.kit.has_ansi(); }

// Position 0 puts the window at rows 10 to 13, any other at rows 20 to 23.
int window_top(int position) { return position == 0 ? 10 : 20; }

WindowHandle open_prompt_window(Visit& visit, std::string_view title, int top) {
  return visit.kit.window_create(kWindowLeft, top, kWindowRight, top + 3, title, kBorderAttr,
                                 kTitleAttr, kFillAttr);
}

void print_at(Visit& visit, int row, std::string_view text) {
  visit.kit.set_cursor(row, kTextColumn);
  visit.kit.print(text);
}

bool is_any(std::string_view choices) { return equal_ignoring_case(choices, "ANY"); }

// The key wait returns upper case; choices written in lower case still match.
bool is_choice(int key, std::string_view choices) {
  for (char c : choices) {
    if (key == std::toupper(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

int wait_for_choice(Visit& visit, std::string_view choices) {
  if (is_any(choices)) return key_wait(visit);
  for (;;) {
    const int key = key_wait(visit);
    if (is_choice(key, choices)) return key;
  }
}

// Shows the prompt's lines in a window (ANSI and RIP callers) or over a
// saved screen (plain text), asks, and gives the screen back. `ask` learns
// whether the prompt is windowed. Without a second line the answer is typed
// on the window's second row.
template <typename Ask>
auto in_prompt_box(Visit& visit, std::string_view title, int position, std::string_view line1,
                   std::optional<std::string_view> line2, Ask ask) {
  if (has_windows(visit)) {
    const int top = window_top(position);
    WindowHandle window = open_prompt_window(visit, title, top);
    visit.kit.set_attribute(kTextAttr);
    print_at(visit, top + 1, line1);
    if (line2) {
      print_at(visit, top + 2, *line2);
    } else {
      visit.kit.set_cursor(top + 2, kTextColumn);
    }
    auto answer = ask(true);
    visit.kit.window_remove(window);
    return answer;
  }
  const ScreenSnapshot saved = visit.kit.save_screen();
  visit.kit.print(line1);
  visit.kit.print("\n\r");
  if (line2) visit.kit.print(*line2);
  auto answer = ask(false);
  visit.kit.restore_screen(saved);
  return answer;
}

std::int32_t read_amount(Visit& visit, std::string_view line1, std::string_view line2) {
  const std::string typed = in_prompt_box(visit, "Enter an Amount", 0, line1, line2, [&](bool) {
    return visit.kit.input_string(kAmountDigits, '0', '9');
  });
  return read_decimal_prefix(typed);
}

std::string read_answer(Visit& visit, std::string_view title, int position, std::string_view line,
                        int max_length, unsigned char lowest, unsigned char highest) {
  return in_prompt_box(visit, title, position, line, std::nullopt, [&](bool) {
    return visit.kit.input_string(max_length, lowest, highest);
  });
}

}  // namespace

char choice_prompt(Visit& visit, std::string_view line1, std::string_view line2,
                   std::string_view choices, int position) {
  const int key = in_prompt_box(visit, "Make your choice", position, line1, line2, [&](bool windowed) {
    if (windowed) return wait_for_choice(visit, choices);
    // A plain wait: a key typed ahead answers it, and nothing runs that
    // could print over the saved screen.
    if (is_any(choices)) return upper_case_key(visit.kit.get_key(true));
    return std::toupper(static_cast<unsigned char>(visit.kit.get_answer(choices)));
  });
  return static_cast<char>(key);
}

std::int32_t amount_prompt(Visit& visit, std::string_view line1, std::string_view line2, int kind) {
  const std::int32_t amount = read_amount(visit, line1, line2);
  if (kind != kAmountGold && kind != kAmountGems) return amount;

  const std::int32_t on_hand = kind == kAmountGold ? visit.player.gold : visit.player.gems;
  if (amount == 0 || amount > on_hand) {
    choice_prompt(visit, kind == kAmountGold ? kNotEnoughGold : kNotEnoughGems, kPressAnyKey, "ANY", 0);
    return 0;
  }
  if (kind == kAmountGold) {
    visit.player.gold -= amount;
  } else {
    visit.player.gems = static_cast<std::int16_t>(visit.player.gems - amount);
  }
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
  return amount;
}

std::string answer_prompt(Visit& visit, std::string_view line, int max_length,
                          unsigned char lowest, unsigned char highest, int position) {
  return read_answer(visit, "Answer", position, line, max_length, lowest, highest);
}

std::string choice_answer_prompt(Visit& visit, std::string_view line, int max_length,
                                 unsigned char lowest, unsigned char highest) {
  return read_answer(visit, "Make your choice", 0, line, max_length, lowest, highest);
}

}  // namespace kes
