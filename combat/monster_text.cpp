/*
 * Splits the text a summoned monster travels in into a MonsterRecord. FieldReader hands out the
 * runs of text between separator characters, one per call, as strtok would. read_monster_text
 * takes them in a fixed order and cuts each to its byte limit: the optional marker field, the
 * name, the weapon, the armour and then the eight text lines. The record's numbers keep their
 * defaults.
 */
#include "combat/monster_text.h"

#include <algorithm>
#include <string>

namespace kes {

namespace {

constexpr std::string_view kSeparators = "~|";
constexpr std::size_t kShortFieldBytes = 30;  // name, weapon, armour
constexpr std::size_t kLineBytes = 79;

// The fields of `text`, one after the other, as strtok would find them.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  std::string_view next() {
    const std::size_t start = rest_.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) {
      // Once no field is left, rest_ stays empty, so every later call also returns an empty field;
      // this is how missing fields read as empty.
      rest_ = {};
      return {};
    }
    rest_.remove_prefix(start);
    // A last field with no separator after it makes find_first_of return npos, and min turns that
    // into the field's full length: "Mist" gives end 4.
    const std::size_t end = std::min(rest_.find_first_of(kSeparators), rest_.size());
    const std::string_view field = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return field;
  }

 private:
  std::string_view rest_;
};

std::string cut(std::string_view field, std::size_t bytes) {
  return std::string(field.substr(0, bytes));
}

}  // namespace

MonsterRecord read_monster_text(std::string_view text) {
  MonsterRecord monster;
  FieldReader fields(text);
  if (!text.empty() && text.front() == kFemaleMonsterMarker) {
    monster.sex = kMonsterFemale;
    // The marker's field runs up to the first separator, so anything before that separator is
    // dropped along with the marker.
    fields.next();  // the marker's own field
  }
  monster.name = cut(fields.next(), kShortFieldBytes);
  monster.weapon = cut(fields.next(), kShortFieldBytes);
  monster.armour = cut(fields.next(), kShortFieldBytes);
  for (std::string& line : monster.text) line = cut(fields.next(), kLineBytes);
  return monster;
}

}  // namespace kes
