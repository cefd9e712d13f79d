// The arithmetic of items, spells and the trader, by tables of cases.
#include <gtest/gtest.h>

#include <limits>

#include "trade/inventory.h"
#include "trade/item_rules.h"
#include "trade/spell_rules.h"
#include "trade/trader_rules.h"

namespace kes {
namespace {

// The fee is the amount times the float fraction, truncated. 0.02f is stored a little below 0.02,
// so 1,000 gives 19, not 20. The int32 maximum gives 42,949,671 and does not wrap. The cases also
// fix the limits: a fraction of zero, below zero or NaN takes nothing, and a fraction above one
// takes the whole amount.
TEST(TraderRules, FeeFromTheSinglePrecisionFraction) {
  struct Case {
    float fraction;
    std::int32_t amount;
    std::int32_t fee;
  };
  const Case cases[] = {
      {0.02f, 1000, 19},  // 0.0199999995529651641845703125 x 1,000
      {0.02f, 50, 0},     // 0.99999997 truncated
      {0.02f, 100, 1},
      {0.02f, 0, 0},
      {0.02f, 2147483647, 42949671},
      {0.05f, 1000, 50},
      {0.0f, 1000, 0},
      {-0.5f, 1000, 0},    // a negative percentage never pays the sender
      {1.5f, 1000, 1000},  // nor takes more than was sent
      {std::numeric_limits<float>::quiet_NaN(), 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fraction << " x " << c.amount);
    EXPECT_EQ(transfer_fee(c.fraction, c.amount), c.fee);
  }
}

// The cases fit one rule: a transfer is over the limit when sent plus amount exceeds the limit.
// Reaching the limit exactly is allowed (999,000 + 1,000 against 1,000,000). A limit of -1 never
// refuses, and a limit of 0 refuses even one. The int64 fields keep the sums from overflowing.
TEST(TraderRules, DayLimits) {
  struct Case {
    std::int64_t sent, amount, limit;
    bool over;
  };
  const Case cases[] = {
      {999000, 1000, 1000000, false}, {999000, 1001, 1000000, true}, {0, 1000001, 1000000, true},
      {999000, 2000000, -1, false},   {32767, 32767, -1, false},     {24, 1, 25, false},
      {25, 1, 25, true},              {5, 1, 5, true},               {4, 1, 5, false},
      {0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sent << " + " << c.amount << " / " << c.limit);
    EXPECT_EQ(over_day_limit(c.sent, c.amount, c.limit), c.over);
  }
}

// Each request counts one at once and a visit to the wares one more.
int buy_screens_in_a_day(std::int8_t limit, int requests) {
  // The count is int8 and saturates at 127 (see the last check below). So a long run of refused
  // requests sticks at 127 and never turns negative.
  std::int8_t count = 0;
  int screens = 0;
  for (int i = 0; i < requests; ++i) {
    // The wares are judged on the count before this request is added. With limit 3, the count goes
    // 0 to 2 after the first screen and 2 to 4 after the second. The third request starts at 4, so
    // there are two screens, matching the expected results.
    const std::int8_t before = count;
    count = counted_once_more(count);
    if (may_see_wares(before, limit)) {
      ++screens;
      count = counted_once_more(count);
    }
  }
  return screens;
}

TEST(TraderRules, TraderBuyCountsTwoPerVisitToTheWares) {
  EXPECT_EQ(buy_screens_in_a_day(0, 5), 0);
  EXPECT_EQ(buy_screens_in_a_day(1, 5), 1);
  EXPECT_EQ(buy_screens_in_a_day(2, 5), 1);
  EXPECT_EQ(buy_screens_in_a_day(3, 5), 2);
  EXPECT_EQ(buy_screens_in_a_day(4, 5), 2);
  EXPECT_EQ(buy_screens_in_a_day(5, 5), 3);
  // Refused requests keep counting but never wrap round to open the wares.
  EXPECT_EQ(buy_screens_in_a_day(3, 1000), 2);
  EXPECT_EQ(counted_once_more(127), 127);
}

// A sale brings 70% of the price, or 90% with 20 as the second argument. For the int32 maximum,
// 2,147,483,647 x 90 / 100 truncates to 1,932,735,282 without overflow. Stat changes clamp to the
// int16 range, and the purse clamps to the int32 maximum.
TEST(ItemRules, SaleOffersAndSaturatingChanges) {
  EXPECT_EQ(sale_gold(1000, 0), 700);
  EXPECT_EQ(sale_gold(1000, 20), 900);
  EXPECT_EQ(sale_gold(2147483647, 20), 1932735282);
  EXPECT_EQ(sale_gem_range(3), 5);
  EXPECT_EQ(sale_gem_range(32767), 32767);
  EXPECT_EQ(add_to_stat(32000, 1000), 32767);
  EXPECT_EQ(add_to_stat(-32000, -1000), -32768);
  EXPECT_EQ(add_to_stat(10, -4), 6);
  EXPECT_EQ(add_to_purse(2147483000, 1000), 2147483647);
  EXPECT_EQ(dice_total(1638350), 32767);
}

TEST(ItemRules, DiceRollWithinTheirRange) {
  struct Case {
    int dice, sides, low, high;
  };
  const Case cases[] = {
      {0, 50, 0, 0}, {-2, 50, -100, 0}, {2, 50, 0, 100}, {1, 8, 0, 8}, {-1, 8, -8, 0}, {32767, 50, 0, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dice << "d" << c.sides);
    // The flag is set by any nonzero roll, so it checks that the dice actually vary. It starts
    // true for 0d50, whose only possible roll is 0.
    bool reached_low = c.low == 0 && c.high == 0;
    for (int i = 0; i < 200; ++i) {
      const std::int16_t roll = roll_dice(c.dice, c.sides);
      ASSERT_GE(roll, c.low);
      ASSERT_LE(roll, c.high);
      if (roll != 0) reached_low = true;
    }
    EXPECT_TRUE(reached_low);  // the dice do roll
  }
}

// Strength is clamped to 32,767 when added, but the full 50 comes off on removal. So the warrior
// ends at 32,717, not back at 32,760. Gold, which never hit a bound, returns exactly to 100.
TEST(ItemRules, EffectsComeAndGoByTheRolledAmounts) {
  PlayerRecord player;
  player.strength = 32760;
  player.gold = 100;
  ItemEffects effects;
  effects.strength = 50;
  effects.gold = -8;
  apply_item_effects(player, effects, +1);
  EXPECT_EQ(player.strength, 32767);
  EXPECT_EQ(player.gold, 92);
  apply_item_effects(player, effects, -1);
  EXPECT_EQ(player.strength, 32717);
  EXPECT_EQ(player.gold, 100);
}

// Recipes ignore letter case but not letter order: DE fails even at level 12. A spell also needs
// the caster's level to be at least its own. KAADI fails at 3 but works at 9, and BBPPL needs 10.
TEST(SpellRules, RecipesByLevelAndCase) {
  struct Case {
    const char* formula;
    std::int16_t level;
    const char* spell;  // null: the spell fails
  };
  const Case cases[] = {
      {"ed", 1, "Light Healing"},   {"Ed", 1, "Light Healing"},   {"ED", 1, "Light Healing"},
      {"DE", 12, nullptr},          {"KAADI", 3, nullptr},        {"kaadi", 9, "Lightning Bolt"},
      {"BBPPL", 10, "Fire Shield"}, {"BBPPL", 9, nullptr},        {"NJO", 12, "Confusion"},
      {"CAH", 1, nullptr},          {"cah", 2, "Fireball"},       {"", 12, nullptr},
      {"JIAAPD", 11, "Touch of Death"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.formula << " at level " << c.level);
    const Spell* spell = find_spell(c.formula, c.level);
    if (c.spell == nullptr) {
      EXPECT_EQ(spell, nullptr);
    } else {
      ASSERT_NE(spell, nullptr);
      EXPECT_STREQ(spell->name, c.spell);
    }
  }
}

// Every recipe is made of reagent letters and the table holds twelve
// spells, one per level.
TEST(SpellRules, TheWholeTable) {
  // Spells are listed in level order, 1 to 12, and each recipe letter must map to a reagent.
  // reagent_item ignores case ('a' is a reagent), gives 0 for letters past P such as Q, and gives
  // 0 for non-letters.
  ASSERT_EQ(reagents().size(), 16u);
  ASSERT_EQ(spells().size(), 12u);
  std::int16_t level = 0;
  for (const Spell& spell : spells()) {
    EXPECT_EQ(spell.level, ++level);
    for (const char* c = spell.recipe; *c != '\0'; ++c) EXPECT_NE(reagent_item(*c), 0) << spell.name;
  }
  EXPECT_EQ(reagent_item('a'), -17);
  EXPECT_EQ(reagent_item('P'), -13);
  EXPECT_EQ(reagent_item('Q'), 0);
  EXPECT_EQ(reagent_item(' '), 0);
}

TEST(SpellRules, HealingWoundsAndBoosts) {
  // Healing stops at the maximum but never takes away a surplus already above it: 120 of 100 stays
  // 120.
  EXPECT_EQ(healed_hit_points(10, 100, 4), 35);
  EXPECT_EQ(healed_hit_points(90, 100, 4), 100);
  EXPECT_EQ(healed_hit_points(100, 100, 4), 100);
  EXPECT_EQ(healed_hit_points(120, 100, 2), 120);  // a potion's surplus stays
  const Spell* fireball = find_spell("CAH", 2);
  ASSERT_NE(fireball, nullptr);
  EXPECT_EQ(attack_wound(*fireball, 120, 7), 27);  // R(30) = 7, + 120 / 6
  EXPECT_EQ(protection_increase(45, 3), 15);
  // A divisor of 0 yields 0 rather than dividing by zero.
  EXPECT_EQ(protection_increase(45, 0), 0);
  // Only the third argument changes between these two calls, and moving it from 49 to 48 flips the
  // result. The all-zero call never reports a boost as worn off.
  EXPECT_FALSE(boost_worn_off(15, 50, 49));
  EXPECT_TRUE(boost_worn_off(15, 50, 48));
  EXPECT_FALSE(boost_worn_off(0, 0, 0));
}

}  // namespace
}  // namespace kes
