// Readable sources (item lists, screen art) are written in UTF-8; the files
// the program shows hold code page 437 bytes. This turns the one into the
// other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kes {

// Every UTF-8 character must have a CP437 byte (the glyphs of the control
// bytes included); nullopt names the first byte offset that has none.
struct Cp437Result {
  std::optional<std::string> bytes;
  std::size_t bad_offset = 0;
};
Cp437Result utf8_to_cp437(std::string_view utf8);

}  // namespace kes
