// The ANSI control sequences the kit sends, and the small tracker that tells
// which output bytes land on the screen as characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/doorkit/door_kit.h"

namespace kes {

// Bytes a terminal acts on instead of drawing: NUL, bell, backspace, tab,
// line feed, form feed, carriage return and escape.
constexpr bool is_terminal_control(unsigned char c) {
  return c == 0 || c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
}

// The SGR sequence that takes the terminal from `from` (unknown when empty)
// to `to`; empty when nothing changes. Only what differs is sent, except
// that switching bright or flashing off needs a reset first.
std::string sgr_change(std::optional<Attr> from, Attr to);
// The same sequence appended to `out`.
void append_sgr_change(std::string& out, std::optional<Attr> from, Attr to);

std::string cursor_to(int row, int col);  // 1-based
inline constexpr std::string_view kAnsiClearScreen = "\x1b[2J\x1b[H";
inline constexpr std::string_view kAnsiClearToEndOfLine = "\x1b[K";
inline constexpr std::string_view kAnsiResetAttributes = "\x1b[0m";

// The text of bytes that may hold escape sequences, without them.
std::string strip_escape_sequences(std::string_view bytes);

// Follows a byte stream through escape sequences so that the kit knows
// which bytes a terminal will draw as characters.
class EscapeTracker {
 public:
  // Call before handing `byte` to the terminal: true when it will draw a
  // character at the cursor. Advances the tracker.
  bool draws(unsigned char byte);
  bool in_text() const { return state_ == State::Text; }

 private:
  enum class State { Text, Escape, Csi } state_ = State::Text;
};

}  // namespace kes
