// Code page 437 to Unicode, for a sysop on a UTF-8 console and for reading
// the screen in tests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/doorkit/virtual_screen.h"

namespace kes {
namespace {

// The glyphs the PC shows for the control bytes 0-31.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Shown for byte 127 only when glyphs are asked for.
constexpr char16_t kHouseGlyph = 0x2302;  // byte 127

constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// char16_t stays at or below 0xFFFF, so at most three bytes are needed. Example: 0x2302 gives
// 0xE2, 0x8C, 0x82.
void append_utf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The high half is always mapped. Control bytes and 127 become glyphs only with `glyphs`;
// otherwise they pass through as themselves.
char16_t cp437_code_point(unsigned char c, bool glyphs) {
  if (c >= 0x80) return kHighHalf[c - 0x80];
  if (glyphs && c < 0x20) return kControlGlyphs[c];
  if (glyphs && c == 0x7F) return kHouseGlyph;
  return c;
}

}  // namespace

// Works as the reverse lookup, with linear searches. Printable ASCII maps to itself, and -1 means
// no byte shows the code. Control codes such as '\n', and 127 itself, give -1. The high half is
// searched before the control glyphs.
int cp437_from_unicode(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  if (code == kHouseGlyph) return 0x7F;
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == code) return static_cast<int>(0x80 + i);
  }
  // Starts at 1 because entry 0 is the space, which the printable-ASCII check already returned.
  for (std::size_t i = 1; i < kControlGlyphs.size(); ++i) {
    if (kControlGlyphs[i] == code) return static_cast<int>(i);
  }
  return -1;
}

// Leads 0x80-0xC1 and anything above 0xF4 give 0, and the decoder then rejects them.
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Needs exactly one whole character: a view that is shorter or longer than the lead byte announces
// fails.
std::optional<char32_t> decode_utf8_character(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = utf8_sequence_length(lead);
  if (length == 0 || bytes.size() != length) return std::nullopt;
  if (length == 1) return lead;
  // Keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  // Rejects overlong forms; for example E0 80 80 decodes to 0, which is below 0x800. The upper
  // bound rejects code points beyond Unicode.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF) return std::nullopt;
  return code;
}

std::string cp437_to_utf8(unsigned char c, bool glyphs) {
  std::string out;
  append_utf8(out, cp437_code_point(c, glyphs));
  return out;
}

// Control bytes stay as themselves here. Each input byte gives at least one output byte, which is
// why the size is reserved.
std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, cp437_code_point(static_cast<unsigned char>(c), false));
  return out;
}

}  // namespace kes
