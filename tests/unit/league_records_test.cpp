// The local and outbound message records, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "league/message_records.h"

namespace kes {
namespace {

// Two's complement, low byte first: -3 becomes 0xFFFD, written as FD FF.
std::string le16(int value) {
  const auto bits = static_cast<unsigned>(value) & 0xFFFFu;
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}
// Same for 32 bits: -800 becomes 0xFFFFFCE0, written as E0 FC FF FF.
std::string le32(long value) {
  const auto bits = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
  return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
          static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
}
std::string byte(int value) { return std::string(1, static_cast<char>(value)); }

// Every value field is non-zero, so every outbound tag appears. The text is 12 bytes, the same
// number as target_account.
LeagueMessage full_message() {
  LeagueMessage m;
  m.to_realm = 3;
  m.to_account = 12;
  m.from_account = 7;
  m.from_realm = 2;
  m.action = 1;
  m.gold_delta = -800;
  m.bank_delta = 70000;
  m.experience_delta = 5;
  m.item_number = 14;
  m.item_count = 2;
  m.gems_delta = -3;
  m.defense_delta = 4;
  m.strength_delta = 5;
  m.charm_delta = 6;
  m.hit_points_delta = -7;
  m.max_hit_points_delta = 8;
  m.kills_delta = 1;
  m.target_account = 12;
  m.text = "Hello\r\nthere";
  return m;
}

// Layout: from_account, from_realm, action byte, gold, bank and experience as 32 bits, then nine
// 16-bit fields from item_number to kills. The 16-bit text length sits at offset 35 (checked in
// TextIsCutToItsRoom), here 12, followed by the text: 37 + 12 bytes in all.
TEST(LocalRecord, EveryFieldAtItsOffset) {
  const std::string expected = le16(7) + le16(2) + byte(1) + le32(-800) + le32(70000) + le32(5) +
                               le16(14) + le16(2) + le16(-3) + le16(4) + le16(5) + le16(6) +
                               le16(-7) + le16(8) + le16(1) + le16(12) + "Hello\r\nthere";
  EXPECT_EQ(encode_local_record(full_message()), expected);
  EXPECT_EQ(expected.size(), 37u + 12u);
}

// Offset 17 holds item_number and offset 19 item_count. The count is written even when the item
// number is 0.
TEST(LocalRecord, ItemCountIsWrittenEvenWithoutItem) {
  LeagueMessage m;
  m.item_count = 9;
  m.text = "CLEAN";
  const std::string record = encode_local_record(m);
  EXPECT_EQ(record.substr(17, 4), le16(0) + le16(9));
}

// The header gives to_realm, to_account, from_account, from_realm and the action byte. Tagged
// fields follow in a fixed order, then "*", the text length and the text.
TEST(OutboundRecord, EveryTagInOrder) {
  const std::string expected = le16(3) + le16(12) + le16(7) + le16(2) + byte(1) +  //
                               "G" + le32(-800) + "B" + le32(70000) + "E" + le32(5) +     //
                               "I" + le16(14) + le16(2) + "J" + le16(-3) + "D" + le16(4) +  //
                               "M" + le16(5) + "}" + le16(6) + "H" + le16(-7) + ";" + le16(8) +
                               "K" + le16(1) + "*" + le16(12) + "Hello\r\nthere";
  EXPECT_EQ(encode_outbound_record(full_message()), expected);
}

// Zero value fields are left out, but "*" with the length and the text always close the record.
TEST(OutboundRecord, AllZeroValuesAreAddressEndTagAndText) {
  LeagueMessage m;
  m.to_realm = -5;
  m.to_account = -5;
  m.from_account = 0;
  m.from_realm = 4;
  m.text = "CLEAN";
  const std::string expected =
      le16(-5) + le16(-5) + le16(0) + le16(4) + byte(0) + "*" + le16(5) + "CLEAN";
  EXPECT_EQ(encode_outbound_record(m), expected);
}

// The "I" tag needs a non-zero item_number; unlike the local record, count 4 alone is dropped. An
// empty text still writes "*" with length 0.
TEST(OutboundRecord, ItemZeroWithACountIsNotWritten) {
  LeagueMessage m;
  m.item_count = 4;
  m.gems_delta = 2;
  const std::string expected =
      le16(0) + le16(0) + le16(0) + le16(0) + byte(0) + "J" + le16(2) + "*" + le16(0);
  EXPECT_EQ(encode_outbound_record(m), expected);
}

// Text over kMessageTextRoom is cut, and the length field holds the cut length.
TEST(MessageRecords, TextIsCutToItsRoom) {
  LeagueMessage m;
  m.text = std::string(kMessageTextRoom + 100, 'x');
  const std::string local = encode_local_record(m);
  EXPECT_EQ(local.size(), 37 + kMessageTextRoom);
  EXPECT_EQ(local.substr(35, 2), le16(static_cast<int>(kMessageTextRoom)));
}

// Decoding reports how many bytes one record took and stops before the trailing "next". Outbound
// decoding sets every untagged field to 0, so a stale 99 in gold_delta does not survive.
TEST(MessageRecords, DecodeGivesBackWhatWasEncoded) {
  const LeagueMessage sent = full_message();
  LeagueMessage local;
  const std::string local_bytes = encode_local_record(sent) + "next";
  const RecordRead local_read = decode_local_record(local_bytes, local);
  EXPECT_EQ(local_read.status, RecordStatus::Complete);
  EXPECT_EQ(local_read.size, local_bytes.size() - 4);
  EXPECT_EQ(encode_local_record(local), encode_local_record(sent));

  LeagueMessage outbound;
  outbound.gold_delta = 99;  // not tagged in a record without gold: becomes 0
  const std::string outbound_bytes = encode_outbound_record(sent);
  EXPECT_EQ(decode_outbound_record(outbound_bytes, outbound).status, RecordStatus::Complete);
  EXPECT_EQ(encode_outbound_record(outbound), outbound_bytes);

  LeagueMessage sparse;
  sparse.kills_delta = 2;
  LeagueMessage decoded;
  decoded.gold_delta = 99;
  decode_outbound_record(encode_outbound_record(sparse), decoded);
  EXPECT_EQ(decoded.gold_delta, 0);
  EXPECT_EQ(decoded.kills_delta, 2);
}

// Every prefix of a whole record reports Short and leaves the message untouched: the text stays
// "kept".
TEST(MessageRecords, CutRecordsAreShortAndLeaveTheBlock) {
  const LeagueMessage sent = full_message();
  const std::string local_bytes = encode_local_record(sent);
  const std::string outbound_bytes = encode_outbound_record(sent);
  for (std::size_t size = 0; size < local_bytes.size(); ++size) {
    LeagueMessage m;
    m.text = "kept";
    EXPECT_EQ(decode_local_record(std::string_view(local_bytes).substr(0, size), m).status,
              RecordStatus::Short)
        << size;
    EXPECT_EQ(m.text, "kept");
  }
  for (std::size_t size = 0; size < outbound_bytes.size(); ++size) {
    LeagueMessage m;
    EXPECT_EQ(decode_outbound_record(std::string_view(outbound_bytes).substr(0, size), m).status,
              RecordStatus::Short)
        << size;
  }
}

// "Z" is no known tag, so the record is Malformed rather than Short.
TEST(MessageRecords, UnknownTagIsMalformed) {
  const std::string bytes = le16(1) + le16(1) + le16(1) + le16(1) + byte(0) + "Z" + le16(1) + "*";
  LeagueMessage m;
  EXPECT_EQ(decode_outbound_record(bytes, m).status, RecordStatus::Malformed);
}

// A stored length of 4000 exceeds the room. The read consumes all 37 + 4000 bytes but keeps only
// kMessageTextRoom characters, and the trailing "z" is left for the next record.
TEST(MessageRecords, OverlongStoredTextKeepsItsRoomAndSkipsTheRest) {
  const std::string bytes = std::string(35, '\0') + le16(4000) + std::string(4000, 'y') + "z";
  LeagueMessage m;
  const RecordRead read = decode_local_record(bytes, m);
  EXPECT_EQ(read.status, RecordStatus::Complete);
  EXPECT_EQ(read.size, 37u + 4000u);
  EXPECT_EQ(m.text.size(), kMessageTextRoom);
}

// Files from other realms may hold anything: reading random bytes record by
// record ends on a short or malformed record and never reads past the end.
TEST(MessageRecords, RandomBytesNeverReadPastTheEnd) {
  // A fixed seed makes every run the same. The sizes run from 0 to 96 + 160 bytes.
  unsigned state = 2024;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int size = round % 97 + (round % 5) * 40;
    for (int i = 0; i < size; ++i) {
      state = state * 1103515245u + 12345u;
      // Mostly tags and small numbers, so that records get far.
      const int pick = static_cast<int>((state >> 16) % 16);
      bytes.push_back(pick < 11 ? kOutboundTaggedFields[static_cast<std::size_t>(pick)].tag
                                : static_cast<char>(state >> 8 & 0x07));
    }
    // Both decoders walk the bytes record by record. A positive size guarantees progress, and the
    // bound check catches any read past the end.
    for (auto decode : {&decode_local_record, &decode_outbound_record}) {
      std::size_t at = 0;
      while (at < bytes.size()) {
        LeagueMessage m;
        const RecordRead read = decode(std::string_view(bytes).substr(at), m);
        if (read.status != RecordStatus::Complete) break;
        ASSERT_GT(read.size, 0u);
        at += read.size;
        ASSERT_LE(at, bytes.size());
      }
    }
  }
}

}  // namespace
}  // namespace kes
