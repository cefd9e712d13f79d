// A text field held the way the record files hold it: a fixed buffer whose
// bytes after the text survive a load and a save unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kes {

// Room for N characters plus the terminating NUL.
template <std::size_t N>
struct FixedText {
  std::array<char, N + 1> bytes{};

  std::size_t length() const { return strnlen(bytes.data(), N); }
  std::string_view view() const { return {bytes.data(), length()}; }
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return bytes.data(); }
  bool empty() const { return bytes[0] == '\0'; }

  // Copies at most N characters and terminates them; the bytes after the
  // terminator are left as they were.
  void set(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::memcpy(bytes.data(), text.data(), n);
    bytes[n] = '\0';
    bytes[N] = '\0';
  }
  void clear() { bytes[0] = '\0'; }
};

}  // namespace kes
