// The four file layouts of a warrior, each described once as a table of
// fields (name, offset, width, kind, where it lives in PlayerRecord). The
// same table drives reading and writing; a compile-time check makes sure the
// fields of each table follow each other without gap or overlap and fill the
// record exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "store/bytes.h"
#include "store/player_record.h"

namespace kes {

enum class FieldKind {
  Text,       // length byte, then the characters (FixedText<width - 1>)
  I8,
  I16,
  I32,
  I8Array,    // `width` signed bytes
  Line,       // the first `width` bytes of an 80-byte line, no length byte
  ItemSlots,  // 20 x (item_number, item_count), 16 bits each
  CheckByte,  // first byte of real_name: whose side record this is
};

struct RecordField {
  std::string_view name;
  std::size_t offset = 0;
  std::size_t width = 0;
  FieldKind kind = FieldKind::I8;
  void* (*locate)(PlayerRecord&) = nullptr;
  const void* (*locate_const)(const PlayerRecord&) = nullptr;
};

namespace layout_detail {

template <typename T>
struct FixedTextCapacity : std::integral_constant<std::size_t, 0> {};
template <std::size_t N>
struct FixedTextCapacity<FixedText<N>> : std::integral_constant<std::size_t, N> {};

template <typename T>
struct Int8ArrayLength : std::integral_constant<std::size_t, 0> {};
template <std::size_t N>
struct Int8ArrayLength<std::array<std::int8_t, N>> : std::integral_constant<std::size_t, N> {};

// Stops the compilation of a table whose entry does not fit its member.
inline void layout_error(const char*) {}

}  // namespace layout_detail

// A table entry for a member of PlayerRecord; the kind follows from the
// member's type and the width must agree with it.
template <auto Member>
consteval RecordField field(std::string_view name, std::size_t offset, std::size_t width) {
  using T = std::remove_cvref_t<decltype(std::declval<PlayerRecord&>().*Member)>;
  RecordField f{name, offset, width, FieldKind::I8, nullptr, nullptr};
  if constexpr (layout_detail::FixedTextCapacity<T>::value > 0) {
    f.kind = FieldKind::Text;
    if (width != layout_detail::FixedTextCapacity<T>::value + 1)
      layout_detail::layout_error("text width is capacity + 1");
    f.locate = [](PlayerRecord& r) -> void* { return (r.*Member).bytes.data(); };
    f.locate_const = [](const PlayerRecord& r) -> const void* { return (r.*Member).bytes.data(); };
  } else if constexpr (layout_detail::Int8ArrayLength<T>::value > 0) {
    f.kind = FieldKind::I8Array;
    if (width != layout_detail::Int8ArrayLength<T>::value)
      layout_detail::layout_error("byte array width");
    f.locate = [](PlayerRecord& r) -> void* { return (r.*Member).data(); };
    f.locate_const = [](const PlayerRecord& r) -> const void* { return (r.*Member).data(); };
  } else if constexpr (std::is_same_v<T, std::array<char, kLineBytes>>) {
    f.kind = FieldKind::Line;
    if (width == 0 || width > kLineBytes) layout_detail::layout_error("line width");
    f.locate = [](PlayerRecord& r) -> void* { return (r.*Member).data(); };
    f.locate_const = [](const PlayerRecord& r) -> const void* { return (r.*Member).data(); };
  } else {
    static_assert(std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
                      std::is_same_v<T, std::int32_t>,
                  "unsupported member type in a record layout");
    f.kind = sizeof(T) == 1 ? FieldKind::I8 : sizeof(T) == 2 ? FieldKind::I16 : FieldKind::I32;
    if (width != sizeof(T)) layout_detail::layout_error("number width");
    f.locate = [](PlayerRecord& r) -> void* { return &(r.*Member); };
    f.locate_const = [](const PlayerRecord& r) -> const void* { return &(r.*Member); };
  }
  return f;
}

// Description line `Index` (0-based), its first `width` bytes.
template <std::size_t Index>
consteval RecordField description_line(std::string_view name, std::size_t offset,
                                       std::size_t width) {
  static_assert(Index < kDescriptionLines);
  if (width == 0 || width > kLineBytes) layout_detail::layout_error("line width");
  return RecordField{name, offset, width, FieldKind::Line,
                     [](PlayerRecord& r) -> void* { return r.description[Index].data(); },
                     [](const PlayerRecord& r) -> const void* {
                       return r.description[Index].data();
                     }};
}

consteval RecordField item_slots(std::size_t offset) {
  return RecordField{"item slots", offset, 4 * kInventorySlots, FieldKind::ItemSlots,
                     [](PlayerRecord& r) -> void* { return &r; },
                     [](const PlayerRecord& r) -> const void* { return &r; }};
}

consteval RecordField check_byte(std::size_t offset) {
  return RecordField{"check byte", offset, 1, FieldKind::CheckByte, nullptr, nullptr};
}

// True when the fields follow each other from offset 0 and end at `size`.
consteval bool fields_fill_record(std::span<const RecordField> fields, std::size_t size) {
  std::size_t next = 0;
  for (const RecordField& f : fields) {
    if (f.offset != next || f.width == 0) return false;
    next += f.width;
  }
  return next == size;
}

// The offset of the named field; the record size when there is none.
constexpr std::size_t field_offset(std::span<const RecordField> fields, std::string_view name) {
  std::size_t end = 0;
  for (const RecordField& f : fields) {
    if (f.name == name) return f.offset;
    end = f.offset + f.width;
  }
  return end;
}

// The named field alone, as a layout of one entry (empty when there is none).
constexpr std::span<const RecordField> field_named(std::span<const RecordField> fields,
                                                  std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return fields.subspan(i, 1);
  return {};
}

constexpr std::size_t kWarriorRecordSize = 236;
constexpr std::size_t kRealmRecordSize = 168;
constexpr std::size_t kInventoryRecordSize = 720;
constexpr std::size_t kDescriptionRecordSize = 736;

// PLAYER.DAT and NPC.DAT.
inline constexpr std::array kWarriorLayout{
    field<&PlayerRecord::name>("name", 0, 21),
    field<&PlayerRecord::real_name>("real_name", 21, 51),
    field<&PlayerRecord::hit_points>("hit_points", 72, 2),
    field<&PlayerRecord::host_reserved_1>("host_reserved_1", 74, 2),
    field<&PlayerRecord::host_reserved_2>("host_reserved_2", 76, 2),
    field<&PlayerRecord::max_hit_points>("max_hit_points", 78, 2),
    field<&PlayerRecord::weapon_number>("weapon_number", 80, 2),
    field<&PlayerRecord::weapon_name>("weapon_name", 82, 21),
    field<&PlayerRecord::host_reserved_3>("host_reserved_3", 103, 2),
    field<&PlayerRecord::forest_fights>("forest_fights", 105, 2),
    field<&PlayerRecord::player_fights>("player_fights", 107, 2),
    field<&PlayerRecord::gold>("gold", 109, 4),
    field<&PlayerRecord::bank_gold>("bank_gold", 113, 4),
    field<&PlayerRecord::defense>("defense", 117, 2),
    field<&PlayerRecord::strength>("strength", 119, 2),
    field<&PlayerRecord::charm>("charm", 121, 2),
    field<&PlayerRecord::host_reserved_4>("host_reserved_4", 123, 2),
    field<&PlayerRecord::host_reserved_5>("host_reserved_5", 125, 2),
    field<&PlayerRecord::level>("level", 127, 2),
    field<&PlayerRecord::host_reserved_6>("host_reserved_6", 129, 2),
    field<&PlayerRecord::armour_name>("armour_name", 131, 21),
    field<&PlayerRecord::armour_number>("armour_number", 152, 2),
    field<&PlayerRecord::dead>("dead", 154, 1),
    field<&PlayerRecord::host_reserved_7>("host_reserved_7", 155, 1),
    field<&PlayerRecord::gems>("gems", 156, 2),
    field<&PlayerRecord::experience>("experience", 158, 4),
    field<&PlayerRecord::sex>("sex", 162, 1),
    field<&PlayerRecord::host_reserved_8>("host_reserved_8", 163, 1),
    field<&PlayerRecord::host_reserved_9>("host_reserved_9", 164, 2),
    field<&PlayerRecord::lays>("lays", 166, 2),
    field<&PlayerRecord::host_reserved_10>("host_reserved_10", 168, 2),
    field<&PlayerRecord::on_now>("on_now", 170, 1),
    field<&PlayerRecord::host_day>("host_day", 171, 2),
    field<&PlayerRecord::host_reserved_11>("host_reserved_11", 173, 6),
    field<&PlayerRecord::skill_focus>("skill_focus", 179, 1),
    field<&PlayerRecord::horse>("horse", 180, 2),
    field<&PlayerRecord::host_reserved_12>("host_reserved_12", 182, 26),
    field<&PlayerRecord::married_to>("married_to", 208, 2),
    field<&PlayerRecord::kids>("kids", 210, 2),
    field<&PlayerRecord::game_wins>("game_wins", 212, 2),
    field<&PlayerRecord::skill_points>("skill_points", 214, 3),
    field<&PlayerRecord::use_points>("use_points", 217, 3),
    field<&PlayerRecord::host_reserved_13>("host_reserved_13", 220, 1),
    field<&PlayerRecord::host_reserved_14>("host_reserved_14", 221, 2),
    field<&PlayerRecord::host_reserved_15>("host_reserved_15", 223, 4),
    field<&PlayerRecord::player_kills>("player_kills", 227, 2),
    field<&PlayerRecord::host_reserved_16>("host_reserved_16", 229, 2),
    field<&PlayerRecord::host_reserved_17>("host_reserved_17", 231, 5),
};

// BBSDATA.<n>: the warriors of a realm as the league carries them.
inline constexpr std::array kRealmLayout{
    field<&PlayerRecord::name>("name", 0, 21),
    field<&PlayerRecord::real_name>("real_name", 21, 51),
    field<&PlayerRecord::hit_points>("hit_points", 72, 2),
    field<&PlayerRecord::max_hit_points>("max_hit_points", 74, 2),
    field<&PlayerRecord::weapon_number>("weapon_number", 76, 2),
    field<&PlayerRecord::weapon_name>("weapon_name", 78, 21),
    field<&PlayerRecord::gold>("gold", 99, 4),
    field<&PlayerRecord::bank_gold>("bank_gold", 103, 4),
    field<&PlayerRecord::defense>("defense", 107, 2),
    field<&PlayerRecord::strength>("strength", 109, 2),
    field<&PlayerRecord::charm>("charm", 111, 2),
    field<&PlayerRecord::level>("level", 113, 2),
    field<&PlayerRecord::armour_name>("armour_name", 115, 21),
    field<&PlayerRecord::armour_number>("armour_number", 136, 2),
    field<&PlayerRecord::dead>("dead", 138, 1),
    field<&PlayerRecord::host_reserved_7>("host_reserved_7", 139, 1),
    field<&PlayerRecord::gems>("gems", 140, 2),
    field<&PlayerRecord::experience>("experience", 142, 4),
    field<&PlayerRecord::sex>("sex", 146, 1),
    field<&PlayerRecord::lays>("lays", 147, 2),
    field<&PlayerRecord::skill_focus>("skill_focus", 149, 1),
    field<&PlayerRecord::horse>("horse", 150, 2),
    field<&PlayerRecord::married_to>("married_to", 152, 2),
    field<&PlayerRecord::kids>("kids", 154, 2),
    field<&PlayerRecord::game_wins>("game_wins", 156, 2),
    field<&PlayerRecord::skill_points>("skill_points", 158, 3),
    field<&PlayerRecord::use_points>("use_points", 161, 3),
    field<&PlayerRecord::host_reserved_14>("host_reserved_14", 164, 2),
    field<&PlayerRecord::player_kills>("player_kills", 166, 2),
};

// PLAYERS.INV and NPCS.INV: the module's side record of a host or
// non-player warrior.
inline constexpr std::array kInventoryLayout{
    item_slots(0),
    description_line<0>("description 1", 80, 80),
    description_line<1>("description 2", 160, 80),
    description_line<2>("description 3", 240, 80),
    description_line<3>("description 4", 320, 80),
    description_line<4>("description 5", 400, 80),
    description_line<5>("description 6", 480, 78),
    field<&PlayerRecord::resurrections_today>("resurrections_today", 558, 2),
    field<&PlayerRecord::death_line>("death_line", 560, 80),
    field<&PlayerRecord::kill_line>("kill_line", 640, 77),
    field<&PlayerRecord::day_seen>("day_seen", 717, 2),
    check_byte(719),
};

// DESCDATA.<n>: the side record of a realm's warrior.
inline constexpr std::array kDescriptionLayout{
    item_slots(0),
    description_line<0>("description 1", 80, 80),
    description_line<1>("description 2", 160, 80),
    description_line<2>("description 3", 240, 80),
    description_line<3>("description 4", 320, 80),
    description_line<4>("description 5", 400, 80),
    description_line<5>("description 6", 480, 80),
    field<&PlayerRecord::death_line>("death_line", 560, 80),
    field<&PlayerRecord::kill_line>("kill_line", 640, 79),
    check_byte(719),
    field<&PlayerRecord::fights_today>("fights_today", 720, 2),
    field<&PlayerRecord::gold_sent_today>("gold_sent_today", 722, 4),
    field<&PlayerRecord::gems_sent_today>("gems_sent_today", 726, 2),
    field<&PlayerRecord::items_sent_today>("items_sent_today", 728, 2),
    field<&PlayerRecord::resurrections_today>("resurrections_today", 730, 2),
    field<&PlayerRecord::record_day>("record_day", 732, 2),
    field<&PlayerRecord::day_seen>("day_seen", 734, 2),
};

static_assert(fields_fill_record(kWarriorLayout, kWarriorRecordSize));
static_assert(fields_fill_record(kRealmLayout, kRealmRecordSize));
static_assert(fields_fill_record(kInventoryLayout, kInventoryRecordSize));
static_assert(fields_fill_record(kDescriptionLayout, kDescriptionRecordSize));

// Takes the fields of `layout` out of `bytes` (the record's size) into `record`.
// A text field ends after its length byte's count of characters, at most its
// capacity; a line shorter than 80 bytes has its remaining bytes cleared so
// that no text of an earlier record shows through.
void decode_record(std::span<const RecordField> layout, std::span<const Byte> bytes,
                   PlayerRecord& record);
// Puts the fields of `record` into `bytes` (the record's size).
void encode_record(std::span<const RecordField> layout, const PlayerRecord& record,
                   std::span<Byte> bytes);
// The byte that marks whose side record this is: the first byte of real_name.
std::uint8_t check_byte_of(const PlayerRecord& record);

}  // namespace kes
