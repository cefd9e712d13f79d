// One warrior: the host game's fields, the module's inventory slots,
// descriptions and day counters. Field order follows the host's record.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/fixed_text.h"

namespace kes {

constexpr int kInventorySlots = 20;
constexpr int kDescriptionLines = 6;
constexpr int kLineBytes = 80;
constexpr std::int8_t kDeadMarker = 5;

// A description, death or kill line: up to 79 characters and a NUL. A line
// read from a file may fill all 80 bytes; read it through line_text.
using TextLine = std::array<char, kLineBytes>;

inline std::string_view line_text(const TextLine& line) {
  return {line.data(), strnlen(line.data(), line.size())};
}
// Puts `text` (cut to 79 characters) into `line` and clears the rest.
inline void set_line(TextLine& line, std::string_view text) {
  const std::size_t n = std::min(text.size(), line.size() - 1);
  line.fill('\0');
  std::memcpy(line.data(), text.data(), n);
}

struct PlayerRecord {
  FixedText<20> name;        // as the host keeps it, with backquote colour codes
  FixedText<20> plain_name;  // name without colour codes; made on each load
  FixedText<50> real_name;
  std::int16_t hit_points = 0;
  std::int16_t host_reserved_1 = 0;
  std::int16_t host_reserved_2 = 0;
  std::int16_t max_hit_points = 0;
  std::int16_t weapon_number = 0;
  FixedText<20> weapon_name;
  std::int16_t host_reserved_3 = 0;
  std::int16_t forest_fights = 0;
  std::int16_t player_fights = 0;
  std::int32_t gold = 0;
  std::int32_t bank_gold = 0;
  std::int16_t defense = 0;
  std::int16_t strength = 0;
  std::int16_t charm = 0;
  std::int16_t host_reserved_4 = 0;
  std::int16_t host_reserved_5 = 0;
  std::int16_t level = 0;
  std::int16_t host_reserved_6 = 0;
  FixedText<20> armour_name;
  std::int16_t armour_number = 0;
  std::int8_t dead = 0;  // kDeadMarker = dead
  std::int8_t host_reserved_7 = 0;
  std::int16_t gems = 0;
  std::int32_t experience = 0;
  std::int8_t sex = 0;  // 1 = female
  std::int8_t host_reserved_8 = 0;
  std::int16_t host_reserved_9 = 0;
  std::int16_t lays = 0;
  std::int16_t host_reserved_10 = 0;
  std::int8_t on_now = 0;
  std::int16_t host_day = 0;
  FixedText<5> host_reserved_11;
  std::int8_t skill_focus = 0;  // 1 Warrior, 2 Mystical, else Thieving
  std::int16_t horse = 0;
  FixedText<25> host_reserved_12;
  std::int16_t married_to = -1;
  std::int16_t kids = 0;
  std::int16_t game_wins = 0;
  std::array<std::int8_t, 3> skill_points{};  // death knight, mystical, thieving
  std::array<std::int8_t, 3> use_points{};
  std::int8_t host_reserved_13 = 0;
  std::int16_t host_reserved_14 = 0;
  std::int32_t host_reserved_15 = 0;
  std::int16_t player_kills = 0;
  std::int16_t host_reserved_16 = 0;
  std::array<std::int8_t, 5> host_reserved_17{};

  std::int16_t account = 0;
  std::int16_t is_npc = 0;
  std::array<std::int16_t, kInventorySlots> item_number{};
  std::array<std::int16_t, kInventorySlots> item_count{};
  std::array<std::array<char, kLineBytes>, kDescriptionLines> description{};
  std::array<char, kLineBytes> death_line{};
  std::array<char, kLineBytes> kill_line{};
  std::int16_t realm = 0;
  std::int16_t fights_today = 0;
  std::int32_t gold_sent_today = 0;
  std::int16_t gems_sent_today = 0;
  std::int16_t items_sent_today = 0;
  std::int16_t resurrections_today = 0;
  std::int16_t record_day = 0;
  std::int16_t day_seen = 0;
};

}  // namespace kes
