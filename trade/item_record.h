// One record of the item files TREASURE.DAT and SPECIAL.DAT: a 16-bit count
// of records, then 701-byte records numbered from 1. Item n >= 1 is record n
// of TREASURE.DAT; item n <= -1 is record -n of SPECIAL.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kes {

constexpr int kItemRecordSize = 701;
constexpr int kItemFileHeaderSize = 2;
constexpr int kItemNameRoom = 30;   // characters before the NUL
constexpr int kItemLineRoom = 79;
constexpr int kItemTextLines = 8;   // 0-5 description, 6 used, 7 spent
constexpr int kItemUsedLine = 6;
constexpr int kItemSpentLine = 7;

struct ItemRecord {
  std::string name;
  std::array<std::string, kItemTextLines> lines;
  std::int16_t screen_number = 0;  // description screen "OBJS%4.4d"
  std::int16_t unused_673 = 0;
  std::int32_t price = 0;
  std::int16_t gem_value = 0;
  std::int16_t unused_681 = 0;
  std::int16_t uses = 0;  // uses of a new item; 0 = passive
  std::int16_t defense_dice = 0;
  std::int16_t strength_dice = 0;
  std::int16_t hit_point_dice = 0;
  std::int16_t max_hit_point_dice = 0;
  std::int16_t charm_dice = 0;
  std::int16_t gold_dice = 0;
  std::int16_t gem_dice = 0;
  std::int16_t experience_dice = 0;
  bool operator==(const ItemRecord&) const = default;
};

// How one field of the record sits on disk, in file order.
struct ItemField {
  enum class Kind { Text, Int16, Int32 };
  const char* key;  // also the keyword of the readable item list
  Kind kind;
  int width;
  std::string ItemRecord::*text = nullptr;
  int line = -1;  // for the text lines: index into `lines`
  std::int16_t ItemRecord::*i16 = nullptr;
  std::int32_t ItemRecord::*i32 = nullptr;
};

std::span<const ItemField> item_fields();
int item_field_offset(const ItemField& field);

// Texts longer than their room are cut; the rest of each field is zero.
std::array<std::uint8_t, kItemRecordSize> encode_item(const ItemRecord& item);
ItemRecord decode_item(std::span<const std::uint8_t, kItemRecordSize> bytes);

// A whole item file: the count, then the records.
std::vector<std::uint8_t> encode_item_file(const std::vector<ItemRecord>& items);
// nullopt when the bytes are shorter than the count says.
std::optional<std::vector<ItemRecord>> decode_item_file(std::span<const std::uint8_t> bytes);

// Offset of record `index` (1-based) in an item file.
constexpr long item_record_offset(int index) {
  return kItemFileHeaderSize + static_cast<long>(index - 1) * kItemRecordSize;
}

}  // namespace kes
