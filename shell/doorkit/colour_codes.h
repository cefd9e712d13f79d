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
// line end, is ordinary text.
std::vector<ColourPiece> split_colour_codes(std::string_view text, char delimiter);

}  // namespace kes
