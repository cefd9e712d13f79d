// The monster of a monster fight.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kes {

constexpr int kMonsterTextLines = 8;
// Text lines 0-5 describe the monster; these two say how it dies and how it
// kills a warrior.
constexpr int kDeathCryLine = 6;
constexpr int kVictoryPhraseLine = 7;
constexpr std::int8_t kMonsterMale = 0;
constexpr std::int8_t kMonsterFemale = 5;

struct MonsterRecord {
  std::string name;  // up to 30 characters (20 entered)
  std::int8_t sex = kMonsterMale;  // not used by the fight
  std::array<std::string, kMonsterTextLines> text;  // up to 79 characters each
  // The fight screen is MONS followed by this number in four digits.
  std::int16_t screen_number = 0;
  std::int16_t hit_points = 0;
  std::int16_t spare_a = 0;  // carried from the monster's record, not used
  std::string weapon;  // up to 30 characters
  std::string armour;  // up to 30 characters, not shown by the fight
  std::int16_t defense = 0;
  std::int16_t strength = 0;  // attack strength
  std::int32_t gold = 0;
  std::int16_t gems = 0;
  std::int32_t experience = 0;
  std::int16_t spare_b = 0;  // carried from the monster's record, not used
};

}  // namespace kes
