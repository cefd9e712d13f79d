// The text a summoned monster travels in: its name, weapon, armour and eight
// text lines, each field followed by " ~|". A female monster's text starts
// with the character of code 5 and " ~|" before the name.
#pragma once

#include <string_view>

#include "combat/monster.h"

namespace kes {

// The marker that opens a female monster's text.
inline constexpr char kFemaleMonsterMarker = '\x05';

// Reads the monster of `text` into a record whose numbers are all 0. The
// text is split at every '~' and '|' (a run of them is one separator, those
// at the start are skipped) and the fields are taken as they stand, blanks
// included: "Evil Mist ~|Breath ~|" gives the name "Evil Mist " and the
// weapon "Breath ". The fields are, in order, the name, the weapon, the
// armour, text lines 0-5, the death cry (line 6) and the victory phrase
// (line 7); a field the text does not hold is empty, fields past the
// eleventh are ignored. The name, weapon and armour keep their first 30
// bytes, each text line its first 79.
MonsterRecord read_monster_text(std::string_view text);

}  // namespace kes
