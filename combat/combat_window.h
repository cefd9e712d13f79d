// The boxed windows of the combat screens for ANSI and RIP callers: the
// frame and colours of the shared prompts, text from column 7 in attribute 3.
#pragma once

#include <string_view>

#include "shell/doorkit/door_kit.h"

namespace kes {

struct CombatWindow {
  static constexpr int left = 5;
  static constexpr int right = 75;
  static constexpr int text_column = 7;
  static constexpr int press_key_column = 26;
  static constexpr Attr text_attr = 3;

  static WindowHandle open(DoorKit& kit, int top, int bottom, std::string_view title) {
    constexpr Attr kBorder = 9;
    constexpr Attr kTitle = 11;
    constexpr Attr kFill = 0;
    return kit.window_create(left, top, right, bottom, title, kBorder, kTitle, kFill);
  }
  // `text` (colour descriptions work) at `row`, from `column`, in attribute 3.
  static void print_at(DoorKit& kit, int row, std::string_view text, int column = text_column) {
    kit.set_cursor(row, column);
    kit.set_attribute(text_attr);
    kit.print(text);
  }
};

}  // namespace kes
