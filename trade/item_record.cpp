/*
 * Maps ItemRecord to and from the fixed 701-byte record on disk, and whole item files to and from
 * record vectors. One constexpr table, kItemFields, lists every field in file order with its
 * width. encode_item, decode_item, item_field_offset and the readable list all walk this table, so
 * a field's offset is the sum of the widths before it. A static_assert ties the table's total
 * width to kItemRecordSize. A file is a 16-bit little-endian count followed by the records back to
 * back.
 */
#include "trade/item_record.h"

#include <algorithm>
#include <cstring>

#include "store/bytes.h"

namespace kes {

namespace {

using K = ItemField::Kind;

// The width of a text field includes its terminating zero, so callers pass room + 1.
constexpr ItemField text_field(const char* key, int width, std::string ItemRecord::*member) {
  return {key, K::Text, width, member, -1, nullptr, nullptr};
}
constexpr ItemField line_field(const char* key, int line) {
  // Each text line takes kItemLineRoom + 1 = 80 bytes. The line index picks an element of
  // ItemRecord::lines in place of a member pointer.
  return {key, K::Text, kItemLineRoom + 1, nullptr, line, nullptr, nullptr};
}
constexpr ItemField i16_field(const char* key, std::int16_t ItemRecord::*member) {
  return {key, K::Int16, 2, nullptr, -1, member, nullptr};
}
constexpr ItemField i32_field(const char* key, std::int32_t ItemRecord::*member) {
  return {key, K::Int32, 4, nullptr, -1, nullptr, member};
}

// Entries are in file order. The widths are name 31, eight lines of 80, thirteen 2-byte fields and
// the 4-byte price: 31 + 640 + 26 + 4 = 701.
constexpr ItemField kItemFields[] = {
    text_field("name", kItemNameRoom + 1, &ItemRecord::name),
    line_field("text", 0),
    line_field("text", 1),
    line_field("text", 2),
    line_field("text", 3),
    line_field("text", 4),
    line_field("text", 5),
    line_field("used_text", kItemUsedLine),
    line_field("spent_text", kItemSpentLine),
    i16_field("screen", &ItemRecord::screen_number),
    i16_field("unused_673", &ItemRecord::unused_673),
    i32_field("price", &ItemRecord::price),
    i16_field("gem_value", &ItemRecord::gem_value),
    i16_field("unused_681", &ItemRecord::unused_681),
    i16_field("uses", &ItemRecord::uses),
    i16_field("defense_dice", &ItemRecord::defense_dice),
    i16_field("strength_dice", &ItemRecord::strength_dice),
    i16_field("hit_point_dice", &ItemRecord::hit_point_dice),
    i16_field("max_hit_point_dice", &ItemRecord::max_hit_point_dice),
    i16_field("charm_dice", &ItemRecord::charm_dice),
    i16_field("gold_dice", &ItemRecord::gold_dice),
    i16_field("gem_dice", &ItemRecord::gem_dice),
    i16_field("experience_dice", &ItemRecord::experience_dice),
};

constexpr int total_width() {
  int sum = 0;
  for (const ItemField& field : kItemFields) sum += field.width;
  return sum;
}
// Adding, removing or resizing a field without changing kItemRecordSize stops compilation.
static_assert(total_width() == kItemRecordSize);

std::string& text_of(ItemRecord& item, const ItemField& field) {
  return field.line >= 0 ? item.lines[static_cast<std::size_t>(field.line)] : item.*field.text;
}
const std::string& text_of(const ItemRecord& item, const ItemField& field) {
  return field.line >= 0 ? item.lines[static_cast<std::size_t>(field.line)] : item.*field.text;
}

}  // namespace

std::span<const ItemField> item_fields() { return kItemFields; }

// Sums the widths of the fields before this one, e.g. "screen" sits at 31 + 640 = 671. The field
// is matched by address, so it must be an element of this table; any other ItemField gives -1.
int item_field_offset(const ItemField& field) {
  int offset = 0;
  for (const ItemField& f : kItemFields) {
    if (&f == &field) return offset;
    offset += f.width;
  }
  return -1;
}

std::array<std::uint8_t, kItemRecordSize> encode_item(const ItemRecord& item) {
  // The array starts zeroed, so text shorter than its field leaves the rest of the field zero.
  std::array<std::uint8_t, kItemRecordSize> bytes{};
  std::uint8_t* at = bytes.data();
  for (const ItemField& field : kItemFields) {
    switch (field.kind) {
      case K::Text: {
        const std::string& text = text_of(item, field);
        // Text is cut to width - 1 bytes, so the last byte of every text field stays zero.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.width - 1));
        std::memcpy(at, text.data(), n);
        break;
      }
      case K::Int16:
        write_i16le(at, item.*field.i16);
        break;
      case K::Int32:
        write_i32le(at, item.*field.i32);
        break;
    }
    at += field.width;
  }
  return bytes;
}

ItemRecord decode_item(std::span<const std::uint8_t, kItemRecordSize> bytes) {
  ItemRecord item;
  const std::uint8_t* at = bytes.data();
  for (const ItemField& field : kItemFields) {
    switch (field.kind) {
      case K::Text: {
        const char* text = reinterpret_cast<const char*>(at);
        // strnlen keeps the read inside the field, so the text ends at the first zero byte or at
        // the field's end.
        text_of(item, field).assign(text, strnlen(text, static_cast<std::size_t>(field.width)));
        break;
      }
      case K::Int16:
        item.*field.i16 = read_i16le(at);
        break;
      case K::Int32:
        item.*field.i32 = read_i32le(at);
        break;
    }
    at += field.width;
  }
  return item;
}

std::vector<std::uint8_t> encode_item_file(const std::vector<ItemRecord>& items) {
  // The two header bytes hold the record count. Records follow directly, with record i at
  // item_record_offset(i).
  std::vector<std::uint8_t> bytes(kItemFileHeaderSize);
  write_u16le(bytes.data(), static_cast<std::uint16_t>(items.size()));
  for (const ItemRecord& item : items) {
    const auto record = encode_item(item);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

std::optional<std::vector<ItemRecord>> decode_item_file(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kItemFileHeaderSize) return std::nullopt;
  // A count with the sign bit set is refused, as is a file too short for its count. Bytes past the
  // last counted record are ignored. Example: record 2 starts at 2 + 701 = 703.
  const std::int16_t count = read_i16le(bytes.data());
  if (count < 0) return std::nullopt;
  std::vector<ItemRecord> items;
  for (int index = 1; index <= count; ++index) {
    const auto offset = static_cast<std::size_t>(item_record_offset(index));
    if (bytes.size() < offset + kItemRecordSize) return std::nullopt;
    items.push_back(decode_item(bytes.subspan(offset).first<kItemRecordSize>()));
  }
  return items;
}

}  // namespace kes
