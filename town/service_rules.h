// The arithmetic of the town's paid services: what a payment buys at the
// friar's, the terrorist's and the conjurer's, and the strength of a
// summoned monster. Plain functions of values; the screens ask and print.
#pragma once

#include <cstdint>
#include <string>

namespace kes {

struct MonsterRecord;

// How a payment P at level L becomes a percentage:
//   Plain               (P - minimum) / (L x divisor) + base
//   DoubledDifference   2 x (P - minimum) / (L x divisor) + base
//   FiveTimesQuotient   5 x ((P - minimum) / (L x divisor)) + base
// each quotient truncated, then cut to `cap`. Products are formed at full
// width (L x 5000 passes 16 bits from level 7 on).
enum class PercentShape { Plain, DoubledDifference, FiveTimesQuotient };

struct PercentRule {
  std::int32_t minimum;
  std::int32_t divisor;
  std::int32_t base;
  std::int32_t cap;
  PercentShape shape = PercentShape::Plain;
};

// A level below 1 (a damaged record) counts as level 1, so that no record
// can make the divisor 0 or turn harm into help.
std::int16_t service_percentage(const PercentRule& rule, std::int32_t paid, std::int16_t level);

namespace rules {
// The friar.
inline constexpr PercentRule kCleanHitPoints{1000, 1000, 1, 100};
inline constexpr PercentRule kCleanMaxHitPoints{1000, 5000, 1, 100};
inline constexpr PercentRule kSendFoodHitPoints{1000, 1000, 10, 100};
inline constexpr PercentRule kSendFoodCharm{1000, 5000, 1, 100};
inline constexpr PercentRule kDonateBank{5000, 5000, 5, 100};
inline constexpr PercentRule kExorcismCharm{10000, 1000, 5, 100};
inline constexpr PercentRule kExorcismDefense{10000, 5000, 1, 100};
// The terrorist.
inline constexpr PercentRule kAssaultHitPoints{10000, 500, 25, 90};
inline constexpr PercentRule kRobBank{20000, 1000, 25, 100};
inline constexpr PercentRule kPoisonDefense{20000, 2000, 1, 30};
inline constexpr PercentRule kPoisonHitPoints{20000, 1000, 20, 90, PercentShape::DoubledDifference};
inline constexpr PercentRule kBombBank{50000, 2000, 15, 100};
// The conjurer.
inline constexpr PercentRule kHopeStrength{5000, 1000, 1, 100};
inline constexpr PercentRule kHopeGems{5000, 1000, 1, 100};
inline constexpr PercentRule kLiftCurseDefense{10000, 1000, 1, 100};
inline constexpr PercentRule kLiftCurseCharm{10000, 1000, 1, 100};
inline constexpr PercentRule kPlagueStrength{50000, 2000, 2, 20};
inline constexpr PercentRule kPlagueCharm{50000, 1000, 1, 50};
inline constexpr PercentRule kRainFireBank{50000, 1000, 5, 100, PercentShape::FiveTimesQuotient};
inline constexpr PercentRule kRainFireGems{50000, 1000, 1, 100};
inline constexpr PercentRule kInfectMaxHitPoints{20000, 2000, 1, 30};
inline constexpr PercentRule kInfectHitPoints{20000, 1000, 20, 90, PercentShape::DoubledDifference};
}  // namespace rules

// ---- the summoned monster ----

inline constexpr std::int32_t kMonsterMinimumGold = 5000;

// The strength tier 1 to 12: one more than the whole base-2 logarithm of
// paid / 5000, at most 12.
int monster_tier(std::int32_t paid);
// x = tier - 0.2 + draw / 100 in single precision, draw being 0 to 40.
float strength_factor(int tier, int draw);

struct MonsterValues {
  std::int16_t hit_points = 0;  // also the maximum hit points
  std::int16_t defense = 0;     // also the strength
  std::int32_t gold = 0;
  std::int32_t experience = 0;
};
MonsterValues monster_values(float strength_factor);

// The monster as it travels in a message's text: a female monster's marker
// (code 5) first, then name, weapon, armour and the eight lines, each
// followed by " ~|".
std::string monster_text(const MonsterRecord& monster);
// The monster of an unedited designer.
MonsterRecord default_summoned_monster();

}  // namespace kes
