// An 80 x 25 terminal screen fed with the bytes a door sends (CP437 text and
// ANSI control sequences). The kit keeps one as its shadow copy of what the
// caller sees; the test driver keeps one to read the pseudo-terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

class VirtualScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  VirtualScreen();
  void feed(std::string_view bytes);
  void clear();
  // Reads the bytes as UTF-8, as a sysop's local console does: a character
  // of code page 437 (its PC glyph for the control bytes) lands as that
  // byte, any other character as '?'.
  void set_utf8_input(bool on) { utf8_input_ = on; }

  // 1-based positions.
  unsigned char char_at(int row, int col) const;
  std::uint8_t attr_at(int row, int col) const;
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  std::uint8_t attr() const { return attr_; }

  // A row as CP437 bytes with trailing blanks removed.
  std::string row_text(int row) const;
  // A row translated to UTF-8, trailing blanks removed.
  std::string row_utf8(int row) const;
  // All rows joined with '\n' (UTF-8).
  std::string text_utf8() const;
  bool contains(std::string_view utf8) const;

  // Raw access for save and restore: (attr << 8) | char, row by row.
  std::vector<std::uint16_t> cells() const { return cells_; }
  void set_cells(const std::vector<std::uint16_t>& cells);
  void move_to(int row, int col);
  void set_attr(std::uint8_t attr) { attr_ = attr; }

  // Not in the middle of an escape sequence or a UTF-8 character.
  bool between_sequences() const { return state_ == State::Text && utf8_pending_.empty(); }
  // How many leading bytes of `bytes` would simply be drawn at the cursor:
  // printable ASCII while between sequences.
  std::size_t printable_run(std::string_view bytes) const;
  // Draws such a run as a caller's terminal does when the last cell of the
  // screen must not be written (it would scroll): drawing stops there. Returns
  // how many bytes were drawn.
  std::size_t draw_printable(std::string_view run);

 private:
  void put(unsigned char c);
  void draw(unsigned char c);
  void put_utf8(unsigned char byte);
  void line_feed();
  void handle_csi(char final, const std::string& params);
  void erase_display(int mode);
  void erase_line(int mode);
  void apply_sgr(const int* values, std::size_t count);

  std::vector<std::uint16_t> cells_;
  int row_ = 1, col_ = 1;
  int saved_row_ = 1, saved_col_ = 1;
  std::uint8_t attr_ = 7;
  enum class State { Text, Escape, Csi } state_ = State::Text;
  std::string params_;
  bool utf8_input_ = false;
  std::string utf8_pending_;
};

// CP437 byte to UTF-8 text (control bytes below 32 map to their glyphs only
// where `glyphs` is set).
std::string cp437_to_utf8(unsigned char c, bool glyphs = false);
std::string cp437_to_utf8(std::string_view bytes);
// The code page 437 byte that shows `code` (a PC glyph for the control
// bytes 1-31 and 127), or -1 when there is none.
int cp437_from_unicode(char32_t code);
// Bytes in the UTF-8 character that `lead` starts; 0 when it starts none.
std::size_t utf8_sequence_length(unsigned char lead);
// The code point of one whole UTF-8 character; nothing for a malformed or
// overlong one.
std::optional<char32_t> decode_utf8_character(std::string_view bytes);

}  // namespace kes
