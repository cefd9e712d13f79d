// The text a summoned monster travels in, as another realm sends it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "combat/monster_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kes::MonsterRecord monster = kes::read_monster_text(text);
  if (monster.name.size() > 30 || monster.weapon.size() > 30 || monster.armour.size() > 30) __builtin_trap();
  for (const auto& line : monster.text) {
    if (line.size() > 79) __builtin_trap();
  }
  return 0;
}
