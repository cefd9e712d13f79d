// Little-endian numbers in byte buffers, by width and signedness. Every
// binary file of the program stores its numbers this way; records are read
// into a byte buffer and taken apart with these, never copied onto a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kes {

using Byte = std::uint8_t;

constexpr std::uint8_t read_u8(const Byte* at) { return at[0]; }
constexpr std::int8_t read_i8(const Byte* at) { return static_cast<std::int8_t>(at[0]); }

constexpr std::uint16_t read_u16le(const Byte* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
constexpr std::int16_t read_i16le(const Byte* at) {
  return static_cast<std::int16_t>(read_u16le(at));
}

constexpr std::uint32_t read_u32le(const Byte* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
constexpr std::int32_t read_i32le(const Byte* at) {
  return static_cast<std::int32_t>(read_u32le(at));
}

constexpr void write_u8(Byte* at, std::uint8_t value) { at[0] = value; }
constexpr void write_i8(Byte* at, std::int8_t value) { at[0] = static_cast<Byte>(value); }

constexpr void write_u16le(Byte* at, std::uint16_t value) {
  at[0] = static_cast<Byte>(value & 0xFF);
  at[1] = static_cast<Byte>(value >> 8);
}
constexpr void write_i16le(Byte* at, std::int16_t value) {
  write_u16le(at, static_cast<std::uint16_t>(value));
}

constexpr void write_u32le(Byte* at, std::uint32_t value) {
  at[0] = static_cast<Byte>(value & 0xFF);
  at[1] = static_cast<Byte>((value >> 8) & 0xFF);
  at[2] = static_cast<Byte>((value >> 16) & 0xFF);
  at[3] = static_cast<Byte>(value >> 24);
}
constexpr void write_i32le(Byte* at, std::int32_t value) {
  write_u32le(at, static_cast<std::uint32_t>(value));
}

// Bounds-checked forms for buffers of outside origin: false when the value
// would reach past the end of `bytes`.
inline bool read_i16le_at(std::span<const Byte> bytes, std::size_t offset, std::int16_t& value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  value = read_i16le(bytes.data() + offset);
  return true;
}

}  // namespace kes
