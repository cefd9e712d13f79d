// Text that another caller typed or another realm sent is shown to this
// caller only after every control byte is made harmless, so that nobody can
// send terminal escape sequences through a name, a letter or a description.
// Colour descriptions between backquotes are plain printable text and keep
// working.
#pragma once

#include <string>
#include <string_view>

namespace kes {

inline bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Every control byte (ESC above all) becomes a blank.
inline std::string harmless_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_control_byte(static_cast<unsigned char>(c))) c = ' ';
  }
  return out;
}

}  // namespace kes
