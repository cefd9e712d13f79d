/*
 * Turns colour descriptions into attribute bytes. Each blank-separated word is matched, case
 * ignored, against a small table of colour names: the first match becomes the foreground, a later
 * match the background, and two modifier words set the bright and flashing bits. Results for
 * descriptions of up to 23 characters are kept per thread in a 64-slot direct-mapped table, keyed
 * by a hash of the text, so a repeated description is not parsed again. split_colour_codes gathers
 * the pieces from the header's for_each_colour_piece into a vector.
 */
#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/text_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <cctype>
#include <optional>
#include <string>

namespace kes {
namespace {

struct ColourWord {
  std::string_view word;
  int colour;  // PC colour number
};

// Two names can share a number: yellow and brown both give 6, and white and grey both give 7.
constexpr std::array<ColourWord, 10> kColourWords = {{
    {"black", 0},
    {"blue", 1},
    {"green", 2},
    {"cyan", 3},
    {"red", 4},
    {"magenta", 5},
    {"yellow", 6},
    {"brown", 6},
    {"white", 7},
    {"grey", 7},
}};

// These bits follow the Attr layout: bright is bit 3 and flashing is bit 7.
constexpr Attr kBrightBit = 0x08;
constexpr Attr kFlashingBit = 0x80;

std::optional<int> colour_of(std::string_view word) {
  for (const ColourWord& entry : kColourWords) {
    if (equal_ignoring_case(entry.word, word)) return entry.colour;
  }
  return std::nullopt;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

namespace {

// Example: "bright red on blue" gives foreground 4 and background 1, and "on" is ignored, so the
// result is 0x08 | 0x10 | 4 = 0x1C. "on blue" alone makes blue the foreground, because it is the
// first colour word.
Attr parse_colour_description(std::string_view description) {
  std::optional<int> foreground;
  std::optional<int> background;
  Attr modifiers = 0;
  std::size_t pos = 0;
  while (pos < description.size()) {
    while (pos < description.size() && is_blank(description[pos])) ++pos;
    std::size_t end = pos;
    while (end < description.size() && !is_blank(description[end])) ++end;
    // Only trailing blanks get here; they leave an empty word, which ends the scan.
    if (end == pos) break;
    const std::string_view word = description.substr(pos, end - pos);
    pos = end;
    if (auto colour = colour_of(word)) {
      if (!foreground) {
        foreground = colour;
      } else {
        background = colour;
      }
      continue;
    }
    if (equal_ignoring_case(word, "bright")) modifiers |= kBrightBit;
    if (equal_ignoring_case(word, "flashing")) modifiers |= kFlashingBit;
  }
  const int fg = foreground.value_or(7);
  const int bg = background.value_or(0);
  return static_cast<Attr>(modifiers | (bg << 4) | fg);
}

// Screens name the same few colours over and over: the attribute of each
// short description is remembered, per thread, in a small direct-mapped table.
struct RememberedColour {
  std::array<char, 23> text{};
  // A cached length is never above 23, so 0xFF marks a slot that is still empty.
  std::uint8_t length = 0xFF;  // no entry
  Attr attr = kPlainAttr;
};
constexpr std::size_t kRememberedColours = 64;

std::size_t colour_slot(std::string_view description) {
  std::uint32_t hash = 2166136261u;
  for (char c : description) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % kRememberedColours;
}

}  // namespace

Attr colour_description_attr(std::string_view description) {
  thread_local std::array<RememberedColour, kRememberedColours> remembered;
  // Longer text would not fit the slot's buffer, so it is parsed each time and never cached.
  if (description.size() > std::tuple_size_v<decltype(RememberedColour::text)>) {
    return parse_colour_description(description);
  }
  RememberedColour& entry = remembered[colour_slot(description)];
  // Different descriptions can hash to the same slot, so both length and text are compared. On a
  // mismatch the newer description overwrites the slot.
  if (entry.length == description.size() &&
      std::string_view(entry.text.data(), entry.length) == description) {
    return entry.attr;
  }
  entry.attr = parse_colour_description(description);
  std::copy(description.begin(), description.end(), entry.text.begin());
  entry.length = static_cast<std::uint8_t>(description.size());
  return entry.attr;
}

std::vector<ColourPiece> split_colour_codes(std::string_view text, char delimiter) {
  std::vector<ColourPiece> pieces;
  // Each piece's text views into `text`, so the vector is usable only while the caller's text
  // lives.
  for_each_colour_piece(text, delimiter, [&pieces](const ColourPiece& piece) { pieces.push_back(piece); });
  return pieces;
}

}  // namespace kes
