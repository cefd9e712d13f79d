// The two records a league message travels in: the local record of
// <account>.MSG and the tagged outbound record of OUT/KESVAMSG.DAT. Each
// layout is declared once below; encoding and decoding both walk it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "league/league_message.h"

namespace kes {

// One numeric field of the message block with its width in the files.
struct MessageField {
  std::string_view name;
  std::uint8_t width = 0;  // 1, 2 or 4 bytes; 0 = no field
  std::int8_t LeagueMessage::*i8 = nullptr;
  std::int16_t LeagueMessage::*i16 = nullptr;
  std::int32_t LeagueMessage::*i32 = nullptr;

  std::int32_t get(const LeagueMessage& message) const {
    if (i8 != nullptr) return message.*i8;
    if (i16 != nullptr) return message.*i16;
    return message.*i32;
  }
  void set(LeagueMessage& message, std::int32_t value) const {
    if (i8 != nullptr) message.*i8 = static_cast<std::int8_t>(value);
    else if (i16 != nullptr) message.*i16 = static_cast<std::int16_t>(value);
    else message.*i32 = value;
  }
};

constexpr MessageField message_field(std::string_view name, std::int8_t LeagueMessage::*member) {
  return {name, 1, member, nullptr, nullptr};
}
constexpr MessageField message_field(std::string_view name, std::int16_t LeagueMessage::*member) {
  return {name, 2, nullptr, member, nullptr};
}
constexpr MessageField message_field(std::string_view name, std::int32_t LeagueMessage::*member) {
  return {name, 4, nullptr, nullptr, member};
}

struct PlacedField {
  std::uint16_t offset;
  MessageField field;
};

// ---- local record (<account>.MSG) ----
inline constexpr std::array<PlacedField, 15> kLocalRecordFields{{
    {0, message_field("from_account", &LeagueMessage::from_account)},
    {2, message_field("from_realm", &LeagueMessage::from_realm)},
    {4, message_field("action", &LeagueMessage::action)},
    {5, message_field("gold_delta", &LeagueMessage::gold_delta)},
    {9, message_field("bank_delta", &LeagueMessage::bank_delta)},
    {13, message_field("experience_delta", &LeagueMessage::experience_delta)},
    {17, message_field("item_number", &LeagueMessage::item_number)},
    {19, message_field("item_count", &LeagueMessage::item_count)},
    {21, message_field("gems_delta", &LeagueMessage::gems_delta)},
    {23, message_field("defense_delta", &LeagueMessage::defense_delta)},
    {25, message_field("strength_delta", &LeagueMessage::strength_delta)},
    {27, message_field("charm_delta", &LeagueMessage::charm_delta)},
    {29, message_field("hit_points_delta", &LeagueMessage::hit_points_delta)},
    {31, message_field("max_hit_points_delta", &LeagueMessage::max_hit_points_delta)},
    {33, message_field("kills_delta", &LeagueMessage::kills_delta)},
}};
constexpr std::size_t kLocalTextLengthOffset = 35;  // 16-bit length, then the text
constexpr std::size_t kLocalRecordFixedSize = 37;

// ---- outbound record (OUT/KESVAMSG.DAT) ----
// The address, then one tagged value for each field that is not 0, then the
// end tag, the 16-bit text length and the text.
inline constexpr std::array<MessageField, 5> kOutboundAddressFields{{
    message_field("to_realm", &LeagueMessage::to_realm),
    message_field("to_account", &LeagueMessage::to_account),
    message_field("from_account", &LeagueMessage::from_account),
    message_field("from_realm", &LeagueMessage::from_realm),
    message_field("action", &LeagueMessage::action),
}};
constexpr std::size_t kOutboundAddressSize = 9;

// A tagged value is written when `value` is not 0; `companion` (width 0 when
// there is none) follows it under the same tag.
struct TaggedField {
  char tag;
  MessageField value;
  MessageField companion;
};

inline constexpr std::array<TaggedField, 11> kOutboundTaggedFields{{
    {'G', message_field("gold_delta", &LeagueMessage::gold_delta), {}},
    {'B', message_field("bank_delta", &LeagueMessage::bank_delta), {}},
    {'E', message_field("experience_delta", &LeagueMessage::experience_delta), {}},
    {'I', message_field("item_number", &LeagueMessage::item_number),
     message_field("item_count", &LeagueMessage::item_count)},
    {'J', message_field("gems_delta", &LeagueMessage::gems_delta), {}},
    {'D', message_field("defense_delta", &LeagueMessage::defense_delta), {}},
    {'M', message_field("strength_delta", &LeagueMessage::strength_delta), {}},
    {'}', message_field("charm_delta", &LeagueMessage::charm_delta), {}},
    {'H', message_field("hit_points_delta", &LeagueMessage::hit_points_delta), {}},
    {';', message_field("max_hit_points_delta", &LeagueMessage::max_hit_points_delta), {}},
    {'K', message_field("kills_delta", &LeagueMessage::kills_delta), {}},
}};
constexpr char kOutboundEndTag = '*';

// The record bytes; a text longer than kMessageTextRoom is cut to it.
std::string encode_local_record(const LeagueMessage& message);
std::string encode_outbound_record(const LeagueMessage& message);

enum class RecordStatus {
  Complete,   // `size` bytes made one record
  Short,      // the bytes end inside the record
  Malformed,  // an outbound record with a tag that is not in the table
};

struct RecordRead {
  RecordStatus status = RecordStatus::Short;
  std::size_t size = 0;
};

// Reads one record from the front of `bytes` into `message` (only when it is
// complete; otherwise `message` is left as it was). The fields a record does
// not carry keep their values: outbound value fields not tagged become 0.
// A text longer than kMessageTextRoom keeps its first kMessageTextRoom bytes.
RecordRead decode_local_record(std::string_view bytes, LeagueMessage& message);
RecordRead decode_outbound_record(std::string_view bytes, LeagueMessage& message);

}  // namespace kes
