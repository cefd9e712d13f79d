#include "shell/cp437_text.h"

#include <map>

#include "shell/doorkit/virtual_screen.h"

namespace kes {

namespace {

// UTF-8 text of each CP437 byte, the other way round. ASCII maps to itself;
// bytes 1-31 and 127 are reached through their glyphs (a heart, an arrow...).
const std::map<std::string, unsigned char>& glyph_bytes() {
  static const std::map<std::string, unsigned char> table = [] {
    std::map<std::string, unsigned char> map;
    for (int c = 255; c >= 1; --c) {
      map[cp437_to_utf8(static_cast<unsigned char>(c), true)] = static_cast<unsigned char>(c);
    }
    return map;
  }();
  return table;
}

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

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
    const std::size_t length = utf8_length(lead);
    if (length == 0 || at + length > utf8.size()) return {std::nullopt, at};
    const auto found = glyph_bytes().find(std::string(utf8.substr(at, length)));
    if (found == glyph_bytes().end()) return {std::nullopt, at};
    out.push_back(static_cast<char>(found->second));
    at += length;
  }
  return {std::move(out), 0};
}

}  // namespace kes
