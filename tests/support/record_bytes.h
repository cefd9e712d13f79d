// Little-endian numbers as the league's binary records hold them, for tests
// that compare a file byte by byte.
#pragma once

#include <cstdint>
#include <string>

namespace kes::test {

inline std::string le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string le32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return le16(static_cast<int>(bits & 0xFFFF)) + le16(static_cast<int>(bits >> 16));
}

}  // namespace kes::test
