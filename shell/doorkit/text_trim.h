// Trimming the blanks, tabs and carriage returns around a line of text.
#pragma once

#include <string_view>

namespace kes {

inline constexpr std::string_view kLineBlanks = " \t\r";

constexpr std::string_view trim_line(std::string_view text) {
  const auto first = text.find_first_not_of(kLineBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kLineBlanks);
  return text.substr(first, last - first + 1);
}

constexpr std::string_view trim_line_end(std::string_view text) {
  const auto last = text.find_last_not_of(kLineBlanks);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace kes
