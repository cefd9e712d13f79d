/*
 * Checks the item record's byte layout and the item list text format against each other. It covers
 * field offsets taken from item_fields, one record's encode and decode with little-endian numbers
 * and cut, zero-ended texts, and the whole file as a two-byte count followed by 701-byte records.
 * It also covers the text listing that parse_item_list reads and format_item_list writes back. The
 * error cases pin each message exactly, with the number of the source line where the mistake sits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trade/item_list.h"
#include "trade/item_record.h"

namespace kes {
namespace {

// Finds the nth field, counting from 0, whose key matches, so repeated keys such as the six "text"
// fields can be told apart. nth goes down only on a match, so nth 5 returns the sixth "text".
// Gives -1 when there are fewer matches.
int offset_of(const char* key, int nth = 0) {
  for (const ItemField& field : item_fields()) {
    if (std::strcmp(field.key, key) == 0 && nth-- == 0) return item_field_offset(field);
  }
  return -1;
}

// Offsets follow from the sizes. Name takes 31 bytes (30 characters and a terminator) and each
// text slot 80, so the sixth text starts at 31 + 5 × 80 = 431 and used_text at 511. Price takes 4
// bytes and each later field 2, ending with experience_dice at 699 in a 701-byte record.
TEST(ItemRecordLayout, FieldsSitWhereTheFilesHaveThem) {
  const struct {
    const char* key;
    int nth;
    int offset;
  } expected[] = {
      {"name", 0, 0},           {"text", 0, 31},           {"text", 5, 431},
      {"used_text", 0, 511},    {"spent_text", 0, 591},    {"screen", 0, 671},
      {"unused_673", 0, 673},   {"price", 0, 675},         {"gem_value", 0, 679},
      {"unused_681", 0, 681},   {"uses", 0, 683},          {"defense_dice", 0, 685},
      {"strength_dice", 0, 687}, {"hit_point_dice", 0, 689}, {"max_hit_point_dice", 0, 691},
      {"charm_dice", 0, 693},   {"gold_dice", 0, 695},     {"gem_dice", 0, 697},
      {"experience_dice", 0, 699},
  };
  for (const auto& e : expected) EXPECT_EQ(offset_of(e.key, e.nth), e.offset) << e.key;
}

TEST(ItemRecordLayout, EncodesLittleEndianAndTerminatesTexts) {
  ItemRecord item;
  item.name = std::string(40, 'N');  // cut to 30 characters
  item.lines[7] = "gone";
  item.price = 0x01020304;
  item.experience_dice = -2;
  const auto bytes = encode_item(item);
  // Byte 29 is the 30th kept character and byte 30 is the terminator, so the 40-character name is
  // cut with room for its zero.
  EXPECT_EQ(bytes[29], 'N');
  EXPECT_EQ(bytes[30], 0);
  // lines[7] is stored at spent_text's offset, 591.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[591])), "gone");
  // 0x01020304 is stored low byte first: 0x04 at 675, 0x01 at 678.
  EXPECT_EQ(bytes[675], 0x04);
  EXPECT_EQ(bytes[678], 0x01);
  // -2 as a 16-bit two's complement value is 0xFFFE, stored low byte first.
  EXPECT_EQ(bytes[699], 0xFE);
  EXPECT_EQ(bytes[700], 0xFF);

  const ItemRecord back = decode_item(bytes);
  EXPECT_EQ(back.name, std::string(30, 'N'));
  EXPECT_EQ(back.lines[7], "gone");
  EXPECT_EQ(back.price, 0x01020304);
  EXPECT_EQ(back.experience_dice, -2);
}

// A file of n records is 2 + n × 701 bytes. Record 1 starts right after the count, at 2, and
// record 2 holds "Second" at item_record_offset(2).
TEST(ItemFile, CountThenRecordsFromOne) {
  std::vector<ItemRecord> items(2);
  items[0].name = "First";
  items[1].name = "Second";
  const auto bytes = encode_item_file(items);
  ASSERT_EQ(bytes.size(), 2u + 2 * 701);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(item_record_offset(1), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[item_record_offset(2)])), "Second");

  const auto back = decode_item_file(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, items);

  // Losing the last byte, or having too few bytes for the count, makes decoding give nothing
  // rather than a partial list.
  const std::vector<std::uint8_t> short_file(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(decode_item_file(short_file).has_value());
  EXPECT_FALSE(decode_item_file(std::vector<std::uint8_t>{1}).has_value());
}

constexpr const char* kList = R"(# demo
treasure 2
  name        Short Sword
  text        A short blade.
  text
  text        Third line.
  price       400
  uses        0
  strength_dice 1

special 6
  name        Healing Potion
  used_text   You feel better.
  spent_text  "  The flask is empty."
  uses        3
  hit_point_dice 4
)";

// Item numbers choose the record slot, so "treasure 2" makes a two-record list whose record 1
// stays empty, and "special 6" makes six records. A bare "text" still takes a line, leaving it
// empty. A quoted value keeps its leading spaces.
TEST(ItemList, ParsesItemsIntoTheirFilesWithGapsEmpty) {
  const ItemListResult result = parse_item_list(kList);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.list.treasure.size(), 2u);
  EXPECT_EQ(result.list.treasure[0], ItemRecord{});
  const ItemRecord& sword = result.list.treasure[1];
  EXPECT_EQ(sword.name, "Short Sword");
  EXPECT_EQ(sword.lines[0], "A short blade.");
  EXPECT_EQ(sword.lines[1], "");
  EXPECT_EQ(sword.lines[2], "Third line.");
  EXPECT_EQ(sword.price, 400);
  EXPECT_EQ(sword.strength_dice, 1);
  ASSERT_EQ(result.list.special.size(), 6u);
  const ItemRecord& potion = result.list.special[5];
  EXPECT_EQ(potion.lines[kItemUsedLine], "You feel better.");
  EXPECT_EQ(potion.lines[kItemSpentLine], "  The flask is empty.");
  EXPECT_EQ(potion.uses, 3);
  EXPECT_EQ(potion.hit_point_dice, 4);
}

// Formatting both lists and parsing the result again must give the same records, empty gaps and
// the quoted spent text included.
TEST(ItemList, ListingParsesBackToTheSameRecords) {
  const ItemListResult first = parse_item_list(kList);
  ASSERT_TRUE(first.ok());
  const std::string listed = format_item_list(first.list.treasure, "treasure") + "\n" +
                             format_item_list(first.list.special, "special");
  const ItemListResult second = parse_item_list(listed);
  ASSERT_TRUE(second.ok()) << second.error << "\n" << listed;
  EXPECT_EQ(second.list.treasure, first.list.treasure);
  EXPECT_EQ(second.list.special, first.list.special);
}

// Box-drawing characters in the UTF-8 source are stored as their code page 437 bytes and are
// turned back into the same characters when listed.
TEST(ItemList, BoxCharactersBecomeCodePage437) {
  const ItemListResult result = parse_item_list("treasure 1\n  name ░Rune▓\n");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.list.treasure[0].name, "\xB0Rune\xB2");
  EXPECT_NE(format_item_list(result.list.treasure, "treasure").find("░Rune▓"), std::string::npos);
}

TEST(ItemList, ReportsTheLineOfAMistake) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"name Sword\n", "line 1: \"name\" before the first \"treasure\" or \"special\" line"},
      {"treasure 1\n  colour red\n", "line 2: unknown key \"colour\""},
      {"treasure 0\n", "line 1: item number must be 1 to 32767"},
      {"special x\n", "line 1: item number must be 1 to 32767"},
      {"treasure 1\ntreasure 1\n", "line 2: treasure 1 is described twice"},
      {"treasure 1\n  uses 40000\n", "line 2: \"40000\" is not a number from -32768 to 32767"},
      {"treasure 1\n  price 12g\n", "line 2: \"12g\" is not a number from -2147483648 to 2147483647"},
      {"treasure 1\n  name 1234567890123456789012345678901\n", "line 2: name is longer than 30 characters"},
      {"treasure 1\ntext\ntext\ntext\ntext\ntext\ntext\ntext\n", "line 8: more than six \"text\" lines"},
      {"treasure 1\n  name a\xE2\x82\xACz\n", "line 2: character at column 2 has no code page 437 form"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_item_list(c.text).error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace kes
