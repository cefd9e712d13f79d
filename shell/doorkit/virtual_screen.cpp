// The screen behaves as a BBS caller's ANSI terminal does: writing the last
// column wraps at once (so writing row 25, column 80 scrolls), LF moves down
// without returning the carriage, ESC[2J also homes the cursor, and form feed
// clears the screen. Control bytes it does not act on are shown as their PC
// glyphs, except NUL and bell, which leave no trace.
#include "shell/doorkit/virtual_screen.h"

#include <algorithm>
#include <array>
#include <span>

namespace kes {
namespace {

// Cleared cells are filled with this, and char_at answers it for any position off the screen.
constexpr unsigned char kBlank = ' ';
// Attribute bits as apply_sgr sets them: bits 0-2 foreground, 0x08 bright, bits 4-6 background,
// 0x80 blink; 7 is grey on black.
constexpr std::uint8_t kDefaultAttr = 7;
// Long enough for any real sequence; longer ones are junk and get ignored.
constexpr std::size_t kMaxParamBytes = 48;
// Overwrites the last stored byte of an over-long CSI sequence, so params_well_formed fails and
// handle_csi drops the whole sequence once its final byte comes.
constexpr char kJunkMarker = '!';
// Caps each number so value * 10 cannot overflow: "123456" parses as 9999, which move_to then
// clamps to the screen.
constexpr int kMaxParamValue = 9999;

// ANSI colour number (0-7: black red green yellow blue magenta cyan white)
// to the PC's colour number (black blue green cyan red magenta brown grey).
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute in the high byte, character in the low byte: cell('A', 0x1F) is 0x1F41. char_at and
// attr_at split it back.
std::uint16_t cell(unsigned char c, std::uint8_t attr) {
  return static_cast<std::uint16_t>((attr << 8) | c);
}

// Splits "1;2;;5" into numbers; an empty field is 0 (callers apply defaults).
// The parameter bytes are bounded, so the numbers fit a fixed array.
struct Params {
  // At most kMaxParamBytes separators plus one last field, so count can never run past the array.
  std::array<int, kMaxParamBytes + 1> values{};
  std::size_t count = 0;
  bool empty() const { return count == 0; }
};

// Expects only digits and ';', which handle_csi checks first. "5;" gives 5,0; ";" gives 0,0; ""
// gives no values at all.
Params parse_params(const std::string& params) {
  Params parsed;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      parsed.values[parsed.count++] = value;
      value = 0;
      any = false;
    } else {
      value = std::min(value * 10 + (c - '0'), kMaxParamValue);
      any = true;
    }
  }
  if (any || !params.empty()) parsed.values[parsed.count++] = value;
  return parsed;
}

bool params_well_formed(const std::string& params) {
  return std::all_of(params.begin(), params.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// A missing field and an explicit 0 both take the fallback, so ESC[0A moves up one row just like
// ESC[A.
int param_or(const Params& params, std::size_t index, int fallback) {
  if (index >= params.count || params.values[index] == 0) return fallback;
  return params.values[index];
}

// NUL counts as blank so that row_text trims cells that were never written with a character.
bool is_blank(std::uint16_t value) {
  unsigned char c = static_cast<unsigned char>(value & 0xFF);
  return c == kBlank || c == 0;
}

}  // namespace

VirtualScreen::VirtualScreen() : cells_(kRows * kCols, cell(kBlank, kDefaultAttr)) {}

// Blanks take the current attribute, so a background colour set before the clear fills the screen;
// homing here is why ESC[2J and form feed both home the cursor.
void VirtualScreen::clear() {
  std::fill(cells_.begin(), cells_.end(), cell(kBlank, attr_));
  row_ = 1;
  col_ = 1;
}

// Rows and columns are 1-based.
unsigned char VirtualScreen::char_at(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return kBlank;
  return static_cast<unsigned char>(cells_[(row - 1) * kCols + (col - 1)] & 0xFF);
}

std::uint8_t VirtualScreen::attr_at(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return kDefaultAttr;
  return static_cast<std::uint8_t>(cells_[(row - 1) * kCols + (col - 1)] >> 8);
}

// A vector of the wrong size is ignored; the cursor and attribute are left as they were.
void VirtualScreen::set_cells(const std::vector<std::uint16_t>& cells) {
  if (cells.size() != cells_.size()) return;
  cells_ = cells;
}

// Clamped, never rejected: ESC[99;99H lands on the bottom-right cell.
void VirtualScreen::move_to(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

// Printable ASCII between sequences is drawn at once. Everything else goes through the
// Text/Escape/Csi states, one byte at a time, so a sequence may be split across calls.
void VirtualScreen::feed(std::string_view bytes) {
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && between_sequences()) {
      draw(c);
      continue;
    }
    switch (state_) {
      case State::Text:
        // While a multi-byte character is pending, even an ASCII byte goes to put_utf8 so the
        // broken character can be shown.
        if (utf8_input_ && (c >= 0x80 || !utf8_pending_.empty())) {
          put_utf8(c);
        } else {
          put(c);
        }
        break;
      case State::Escape:
        if (c == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (c == 27) {
          params_.clear();  // a second ESC starts over
        } else if (c < 0x20) {
          state_ = State::Text;
          put(c);
        } else if (c < 0x30) {
          // Intermediate bytes are kept so that, for instance, ESC ( 7 is not taken as ESC 7 (save
          // cursor).
          if (params_.size() < kMaxParamBytes) params_ += static_cast<char>(c);
        } else {
          if (c == '7' && params_.empty()) {
            saved_row_ = row_;
            saved_col_ = col_;
          } else if (c == '8' && params_.empty()) {
            move_to(saved_row_, saved_col_);
          }
          state_ = State::Text;
        }
        break;
      case State::Csi:
        // The state is reset before handling, so a sequence that handle_csi ignores still ends
        // cleanly.
        if (c >= 0x40 && c <= 0x7E) {
          state_ = State::Text;
          handle_csi(static_cast<char>(c), params_);
        } else if (c >= 0x20 && c <= 0x3F) {
          if (params_.size() < kMaxParamBytes) {
            params_ += static_cast<char>(c);
          } else {
            params_.back() = kJunkMarker;
          }
        } else {
          // A broken sequence: drop it and take the byte as it comes.
          state_ = State::Text;
          put(c);
        }
        break;
    }
  }
}

// Returns 0 inside a sequence, so bytes there are never drawn as text.
std::size_t VirtualScreen::printable_run(std::string_view bytes) const {
  if (!between_sequences()) return 0;
  std::size_t n = 0;
  while (n < bytes.size() && static_cast<unsigned char>(bytes[n]) >= 0x20 &&
         static_cast<unsigned char>(bytes[n]) < 0x7F) {
    ++n;
  }
  return n;
}

// Returns the number of bytes drawn, which may be fewer than the run.
std::size_t VirtualScreen::draw_printable(std::string_view run) {
  std::size_t drawn = 0;
  // A row's worth at a time: what fits before the right margin (on the last
  // row, before its last cell), then the wrap that drawing the margin makes.
  while (drawn < run.size() && !(row_ == kRows && col_ == kCols)) {
    // Example: on row 3, column 75 with 10 bytes, room is 6; columns 75-80 are drawn, the wrap
    // moves to row 4, and 4 more follow. On the last row, column 75, only 5 are drawn and 5 is
    // returned, so the last cell and its scroll are left to the caller.
    const int room = kCols - col_ + (row_ == kRows ? 0 : 1);
    const std::size_t count = std::min(run.size() - drawn, static_cast<std::size_t>(room));
    std::uint16_t* at = &cells_[static_cast<std::size_t>((row_ - 1) * kCols + (col_ - 1))];
    for (std::size_t i = 0; i < count; ++i) at[i] = cell(static_cast<unsigned char>(run[drawn + i]), attr_);
    drawn += count;
    col_ += static_cast<int>(count);
    if (col_ > kCols) {
      col_ = 1;
      line_feed();
    }
  }
  return drawn;
}

// NUL and bell leave no trace; control bytes with no case here are drawn as glyphs.
void VirtualScreen::put(unsigned char c) {
  switch (c) {
    case 0:
    case 7:
      return;
    case 27:
      state_ = State::Escape;
      params_.clear();  // holds the intermediate bytes of ESC ( B and the like
      return;
    case '\r':
      col_ = 1;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      if (col_ > 1) --col_;
      return;
    case '\t':
      // Next tab stop at 9, 17, ... capped at the last column without wrapping: column 77 gives
      // 81, which becomes 80.
      col_ = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1);
      return;
    case '\f':
      clear();
      return;
    default:
      break;
  }
  draw(c);
}

// Writing the last column wraps at once, so a write to the bottom-right cell scrolls the screen.
void VirtualScreen::draw(unsigned char c) {
  cells_[(row_ - 1) * kCols + (col_ - 1)] = cell(c, attr_);
  if (col_ < kCols) {
    ++col_;
  } else {
    col_ = 1;
    line_feed();
  }
}

// A stray continuation byte or a byte 0xF8 and above draws '?'. An interrupted character draws one
// '?' and the new byte is taken afresh.
void VirtualScreen::put_utf8(unsigned char byte) {
  constexpr unsigned char kUnknown = '?';
  const bool continuation = (byte & 0xC0) == 0x80;
  if (!utf8_pending_.empty() && !continuation) {
    // The character broke off: show that, then take this byte afresh.
    utf8_pending_.clear();
    draw(kUnknown);
    if (byte < 0x80) {
      put(byte);
      return;
    }
  }
  if (utf8_pending_.empty() && (continuation || byte >= 0xF8)) {
    draw(kUnknown);
    return;
  }
  utf8_pending_ += static_cast<char>(byte);
  const unsigned char lead = static_cast<unsigned char>(utf8_pending_[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (utf8_pending_.size() < length) return;
  // The lead keeps 7 - length low bits: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9; a negative cp437
  // answer draws '?'.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(utf8_pending_[i]) & 0x3F);
  }
  utf8_pending_.clear();
  const int shown = cp437_from_unicode(code);
  draw(shown < 0 ? kUnknown : static_cast<unsigned char>(shown));
}

// At the bottom the rows shift up one and the new bottom row is blanked in the current attribute;
// the cursor stays on the last row.
void VirtualScreen::line_feed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), cell(kBlank, attr_));
}

void VirtualScreen::handle_csi(char final, const std::string& params) {
  // Any byte but a digit or ';' (a '?' private marker, the junk marker) drops the whole sequence.
  if (!params_well_formed(params)) return;
  const Params values = parse_params(params);
  switch (final) {
    case 'H':
    case 'f':
      move_to(param_or(values, 0, 1), param_or(values, 1, 1));
      break;
    case 'A':
      move_to(row_ - param_or(values, 0, 1), col_);
      break;
    case 'B':
      move_to(row_ + param_or(values, 0, 1), col_);
      break;
    case 'C':
      move_to(row_, col_ + param_or(values, 0, 1));
      break;
    case 'D':
      move_to(row_, col_ - param_or(values, 0, 1));
      break;
    case 's':
      saved_row_ = row_;
      saved_col_ = col_;
      break;
    case 'u':
      move_to(saved_row_, saved_col_);
      break;
    case 'J':
      // The raw value is used, not param_or, because 0 is a real mode here; no parameters also
      // means 0.
      erase_display(values.empty() ? 0 : values.values[0]);
      break;
    case 'K':
      erase_line(values.empty() ? 0 : values.values[0]);
      break;
    case 'm':
      // With count 0, apply_sgr acts as a reset, so ESC[m equals ESC[0m.
      apply_sgr(values.values.data(), values.count);
      break;
    default:
      break;
  }
}

// Mode 0 runs from the cursor cell to the end; mode 1 runs from the start through the cursor cell.
void VirtualScreen::erase_display(int mode) {
  const int cursor = (row_ - 1) * kCols + (col_ - 1);
  const std::uint16_t blank = cell(kBlank, attr_);
  switch (mode) {
    case 0:
      std::fill(cells_.begin() + cursor, cells_.end(), blank);
      break;
    case 1:
      std::fill(cells_.begin(), cells_.begin() + cursor + 1, blank);
      break;
    case 2:
      clear();
      break;
    default:
      break;
  }
}

void VirtualScreen::erase_line(int mode) {
  auto line = cells_.begin() + (row_ - 1) * kCols;
  const std::uint16_t blank = cell(kBlank, attr_);
  switch (mode) {
    case 0:
      std::fill(line + (col_ - 1), line + kCols, blank);
      break;
    case 1:
      // line + col_ includes the cursor's own cell.
      std::fill(line, line + col_, blank);
      break;
    case 2:
      std::fill(line, line + kCols, blank);
      break;
    default:
      break;
  }
}

void VirtualScreen::apply_sgr(const int* values, std::size_t count) {
  static constexpr int kReset = 0;
  if (count == 0) {
    values = &kReset;
    count = 1;
  }
  for (const int value : std::span(values, count)) {
    if (value == 0) {
      attr_ = kDefaultAttr;
    } else if (value == 1) {
      attr_ |= 0x08;
    } else if (value == 5) {
      attr_ |= 0x80;
    } else if (value == 22) {
      attr_ &= static_cast<std::uint8_t>(~0x08);
    } else if (value == 25) {
      attr_ &= static_cast<std::uint8_t>(~0x80);
    } else if (value >= 30 && value <= 37) {
      // Only the foreground bits change, so bright survives: attribute 0x0F with ESC[31m becomes
      // 0x0C.
      attr_ = static_cast<std::uint8_t>((attr_ & ~0x07) | kAnsiToPc[value - 30]);
    } else if (value == 39) {
      attr_ = static_cast<std::uint8_t>((attr_ & ~0x07) | kDefaultAttr);
    } else if (value >= 40 && value <= 47) {
      attr_ = static_cast<std::uint8_t>((attr_ & ~0x70) | (kAnsiToPc[value - 40] << 4));
    } else if (value == 49) {
      attr_ = static_cast<std::uint8_t>(attr_ & ~0x70);
    }
  }
}

// Trailing blanks and NULs are trimmed; inner NULs become spaces; bytes stay CP437.
std::string VirtualScreen::row_text(int row) const {
  if (row < 1 || row > kRows) return {};
  auto begin = cells_.begin() + (row - 1) * kCols;
  auto end = begin + kCols;
  while (end != begin && is_blank(*(end - 1))) --end;
  std::string text;
  for (auto it = begin; it != end; ++it) {
    unsigned char c = static_cast<unsigned char>(*it & 0xFF);
    text += static_cast<char>(c == 0 ? kBlank : c);
  }
  return text;
}

std::string VirtualScreen::row_utf8(int row) const {
  std::string text;
  for (char c : row_text(row)) text += cp437_to_utf8(static_cast<unsigned char>(c), true);
  return text;
}

// Rows joined by '\n' with no final newline; a row's trailing blanks are gone, so a search ending
// in spaces at a row's end fails.
std::string VirtualScreen::text_utf8() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) text += '\n';
    text += row_utf8(row);
  }
  return text;
}

// Only a search text holding '\n' can match across rows.
bool VirtualScreen::contains(std::string_view utf8) const {
  return text_utf8().find(utf8) != std::string::npos;
}

}  // namespace kes
