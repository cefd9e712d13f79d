// Letter case the way the program compares names and keywords: only the
// ASCII letters have a case; code page 437 bytes above 127 are left alone.
#pragma once

#include <string>
#include <string_view>

namespace kes {

constexpr char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// A key as the kit returns it (a byte, or a special key above 255) with a
// lower-case letter made upper case.
constexpr int upper_case_key(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// Whether `part` occurs anywhere in `text`, letter case ignored; an empty
// part occurs everywhere.
constexpr bool contains_ignoring_case(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (equal_ignoring_case(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

inline std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

inline std::string to_upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

}  // namespace kes
