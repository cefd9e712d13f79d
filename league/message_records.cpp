/*
 * Turns a LeagueMessage into the bytes of its two file records and back, walking the field tables
 * declared in the header. A local record is a fixed 37-byte run of fields followed by a
 * length-prefixed text. An outbound record is a 9-byte address, then one tagged value for each
 * field that is not 0, the end tag, and the length-prefixed text. The decoders fill a copy and
 * hand it over only when the whole record is present. They report how many bytes it used, so a
 * caller can step from one record to the next in a buffer.
 */
#include "league/message_records.h"

#include <algorithm>

#include "store/bytes.h"

namespace kes {

namespace {

// Each offset must equal the sum of the widths before it. For example, from_account at 0 is 2
// wide, so from_realm is at 2, action at 4 (1 wide), and gold_delta at 5. The last field,
// kills_delta at 33, ends at 35, where the 2-byte text length starts.
constexpr bool local_fields_follow_each_other() {
  std::size_t next = 0;
  for (const PlacedField& placed : kLocalRecordFields) {
    if (placed.offset != next) return false;
    next += placed.field.width;
  }
  return next == kLocalTextLengthOffset && kLocalTextLengthOffset + 2 == kLocalRecordFixedSize;
}
static_assert(local_fields_follow_each_other(), "local record fields must tile bytes 0-36");

// 2+2+2+2+1 for to_realm, to_account, from_account, from_realm and action.
constexpr bool outbound_address_fills_nine_bytes() {
  std::size_t size = 0;
  for (const MessageField& field : kOutboundAddressFields) size += field.width;
  return size == kOutboundAddressSize;
}
static_assert(outbound_address_fills_nine_bytes(), "outbound address must be 9 bytes");

// The caller must already have checked that enough bytes follow `offset`.
const Byte* bytes_at(std::string_view bytes, std::size_t offset) {
  return reinterpret_cast<const Byte*>(bytes.data() + offset);
}

// Little-endian two's complement, `width` bytes (1, 2 or 4).
void append_le(std::string& out, std::int32_t value, std::size_t width) {
  // The value is cut to the width by the casts, so 300 written as one byte stores 44. Any width
  // other than 1 or 2 is taken as 4.
  Byte encoded[4] = {};
  if (width == 1) write_i8(encoded, static_cast<std::int8_t>(value));
  else if (width == 2) write_i16le(encoded, static_cast<std::int16_t>(value));
  else write_i32le(encoded, value);
  out.append(reinterpret_cast<const char*>(encoded), width);
}

// This mirrors append_le: same widths, read through the signed readers, so a field read back gets
// the type its member has.
std::int32_t read_le(std::string_view bytes, std::size_t offset, std::size_t width) {
  const Byte* at = bytes_at(bytes, offset);
  if (width == 1) return read_i8(at);
  if (width == 2) return read_i16le(at);
  return read_i32le(at);
}

// Both encoders store the text only through this cut, so the 16-bit length written is at most
// kMessageTextRoom.
std::string_view stored_text(const LeagueMessage& message) {
  return std::string_view(message.text).substr(0, kMessageTextRoom);
}

void append_text(std::string& out, const LeagueMessage& message) {
  const std::string_view text = stored_text(message);
  append_le(out, static_cast<std::int32_t>(text.size()), 2);
  out.append(text);
}

// The 16-bit length and the text at `offset`; the text's end, or 0 when the
// bytes end first.
std::size_t read_text(std::string_view bytes, std::size_t offset, std::string& text) {
  // The whole declared text must be present, even past kMessageTextRoom. The returned end skips
  // all of it, so the next record starts in the right place. For example, offset 35 and length 10
  // give end 47.
  if (bytes.size() < offset + 2) return 0;
  const std::uint16_t length = read_u16le(bytes_at(bytes, offset));
  const std::size_t start = offset + 2;
  if (bytes.size() < start + length) return 0;
  text.assign(bytes.substr(start, std::min<std::size_t>(length, kMessageTextRoom)));
  return start + length;
}

// The end tag is not in the table; callers test for it before searching.
const TaggedField* find_tag(char tag) {
  for (const TaggedField& tagged : kOutboundTaggedFields) {
    if (tagged.tag == tag) return &tagged;
  }
  return nullptr;
}

}  // namespace

std::string encode_local_record(const LeagueMessage& message) {
  std::string out;
  out.reserve(kLocalRecordFixedSize + stored_text(message).size());
  for (const PlacedField& placed : kLocalRecordFields) {
    append_le(out, placed.field.get(message), placed.field.width);
  }
  append_text(out, message);
  return out;
}

std::string encode_outbound_record(const LeagueMessage& message) {
  std::string out;
  for (const MessageField& field : kOutboundAddressFields) {
    append_le(out, field.get(message), field.width);
  }
  for (const TaggedField& tagged : kOutboundTaggedFields) {
    // A zero value is left out, and so is its companion. An item_count whose item_number is 0 is
    // not written.
    if (tagged.value.get(message) == 0) continue;
    out.push_back(tagged.tag);
    append_le(out, tagged.value.get(message), tagged.value.width);
    if (tagged.companion.width != 0) {
      append_le(out, tagged.companion.get(message), tagged.companion.width);
    }
  }
  out.push_back(kOutboundEndTag);
  append_text(out, message);
  return out;
}

RecordRead decode_local_record(std::string_view bytes, LeagueMessage& message) {
  if (bytes.size() < kLocalRecordFixedSize) return {RecordStatus::Short, 0};
  // Working on a copy leaves `message` untouched on Short. Fields outside the layout (sender_name,
  // to_realm, to_account, target_account, text beyond the read) keep their old values.
  LeagueMessage read = message;
  for (const PlacedField& placed : kLocalRecordFields) {
    placed.field.set(read, read_le(bytes, placed.offset, placed.field.width));
  }
  const std::size_t end = read_text(bytes, kLocalTextLengthOffset, read.text);
  if (end == 0) return {RecordStatus::Short, 0};
  message = std::move(read);
  return {RecordStatus::Complete, end};
}

RecordRead decode_outbound_record(std::string_view bytes, LeagueMessage& message) {
  if (bytes.size() < kOutboundAddressSize) return {RecordStatus::Short, 0};
  LeagueMessage read = message;
  std::size_t at = 0;
  for (const MessageField& field : kOutboundAddressFields) {
    field.set(read, read_le(bytes, at, field.width));
    at += field.width;
  }
  for (const TaggedField& tagged : kOutboundTaggedFields) {
    // Every tagged field is zeroed first, so one that the record leaves out decodes as 0, matching
    // the encoder's skip of zeros.
    tagged.value.set(read, 0);
    if (tagged.companion.width != 0) tagged.companion.set(read, 0);
  }
  // Running out of bytes before the end tag is Short, not Malformed, because more bytes may still
  // arrive. An 'I' tag needs 4 more bytes (item_number then item_count).
  while (true) {
    if (at >= bytes.size()) return {RecordStatus::Short, 0};
    const char tag = bytes[at++];
    if (tag == kOutboundEndTag) break;
    const TaggedField* tagged = find_tag(tag);
    if (tagged == nullptr) return {RecordStatus::Malformed, 0};
    const std::size_t width = tagged->value.width + tagged->companion.width;
    if (bytes.size() < at + width) return {RecordStatus::Short, 0};
    tagged->value.set(read, read_le(bytes, at, tagged->value.width));
    at += tagged->value.width;
    if (tagged->companion.width != 0) {
      tagged->companion.set(read, read_le(bytes, at, tagged->companion.width));
      at += tagged->companion.width;
    }
  }
  // The text length follows directly after the end tag.
  const std::size_t end = read_text(bytes, at, read.text);
  if (end == 0) return {RecordStatus::Short, 0};
  message = std::move(read);
  return {RecordStatus::Complete, end};
}

}  // namespace kes
