/*
 * Encodes and decodes the two fixed-size records that nodes exchange, and adds an action record's
 * stat changes to a warrior. The presence record is three fields at fixed offsets given by
 * PresenceLayout. The action record is walked row by row through the kActionFields table, so
 * encode_action, decode_action and apply_changes all take the thirteen change values in the same
 * order, using a running index. action_layout_fits checks at compile time that the table agrees
 * with the header's sizes and counts. Text fields are zero-padded and are read up to their first
 * zero byte.
 */
#include "nodes/node_records.h"

#include <algorithm>
#include <cstring>

#include "store/player_record.h"

namespace kes {

namespace {

// ---- presence record layout ----

struct PresenceLayout {
  // Name takes 21 bytes at offset 0, location 40 bytes at offset 21, and the account 2 bytes at
  // offset 61, for 63 bytes in all.
  static constexpr std::size_t name_offset = 0;
  static constexpr std::size_t location_offset = name_offset + kPresenceNameWidth;
  static constexpr std::size_t account_offset = location_offset + kPresenceLocationWidth;
  static constexpr std::size_t account_width = 2;
  static constexpr std::size_t size = account_offset + account_width;
};
// encode_presence returns exactly this many bytes, so the layout and that return type must agree.
static_assert(PresenceLayout::size == 63);

// ---- action record layout: one row per field, in file order ----

struct ActionField {
  // For a text row only line is set and width is the line width; for a number row exactly one
  // member pointer is set, matching a width of 2 or 4.
  std::string_view name;
  std::size_t width;
  int line = -1;                           // text fields: which line
  std::int16_t PlayerRecord::*i16 = nullptr;  // stat fields: what they add to
  std::int32_t PlayerRecord::*i32 = nullptr;
};

constexpr ActionField text_line(std::string_view name, int line) {
  return {name, kActionLineWidth, line, nullptr, nullptr};
}
// The overload picks the width from the member's type: 16-bit members take 2 bytes in the record
// and 32-bit members take 4.
constexpr ActionField adds_to(std::string_view name, std::int16_t PlayerRecord::*member) {
  return {name, 2, -1, member, nullptr};
}
constexpr ActionField adds_to(std::string_view name, std::int32_t PlayerRecord::*member) {
  return {name, 4, -1, nullptr, member};
}

// The rows are in file order: three 120-byte lines (360 bytes), then thirteen numbers whose 2- and
// 4-byte widths must add up to 392 - 360 = 32. The position of a number row is also its index in
// StatChanges.
constexpr ActionField kActionFields[] = {
    text_line("line1", 0),
    text_line("line2", 1),
    text_line("line3", 2),
    adds_to("hit_points", &PlayerRecord::hit_points),
    adds_to("max_hit_points", &PlayerRecord::max_hit_points),
    adds_to("charm", &PlayerRecord::charm),
    adds_to("experience", &PlayerRecord::experience),
    adds_to("gold", &PlayerRecord::gold),
    adds_to("bank_gold", &PlayerRecord::bank_gold),
    adds_to("lays", &PlayerRecord::lays),
    adds_to("kids", &PlayerRecord::kids),
    adds_to("strength", &PlayerRecord::strength),
    adds_to("defense", &PlayerRecord::defense),
    adds_to("forest_fights", &PlayerRecord::forest_fights),
    adds_to("player_fights", &PlayerRecord::player_fights),
    adds_to("gems", &PlayerRecord::gems),
};

constexpr bool action_layout_fits() {
  std::size_t size = 0;
  std::size_t lines = 0;
  std::size_t changes = 0;
  for (const ActionField& field : kActionFields) {
    size += field.width;
    if (field.line >= 0) {
      if (static_cast<std::size_t>(field.line) != lines++) return false;
    } else {
      ++changes;
      if ((field.width == 2) != (field.i16 != nullptr) || (field.width == 4) != (field.i32 != nullptr))
        return false;
    }
  }
  return size == kActionRecordSize && lines == kActionLines && changes == kActionChanges;
}
static_assert(action_layout_fits(), "the action record's fields must fill its 392 bytes");

// Stops at the first zero byte or after width bytes, whichever comes first, so a field with no
// terminator still ends inside its room.
std::string text_at(const Byte* at, std::size_t width) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, width));
}

// Copies at most width - 1 bytes and writes no terminator; callers pass zero-filled buffers, so
// each field's last byte stays zero. Example: a 25-letter name in the 21-byte name field keeps its
// first 20 letters.
void put_text(Byte* at, std::size_t width, std::string_view text) {
  std::memcpy(at, text.data(), std::min(text.size(), width - 1));
}

// 32-bit sums wrap instead of overflowing.
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b) {
  // Unsigned addition is defined modulo 2^32, and converting the sum back gives the
  // two's-complement result: INT32_MAX + 1 gives INT32_MIN.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::array<Byte, 63> encode_presence(const PresenceRecord& record) {
  std::array<Byte, PresenceLayout::size> bytes{};
  put_text(bytes.data() + PresenceLayout::name_offset, kPresenceNameWidth, record.name);
  put_text(bytes.data() + PresenceLayout::location_offset, kPresenceLocationWidth, record.location);
  write_i16le(bytes.data() + PresenceLayout::account_offset, record.account);
  return bytes;
}

PresenceRecord decode_presence(std::span<const Byte> bytes) {
  // Copying into a zeroed 63-byte buffer makes a short or empty input read as zeros, and any bytes
  // past 63 are ignored.
  std::array<Byte, PresenceLayout::size> whole{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), whole.size()), whole.begin());
  PresenceRecord record;
  record.name = text_at(whole.data() + PresenceLayout::name_offset, kPresenceNameWidth);
  record.location = text_at(whole.data() + PresenceLayout::location_offset, kPresenceLocationWidth);
  record.account = read_i16le(whole.data() + PresenceLayout::account_offset);
  return record;
}

std::array<Byte, kActionRecordSize> encode_action(const ActionRecord& record) {
  std::array<Byte, kActionRecordSize> bytes{};
  Byte* at = bytes.data();
  // Advances only on number rows, so it stays in step with record.changes.
  std::size_t change = 0;
  for (const ActionField& field : kActionFields) {
    if (field.line >= 0) {
      put_text(at, field.width, record.lines[static_cast<std::size_t>(field.line)]);
    } else if (field.width == 2) {
      // The 32-bit change is narrowed for a 2-byte field, so only its low 16 bits reach the
      // record.
      write_i16le(at, static_cast<std::int16_t>(record.changes[change++]));
    } else {
      write_i32le(at, record.changes[change++]);
    }
    at += field.width;
  }
  return bytes;
}

ActionRecord decode_action(std::span<const Byte, kActionRecordSize> bytes) {
  ActionRecord record;
  const Byte* at = bytes.data();
  std::size_t change = 0;
  for (const ActionField& field : kActionFields) {
    if (field.line >= 0) {
      record.lines[static_cast<std::size_t>(field.line)] = text_at(at, field.width);
    } else {
      record.changes[change++] = field.width == 2 ? read_i16le(at) : read_i32le(at);
    }
    at += field.width;
  }
  return record;
}

std::vector<ActionRecord> decode_action_queue(std::span<const Byte> bytes) {
  std::vector<ActionRecord> records;
  records.reserve(bytes.size() / kActionRecordSize);
  // at grows only by whole records, and only while another whole record fits, so bytes.size() - at
  // never underflows. Example: 800 bytes give two records, and the last 16 bytes are dropped.
  for (std::size_t at = 0; bytes.size() - at >= kActionRecordSize; at += kActionRecordSize) {
    records.push_back(decode_action(bytes.subspan(at).first<kActionRecordSize>()));
  }
  return records;
}

void apply_changes(PlayerRecord& player, const StatChanges& changes) {
  std::size_t change = 0;
  for (const ActionField& field : kActionFields) {
    if (field.line >= 0) continue;
    // Each number row takes the next change value, so change runs from 0 to 12 in record order.
    const std::int32_t value = changes[change++];
    if (field.i16) {
      std::int16_t& target = player.*field.i16;
      // The 16-bit field is added in 32 bits and then narrowed, so it wraps modulo 65536: 32767 +
      // 1 gives -32768.
      target = static_cast<std::int16_t>(wrapping_sum(target, value));
    } else {
      std::int32_t& target = player.*field.i32;
      target = wrapping_sum(target, value);
    }
  }
}

bool hit_points_low(std::int16_t hit_points, std::int16_t max_hit_points, std::int16_t level) {
  // A broken record's level of -2 or below would divide by zero or by a
  // negative number; such a warrior is compared as if at level -1.
  const int divisor = std::max(level + 2, 1);
  // Example: level 3 gives a divisor of 5; with 100 max hit points, 19 is low and 20 is not. The
  // division truncates toward zero.
  return hit_points < max_hit_points / divisor;
}

}  // namespace kes
