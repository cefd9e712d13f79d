#include "shell/cp437_text.h"

#include "shell/doorkit/virtual_screen.h"

namespace kes {

Cp437Result utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {  // plain ASCII, control bytes included, stays as it is
      out.push_back(static_cast<char>(lead));
      ++at;
      continue;
    }
    // Bytes 1-31 and 127 are reached through their glyphs (a heart, an arrow...).
    const std::size_t length = utf8_sequence_length(lead);
    const std::optional<char32_t> code = decode_utf8_character(utf8.substr(at, length));
    const int byte = code ? cp437_from_unicode(*code) : -1;
    if (byte < 1) return {std::nullopt, at};
    out.push_back(static_cast<char>(byte));
    at += length;
  }
  return {std::move(out), 0};
}

}  // namespace kes
