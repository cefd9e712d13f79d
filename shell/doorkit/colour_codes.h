// Colour descriptions: the words between two colour delimiters in printed
// text ("`bright red on blue`") and the attribute byte they stand for.
#pragma once

#include <string_view>
#include <vector>

#include "shell/doorkit/door_kit.h"

namespace kes {

inline constexpr char kDefaultColourDelimiter = '`';
inline constexpr Attr kPlainAttr = 7;  // grey on black

// Words, case ignored: the first colour word is the foreground, a later one
// the background; BRIGHT and FLASHING set their bits anywhere; any other word
// ("dark", "on") is ignored. No colour word leaves grey on black.
Attr colour_description_attr(std::string_view description);

// Printed text cut at its colour descriptions, in order.
struct ColourPiece {
  bool is_colour = false;
  Attr attr = kPlainAttr;  // when is_colour
  std::string_view text;   // when !is_colour
};

// A delimiter without a closing one, or whose description would run over a
// line end, is ordinary text. Hands each piece to `on_piece` in order.
template <class OnPiece>
void for_each_colour_piece(std::string_view text, char delimiter, OnPiece&& on_piece) {
  std::size_t plain_start = 0;
  std::size_t pos = 0;
  auto plain_until = [&](std::size_t end) {
    if (end > plain_start) on_piece(ColourPiece{false, kPlainAttr, text.substr(plain_start, end - plain_start)});
  };
  while (pos < text.size()) {
    const std::size_t open = text.find(delimiter, pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(delimiter, open + 1);
    if (close == std::string_view::npos) break;  // the rest is text
    const std::string_view description = text.substr(open + 1, close - open - 1);
    if (description.find_first_of("\r\n") != std::string_view::npos) {
      pos = open + 1;  // a lone delimiter before a line end is text
      continue;
    }
    plain_until(open);
    on_piece(ColourPiece{true, colour_description_attr(description), {}});
    pos = close + 1;
    plain_start = pos;
  }
  plain_until(text.size());
}

std::vector<ColourPiece> split_colour_codes(std::string_view text, char delimiter);

}  // namespace kes
