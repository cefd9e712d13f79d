// The four warrior layouts, checked against fixtures written byte by byte at
// the documented offsets (not through the code's own tables).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "store/bytes.h"
#include "store/player_store.h"
#include "store/record_layout.h"

namespace kes {
namespace {

using Bytes = std::vector<Byte>;

// A text field at `offset` of capacity `capacity`: length byte, then text.
struct TextAt {
  // Position of the length byte; the text starts one byte later.
  std::size_t offset;
  // Most characters the field can hold after its length byte.
  std::size_t capacity;
};

// Warrior records are 236 bytes and realm records 168. For example, {21, 50} has its length byte
// at 21 and up to 50 characters from offset 22.
constexpr TextAt kWarriorTexts[] = {{0, 20}, {21, 50}, {82, 20}, {131, 20}, {173, 5}, {182, 25}};
constexpr TextAt kRealmTexts[] = {{0, 20}, {21, 50}, {78, 20}, {115, 20}};

// Noise everywhere, then each text field given a length and non-NUL text.
Bytes noisy_record(std::size_t size, std::span<const TextAt> texts, unsigned seed) {
  // Seeded, so a failure reported with its seed can be rerun exactly.
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (Byte& b : bytes) b = static_cast<Byte>(random());
  for (const TextAt& t : texts) {
    // A length anywhere from 0 to the full capacity, so both empty and full fields occur.
    const std::size_t length = random() % (t.capacity + 1);
    bytes[t.offset] = static_cast<Byte>(length);
    for (std::size_t i = 0; i < length; ++i) bytes[t.offset + 1 + i] = 'a' + random() % 26;
  }
  return bytes;
}

// What a save writes back: the same bytes, except a NUL after each text.
Bytes with_text_ends(Bytes bytes, std::span<const TextAt> texts) {
  for (const TextAt& t : texts) {
    const std::size_t length = bytes[t.offset];
    // A full field has no byte left for the NUL and stays as it was. Otherwise the NUL lands at
    // offset+1+length, inside the field.
    if (length < t.capacity) bytes[t.offset + 1 + length] = 0;
  }
  return bytes;
}

// The output buffer starts filled with 0xEE, so any byte the layout fails to write shows up as
// 0xEE in the comparison.
Bytes round_trip(std::span<const RecordField> layout, const Bytes& in, PlayerRecord& record) {
  decode_record(layout, in, record);
  Bytes out(in.size(), 0xEE);
  encode_record(layout, record, out);
  return out;
}

// Across twenty random records, every byte of the 236 must come back, reserved bytes included. The
// only change allowed is the NUL after each shorter text, so every offset must belong to some
// field of the layout.
TEST(StoreLayout, WarriorRecordRoundTripKeepsEveryByteButTextEnds) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Bytes in = noisy_record(236, kWarriorTexts, seed);
    PlayerRecord record;
    EXPECT_EQ(round_trip(kWarriorLayout, in, record), with_text_ends(in, kWarriorTexts))
        << "seed " << seed;
  }
}

TEST(StoreLayout, RealmRecordRoundTripKeepsEveryByteButTextEnds) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Bytes in = noisy_record(168, kRealmTexts, seed);
    PlayerRecord record;
    EXPECT_EQ(round_trip(kRealmLayout, in, record), with_text_ends(in, kRealmTexts))
        << "seed " << seed;
  }
}

// The inventory (720 bytes) and description (736 bytes) records must round-trip with no change at
// all. Byte 719 holds the first letter of the record's real name, 'Z' for "Zed".
TEST(StoreLayout, SideRecordsRoundTripExactlyWithTheirOwnersCheckByte) {
  struct Case {
    std::span<const RecordField> layout;
    std::size_t size;
  };
  for (const Case& c : {Case{kInventoryLayout, 720}, Case{kDescriptionLayout, 736}}) {
    // Noise only: these records have no length-prefixed texts to adjust, and both sizes use the
    // same seed.
    Bytes in = noisy_record(c.size, {}, 7);
    PlayerRecord record;
    record.real_name.set("Zed");
    in[719] = 'Z';
    EXPECT_EQ(round_trip(c.layout, in, record), in) << "size " << c.size;
  }
}

// Each numeric field read from its documented offset.
struct NumberAt {
  const char* name;
  std::size_t offset;
  int width;
  std::function<std::int64_t(const PlayerRecord&)> get;
};

// Writes a different value at each listed offset, decodes the record, then replays the same
// sequence and checks each getter against it. A field read from a neighbour's offset therefore
// gets the wrong value. Width 1 keeps seven bits, so the byte reads the same whether the field is
// signed or not. Width 4 multiplies by 977 so the upper bytes are used too. For example, the first
// 4-byte value is 0x2143 * 977 = 8319155.
void expect_numbers(std::span<const RecordField> layout, std::size_t size,
                    const std::vector<NumberAt>& numbers) {
  Bytes bytes(size, 0);
  std::int64_t value = 0x1234;
  for (const NumberAt& n : numbers) {
    // Steps by 0x0F0F from 0x1234, so the first field gets 0x2143 and the next 0x3052.
    value += 0x0F0F;
    if (n.width == 1) bytes[n.offset] = static_cast<Byte>(value & 0x7F);
    if (n.width == 2) write_i16le(&bytes[n.offset], static_cast<std::int16_t>(value));
    if (n.width == 4) write_i32le(&bytes[n.offset], static_cast<std::int32_t>(value * 977));
  }
  PlayerRecord record;
  decode_record(layout, bytes, record);
  value = 0x1234;
  for (const NumberAt& n : numbers) {
    value += 0x0F0F;
    // Truncated the same way the values were written, so a 16-bit or 32-bit field must come back
    // sign-extended.
    std::int64_t expected = n.width == 1   ? (value & 0x7F)
                            : n.width == 2 ? static_cast<std::int16_t>(value)
                                           : static_cast<std::int32_t>(value * 977);
    EXPECT_EQ(n.get(record), expected) << n.name;
  }
}

TEST(StoreLayout, WarriorNumbersSitAtTheirOffsets) {
  expect_numbers(kWarriorLayout, 236,
                 {
                     {"hit_points", 72, 2, [](auto& r) { return r.hit_points; }},
                     {"host_reserved_1", 74, 2, [](auto& r) { return r.host_reserved_1; }},
                     {"host_reserved_2", 76, 2, [](auto& r) { return r.host_reserved_2; }},
                     {"max_hit_points", 78, 2, [](auto& r) { return r.max_hit_points; }},
                     {"weapon_number", 80, 2, [](auto& r) { return r.weapon_number; }},
                     {"forest_fights", 105, 2, [](auto& r) { return r.forest_fights; }},
                     {"player_fights", 107, 2, [](auto& r) { return r.player_fights; }},
                     {"gold", 109, 4, [](auto& r) { return r.gold; }},
                     {"bank_gold", 113, 4, [](auto& r) { return r.bank_gold; }},
                     {"defense", 117, 2, [](auto& r) { return r.defense; }},
                     {"strength", 119, 2, [](auto& r) { return r.strength; }},
                     {"charm", 121, 2, [](auto& r) { return r.charm; }},
                     {"level", 127, 2, [](auto& r) { return r.level; }},
                     {"armour_number", 152, 2, [](auto& r) { return r.armour_number; }},
                     {"dead", 154, 1, [](auto& r) { return r.dead; }},
                     {"gems", 156, 2, [](auto& r) { return r.gems; }},
                     {"experience", 158, 4, [](auto& r) { return r.experience; }},
                     {"sex", 162, 1, [](auto& r) { return r.sex; }},
                     {"lays", 166, 2, [](auto& r) { return r.lays; }},
                     {"on_now", 170, 1, [](auto& r) { return r.on_now; }},
                     {"host_day", 171, 2, [](auto& r) { return r.host_day; }},
                     {"skill_focus", 179, 1, [](auto& r) { return r.skill_focus; }},
                     {"horse", 180, 2, [](auto& r) { return r.horse; }},
                     {"married_to", 208, 2, [](auto& r) { return r.married_to; }},
                     {"kids", 210, 2, [](auto& r) { return r.kids; }},
                     {"game_wins", 212, 2, [](auto& r) { return r.game_wins; }},
                     {"skill_points[2]", 216, 1, [](auto& r) { return r.skill_points[2]; }},
                     {"use_points[0]", 217, 1, [](auto& r) { return r.use_points[0]; }},
                     {"host_reserved_14", 221, 2, [](auto& r) { return r.host_reserved_14; }},
                     {"host_reserved_15", 223, 4, [](auto& r) { return r.host_reserved_15; }},
                     {"player_kills", 227, 2, [](auto& r) { return r.player_kills; }},
                     {"host_reserved_17[4]", 235, 1,
                      [](auto& r) { return r.host_reserved_17[4]; }},
                 });
}

// The same fields sit at other offsets in the realm record, which has no forest_fights,
// player_fights or host_day.
TEST(StoreLayout, RealmNumbersSitAtTheirOffsets) {
  expect_numbers(kRealmLayout, 168,
                 {
                     {"hit_points", 72, 2, [](auto& r) { return r.hit_points; }},
                     {"max_hit_points", 74, 2, [](auto& r) { return r.max_hit_points; }},
                     {"weapon_number", 76, 2, [](auto& r) { return r.weapon_number; }},
                     {"gold", 99, 4, [](auto& r) { return r.gold; }},
                     {"bank_gold", 103, 4, [](auto& r) { return r.bank_gold; }},
                     {"defense", 107, 2, [](auto& r) { return r.defense; }},
                     {"strength", 109, 2, [](auto& r) { return r.strength; }},
                     {"charm", 111, 2, [](auto& r) { return r.charm; }},
                     {"level", 113, 2, [](auto& r) { return r.level; }},
                     {"armour_number", 136, 2, [](auto& r) { return r.armour_number; }},
                     {"dead", 138, 1, [](auto& r) { return r.dead; }},
                     {"host_reserved_7", 139, 1, [](auto& r) { return r.host_reserved_7; }},
                     {"gems", 140, 2, [](auto& r) { return r.gems; }},
                     {"experience", 142, 4, [](auto& r) { return r.experience; }},
                     {"sex", 146, 1, [](auto& r) { return r.sex; }},
                     {"lays", 147, 2, [](auto& r) { return r.lays; }},
                     {"skill_focus", 149, 1, [](auto& r) { return r.skill_focus; }},
                     {"horse", 150, 2, [](auto& r) { return r.horse; }},
                     {"married_to", 152, 2, [](auto& r) { return r.married_to; }},
                     {"kids", 154, 2, [](auto& r) { return r.kids; }},
                     {"game_wins", 156, 2, [](auto& r) { return r.game_wins; }},
                     {"skill_points[0]", 158, 1, [](auto& r) { return r.skill_points[0]; }},
                     {"use_points[2]", 163, 1, [](auto& r) { return r.use_points[2]; }},
                     {"host_reserved_14", 164, 2, [](auto& r) { return r.host_reserved_14; }},
                     {"player_kills", 166, 2, [](auto& r) { return r.player_kills; }},
                 });
}

// The realm layout lacks these fields, so decoding an all-zero realm record must leave the values
// set beforehand untouched.
TEST(StoreLayout, RealmRecordLeavesTheHostOnlyFieldsAlone) {
  PlayerRecord record;
  record.forest_fights = 11;
  record.host_day = 222;
  record.host_reserved_12.set("carried");
  decode_record(kRealmLayout, Bytes(168, 0), record);
  EXPECT_EQ(record.forest_fights, 11);
  EXPECT_EQ(record.host_day, 222);
  EXPECT_EQ(record.host_reserved_12.str(), "carried");
}

// Inventory item slots are 4 bytes each, a 16-bit item number then a 16-bit count, so slot index 3
// starts at 12. Description lines are 80 bytes apart from offset 80, so line index 5 starts at
// 480.
TEST(StoreLayout, SideRecordFieldsSitAtTheirOffsets) {
  Bytes inv(720, 0);
  write_i16le(&inv[4 * 3], 17);      // slot 4: item number
  write_i16le(&inv[4 * 3 + 2], 5);   // slot 4: count
  std::memcpy(&inv[80], "first", 5);
  std::memcpy(&inv[480], "sixth", 5);
  write_i16le(&inv[558], 2);         // resurrections_today
  std::memcpy(&inv[560], "dies", 4);
  std::memcpy(&inv[640], "kills", 5);
  write_i16le(&inv[717], 321);       // day_seen
  PlayerRecord r;
  decode_record(kInventoryLayout, inv, r);
  EXPECT_EQ(r.item_number[3], 17);
  EXPECT_EQ(r.item_count[3], 5);
  EXPECT_EQ(line_text(r.description[0]), "first");
  EXPECT_EQ(line_text(r.description[5]), "sixth");
  EXPECT_EQ(r.resurrections_today, 2);
  EXPECT_EQ(line_text(r.death_line), "dies");
  EXPECT_EQ(line_text(r.kill_line), "kills");
  EXPECT_EQ(r.day_seen, 321);

  Bytes desc(736, 0);
  // Slot 19 sits at 76, the last slot before the description lines at 80.
  write_i16le(&desc[4 * 19], -3);
  std::memcpy(&desc[480], "sixth line", 10);
  // After offset 720 the description record holds daily counters: fights, a 32-bit gold total,
  // then 16-bit gems, items, resurrections, record_day and day_seen.
  write_i16le(&desc[720], 4);
  write_i32le(&desc[722], 123456789);
  write_i16le(&desc[726], 6);
  write_i16le(&desc[728], 7);
  write_i16le(&desc[730], 8);
  write_i16le(&desc[732], 99);
  write_i16le(&desc[734], 100);
  decode_record(kDescriptionLayout, desc, r);
  EXPECT_EQ(r.item_number[19], -3);
  EXPECT_EQ(line_text(r.description[5]), "sixth line");
  EXPECT_EQ(r.fights_today, 4);
  EXPECT_EQ(r.gold_sent_today, 123456789);
  EXPECT_EQ(r.gems_sent_today, 6);
  EXPECT_EQ(r.items_sent_today, 7);
  EXPECT_EQ(r.resurrections_today, 8);
  EXPECT_EQ(r.record_day, 99);
  EXPECT_EQ(r.day_seen, 100);
}

TEST(StoreLayout, ShortLinesDoNotLetAnEarlierWarriorsTextShowThrough) {
  PlayerRecord r;
  std::string long_line(79, 'L');
  set_line(r.kill_line, long_line);
  set_line(r.description[5], long_line);
  Bytes inv(720, 'k');  // 77 bytes of kill line, 78 of line 6, no NUL
  decode_record(kInventoryLayout, inv, r);
  EXPECT_EQ(line_text(r.kill_line), std::string(77, 'k'));
  EXPECT_EQ(line_text(r.description[5]), std::string(78, 'k'));
}

// A length byte larger than the capacity is clamped when read, and the clamped length is what gets
// encoded.
TEST(StoreLayout, LengthByteBeyondTheFieldIsClamped) {
  Bytes bytes(236, 'n');
  bytes[0] = 200;   // name: 20 characters at most
  bytes[21] = 255;  // real_name: 50 at most
  PlayerRecord r;
  decode_record(kWarriorLayout, bytes, r);
  EXPECT_EQ(r.name.str(), std::string(20, 'n'));
  EXPECT_EQ(r.real_name.str(), std::string(50, 'n'));
  Bytes out(236, 0);
  encode_record(kWarriorLayout, r, out);
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[21], 50);
}

// A backquote and the character after it are removed. A trailing lone backquote is also removed,
// and in "``x" the second backquote is taken as the code, leaving "x".
TEST(StoreLayout, ColourCodesLeaveThePlainName) {
  const std::pair<const char*, const char*> cases[] = {
      {"`2Bob`0", "Bob"}, {"Bob", "Bob"}, {"Bob`", "Bob"}, {"``x", "x"}, {"`", ""}, {"a`bc", "ac"},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(strip_colour_codes(name), plain) << name;
}

// FE FF reads as -2 signed and 0xFFFE unsigned; four bytes read low byte first give 0x1234FFFE.
// read_i16le_at refuses offset 3 of 4 because the second byte would fall past the span, and
// accepts offset 2.
TEST(StoreBytes, LittleEndianBothWays) {
  Byte b[4] = {0xFE, 0xFF, 0x34, 0x12};
  EXPECT_EQ(read_i16le(b), -2);
  EXPECT_EQ(read_u16le(b), 0xFFFE);
  EXPECT_EQ(read_u32le(b), 0x1234FFFEu);
  write_i32le(b, -123456);
  EXPECT_EQ(read_i32le(b), -123456);
  std::int16_t v = 0;
  EXPECT_FALSE(read_i16le_at(std::span<const Byte>(b, 4), 3, v));
  EXPECT_TRUE(read_i16le_at(std::span<const Byte>(b, 4), 2, v));
}

}  // namespace
}  // namespace kes
