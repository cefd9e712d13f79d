#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/text_case.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace kes {
namespace {

struct ColourWord {
  std::string_view word;
  int colour;  // PC colour number
};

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

Attr colour_description_attr(std::string_view description) {
  std::optional<int> foreground;
  std::optional<int> background;
  Attr modifiers = 0;
  std::size_t pos = 0;
  while (pos < description.size()) {
    while (pos < description.size() && is_blank(description[pos])) ++pos;
    std::size_t end = pos;
    while (end < description.size() && !is_blank(description[end])) ++end;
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

std::vector<ColourPiece> split_colour_codes(std::string_view text, char delimiter) {
  std::vector<ColourPiece> pieces;
  std::size_t plain_start = 0;
  std::size_t pos = 0;
  auto flush_plain = [&](std::size_t end) {
    if (end > plain_start) pieces.push_back({false, kPlainAttr, text.substr(plain_start, end - plain_start)});
  };
  while (pos < text.size()) {
    if (text[pos] != delimiter) {
      ++pos;
      continue;
    }
    const std::size_t close = text.find(delimiter, pos + 1);
    if (close == std::string_view::npos) break;  // the rest is text
    const std::string_view description = text.substr(pos + 1, close - pos - 1);
    if (description.find_first_of("\r\n") != std::string_view::npos) {
      ++pos;  // a lone delimiter before a line end is text
      continue;
    }
    flush_plain(pos);
    pieces.push_back({true, colour_description_attr(description), {}});
    pos = close + 1;
    plain_start = pos;
  }
  flush_plain(text.size());
  return pieces;
}

}  // namespace kes
