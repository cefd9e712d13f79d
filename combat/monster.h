// The monster of a monster fight.
#pragma once

#include <cstdint>
#include <string>

namespace kes {

struct MonsterRecord {
  std::string name;
  std::int16_t hit_points = 0;
  std::int16_t strength = 0;
  std::int16_t defense = 0;
};

}  // namespace kes
