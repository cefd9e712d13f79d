/*
 * Turns payments into service percentages and a summoned monster's strength. service_percentage
 * applies a PercentRule at the target's level. monster_tier and strength_factor reduce a payment
 * and a random draw to one factor, and monster_values grows each monster value exponentially from
 * that factor. monster_text and default_summoned_monster supply the monster that a message
 * carries.
 */
#include "town/service_rules.h"

#include <algorithm>
#include <cmath>

#include "combat/monster.h"

namespace kes {

// For kAssaultHitPoints at level 4, a payment of 30,000 is 20,000 over the minimum with a divisor
// of 2,000, giving a quotient of 10 plus base 25: 35, under the cap of 90. Only the cap is
// applied; nothing keeps the result from going below base.
std::int16_t service_percentage(const PercentRule& rule, std::int32_t paid, std::int16_t level) {
  const std::int64_t divisor = std::int64_t{std::max<std::int16_t>(level, 1)} * rule.divisor;
  const std::int64_t over = std::int64_t{paid} - rule.minimum;
  std::int64_t value = 0;
  switch (rule.shape) {
    case PercentShape::Plain:
      value = over / divisor;
      break;
    case PercentShape::DoubledDifference:
      value = 2 * over / divisor;
      break;
    case PercentShape::FiveTimesQuotient:
      value = 5 * (over / divisor);
      break;
  }
  value += rule.base;
  return static_cast<std::int16_t>(std::min<std::int64_t>(value, rule.cap));
}

// Halves paid / 5000 until it falls below 2: 40,000 gives 8, 4, 2, 1 and tier 4, and anything
// under 10,000 stays at tier 1.
int monster_tier(std::int32_t paid) {
  constexpr int kTopTier = 12;
  std::int32_t q = paid / kMonsterMinimumGold;
  int tier = 1;
  while (q >= 2 && tier < kTopTier) {
    q /= 2;
    ++tier;
  }
  return tier;
}

// Tier 4 with a draw of 40 gives 4.2.
float strength_factor(int tier, int draw) {
  return static_cast<float>(tier) - 0.2f + static_cast<float>(draw) / 100.0f;
}

// Each value is scale × e^(rate × x), truncated by the cast.
MonsterValues monster_values(float x) {
  const double factor = x;
  auto grown = [factor](double scale, double rate) { return scale * std::exp(rate * factor); };
  MonsterValues values;
  values.hit_points = static_cast<std::int16_t>(grown(6.0845212284, 0.569215969839));
  values.defense = static_cast<std::int16_t>(grown(5.05128930585, 0.502844675667));
  values.gold = static_cast<std::int32_t>(grown(61.1458701501, 0.721893902198));
  values.experience = static_cast<std::int32_t>(grown(2.17653674455, 0.876581006215));
  return values;
}

std::string monster_text(const MonsterRecord& monster) {
  constexpr std::string_view kSeparator = " ~|";
  std::string text;
  auto field = [&text, kSeparator](std::string_view value) {
    text += value;
    text += kSeparator;
  };
  if (monster.sex == kMonsterFemale) field(std::string(1, static_cast<char>(kMonsterFemale)));
  field(monster.name);
  field(monster.weapon);
  field(monster.armour);
  for (const std::string& line : monster.text) field(line);
  return text;
}

MonsterRecord default_summoned_monster() {
  MonsterRecord monster;
  monster.name = "Evil Mist";
  monster.sex = kMonsterMale;
  monster.text = {"The evil mist is hard to see, but when the light",
                  "catches it just right there is a ghostly image of",
                  "a fallen warrior.  That warrior is you...",
                  "",
                  "",
                  "",
                  "The mist evaporates before your eyes.",
                  "As the mist defeats you, your soul is absorbed into it."};
  monster.weapon = "Breath";
  monster.armour = "Magic";
  return monster;
}

}  // namespace kes
