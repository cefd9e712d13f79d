/*
 * Converts between a PlayerRecord and the bytes of one layout table. decode_record and
 * encode_record walk the table in order. Each field's kind decides how the bytes at its offset map
 * onto the member that locate or locate_const returns. Text has a leading length byte and numbers
 * are little-endian. The item slots and the check byte work on the whole record rather than one
 * member.
 */
#include "store/record_layout.h"

#include <algorithm>
#include <cstring>

namespace kes {

namespace {

void decode_text(const RecordField& f, const Byte* at, char* text) {
  // The first byte is the length, so a name field of width 21 holds at most 20 characters.
  const std::size_t capacity = f.width - 1;
  // A length byte beyond the field is clamped: the field never holds more.
  const std::size_t length = std::min<std::size_t>(at[0], capacity);
  // All capacity bytes are copied; any after the length stay in the buffer but lie beyond the
  // terminator. A length byte of 7 puts the NUL at index 7.
  std::memcpy(text, at + 1, capacity);
  text[length] = '\0';
  text[capacity] = '\0';
}

void encode_text(const RecordField& f, const char* text, Byte* at) {
  const std::size_t capacity = f.width - 1;
  // The length byte counts characters up to the first NUL, at most capacity. All capacity bytes
  // are still written, whatever follows that NUL.
  at[0] = static_cast<Byte>(strnlen(text, capacity));
  std::memcpy(at + 1, text, capacity);
}

void decode_item_slots(const Byte* at, PlayerRecord& r) {
  for (int slot = 0; slot < kInventorySlots; ++slot) {
    // Each slot takes 4 bytes, the number and then the count, so slot 3 reads offsets 12 and 14.
    r.item_number[slot] = read_i16le(at + 4 * slot);
    r.item_count[slot] = read_i16le(at + 4 * slot + 2);
  }
}

void encode_item_slots(const PlayerRecord& r, Byte* at) {
  for (int slot = 0; slot < kInventorySlots; ++slot) {
    write_i16le(at + 4 * slot, r.item_number[slot]);
    write_i16le(at + 4 * slot + 2, r.item_count[slot]);
  }
}

void decode_field(const RecordField& f, const Byte* at, PlayerRecord& r) {
  // Only check-byte fields have no locate function, and that case never touches target.
  void* target = f.locate ? f.locate(r) : nullptr;
  switch (f.kind) {
    case FieldKind::Text:
      decode_text(f, at, static_cast<char*>(target));
      break;
    case FieldKind::I8:
      *static_cast<std::int8_t*>(target) = read_i8(at);
      break;
    case FieldKind::I16:
      *static_cast<std::int16_t*>(target) = read_i16le(at);
      break;
    case FieldKind::I32:
      *static_cast<std::int32_t*>(target) = read_i32le(at);
      break;
    case FieldKind::I8Array:
      for (std::size_t i = 0; i < f.width; ++i) static_cast<std::int8_t*>(target)[i] = read_i8(at + i);
      break;
    case FieldKind::Line: {
      char* line = static_cast<char*>(target);
      // The description 6 field of the inventory layout has width 78, so bytes 78 and 79 of the
      // line are cleared.
      std::memcpy(line, at, f.width);
      std::memset(line + f.width, 0, kLineBytes - f.width);
      break;
    }
    case FieldKind::ItemSlots:
      decode_item_slots(at, r);
      break;
    case FieldKind::CheckByte:
      break;  // compared by the loader, not kept
  }
}

void encode_field(const RecordField& f, const PlayerRecord& r, Byte* at) {
  const void* source = f.locate_const ? f.locate_const(r) : nullptr;
  switch (f.kind) {
    case FieldKind::Text:
      encode_text(f, static_cast<const char*>(source), at);
      break;
    case FieldKind::I8:
      write_i8(at, *static_cast<const std::int8_t*>(source));
      break;
    case FieldKind::I16:
      write_i16le(at, *static_cast<const std::int16_t*>(source));
      break;
    case FieldKind::I32:
      write_i32le(at, *static_cast<const std::int32_t*>(source));
      break;
    case FieldKind::I8Array:
      for (std::size_t i = 0; i < f.width; ++i)
        write_i8(at + i, static_cast<const std::int8_t*>(source)[i]);
      break;
    case FieldKind::Line:
      // Only the first width bytes are stored. With kill_line at width 77, its last three bytes
      // are not written.
      std::memcpy(at, source, f.width);
      break;
    case FieldKind::ItemSlots:
      encode_item_slots(r, at);
      break;
    case FieldKind::CheckByte:
      // The byte is recomputed from real_name on every save, so the loader can compare it with the
      // loaded warrior.
      at[0] = check_byte_of(r);
      break;
  }
}

}  // namespace

void decode_record(std::span<const RecordField> layout, std::span<const Byte> bytes,
                   PlayerRecord& record) {
  for (const RecordField& f : layout) {
    // Fields fill the record in offset order, so every later field also lies beyond a too-short
    // buffer, and the walk stops.
    if (f.offset + f.width > bytes.size()) return;
    decode_field(f, bytes.data() + f.offset, record);
  }
}

void encode_record(std::span<const RecordField> layout, const PlayerRecord& record,
                   std::span<Byte> bytes) {
  for (const RecordField& f : layout) {
    if (f.offset + f.width > bytes.size()) return;
    encode_field(f, record, bytes.data() + f.offset);
  }
}

std::uint8_t check_byte_of(const PlayerRecord& record) {
  // This is the raw first byte of real_name. Two warriors whose real names start with the same
  // byte have the same check byte.
  return static_cast<std::uint8_t>(record.real_name.bytes[0]);
}

}  // namespace kes
