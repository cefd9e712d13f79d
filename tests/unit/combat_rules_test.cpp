// The arithmetic of the fight, the random source, healing, the gypsy's
// pools and resurrection, as tables of cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "combat/fight.h"
#include "combat/healing.h"
#include "combat/random.h"

namespace kes {
namespace {

TEST(RandomSource, ScalesARawDrawAsTheFormulaSays) {
  struct Case {
    int r;
    std::int16_t n;
    std::int16_t expected;
  };
  // The rows fit r / 32767 × (n + 1), truncated and then capped at n. For example, 16383 × 11 /
  // 32767 is 5.4998, which gives 5. An n of zero or below comes back as it is.
  const Case cases[] = {
      {0, 10, 0},
      {32767, 10, 10},      // r = 32767 gives n + 1, cut to n
      {32766, 10, 10},      // 10.9997 truncates to 10
      {16383, 10, 5},       // 5.4998
      {2979, 10, 1},        // 1.00006
      {2978, 10, 0},        // 0.99973
      {16383, 1, 0},        // 0.99997
      {16384, 1, 1},        // 1.00003
      {32767, 0, 0},        // R(0) is 0
      {12345, 0, 0},
      {0, -1, -1},          // a negative n comes back
      {32767, -5, -5},
      {32767, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::min()},
      {32767, std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scale_draw(c.r, c.n), c.expected) << "r=" << c.r << " n=" << c.n;
  }
}

TEST(RandomSource, LongDrawsScaleInSinglePrecision) {
  // In double precision 32766 / 32767 x 100000001 is 99996949.2; single
  // precision gives the float nearest to it, a multiple of 8.
  EXPECT_EQ(scale_draw_long(32766, 100000000), 99996952);
  // The top of the 32-bit range and zero at r = 0 both hold, and a negative n is returned
  // unchanged as in the 16-bit form.
  EXPECT_EQ(scale_draw_long(32767, 2147483647), 2147483647);
  EXPECT_EQ(scale_draw_long(0, 2147483647), 0);
  EXPECT_EQ(scale_draw_long(100, -7), -7);
  EXPECT_EQ(scale_draw_long(16384, 1), 1);
}

TEST(RandomSource, NeverLeavesZeroToN) {
  for (std::int16_t n : {std::int16_t{1}, std::int16_t{2}, std::int16_t{7}, std::int16_t{100}, std::int16_t{9999},
                         std::int16_t{32767}}) {
    // The check runs over every raw draw, not a sample.
    for (int r = 0; r <= kRandomMax; ++r) {
      const std::int16_t v = scale_draw(r, n);
      ASSERT_GE(v, 0) << "r=" << r << " n=" << n;
      ASSERT_LE(v, n) << "r=" << r << " n=" << n;
    }
  }
  for (std::int32_t n : {1, 1000000, 2147483647}) {
    for (int r = 0; r <= kRandomMax; ++r) {
      const std::int32_t v = scale_draw_long(r, n);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, n);
    }
  }
}

// A million draws: every value appears, and each value comes up as often as
// the share of raw draws that the formula maps to it.
TEST(RandomSource, AMillionDrawsFollowTheFormula) {
  constexpr int kDraws = 1000000;
  for (std::int16_t n : {std::int16_t{1}, std::int16_t{5}, std::int16_t{10}, std::int16_t{30}}) {
    // share[v] counts the raw draws that scale_draw maps to v, found by running it over every raw
    // value.
    std::vector<int> share(static_cast<std::size_t>(n) + 1, 0);
    for (int r = 0; r <= kRandomMax; ++r) ++share[static_cast<std::size_t>(scale_draw(r, n))];
    // A fixed seed per n keeps the million draws repeatable.
    seed_random(20261213u + static_cast<std::uint32_t>(n));
    std::vector<int> seen(share.size(), 0);
    for (int i = 0; i < kDraws; ++i) {
      const std::int16_t v = random_upto(n);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, n);
      ++seen[static_cast<std::size_t>(v)];
    }
    for (std::size_t v = 0; v < seen.size(); ++v) {
      // Each raw draw is taken as one of 32768 equally likely values, and the count must lie
      // within five binomial standard deviations. For n = 1, share is 16384 each, so p is 0.5, the
      // expected count 500000, sigma 500, and the bound ±2500.
      const double p = share[v] / 32768.0;
      const double expected = p * kDraws;
      const double sigma = std::sqrt(kDraws * p * (1 - p));
      EXPECT_GT(seen[v], 0) << "n=" << n << " value " << v;
      EXPECT_NEAR(seen[v], expected, 5 * sigma) << "n=" << n << " value " << v;
    }
  }
}

TEST(RandomSource, TheSameSeedReplaysTheSameDraws) {
  // Reseeding with 77 must replay the same 50 draws, and seed 78 must give a different run.
  seed_random(77);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(random_upto(1000));
  seed_random(77);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(random_upto(1000), first[static_cast<std::size_t>(i)]);
  seed_random(78);
  std::vector<int> other;
  for (int i = 0; i < 50; ++i) other.push_back(random_upto(1000));
  EXPECT_NE(first, other);
}

TEST(RandomSource, SeedTextIsADecimalNumber) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> seed;
  };
  // Only a bare run of decimal digits that fits in 32 bits is a seed. Empty text, a sign, a
  // leading space, trailing characters and 4294967296 all give nothing, and so does a null
  // pointer.
  const Case cases[] = {
      {"42", 42u},
      {"0", 0u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"12x", std::nullopt},
      {" 5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(seed_from_text(c.text), c.seed) << c.text;
  EXPECT_EQ(seed_from_text(nullptr), std::nullopt);
}

TEST(Strike, DamageIsTheRollPlusFourFifthsLessTheDefence) {
  struct Case {
    const char* what;
    std::int16_t roll, attack, defense;
    std::int16_t damage;
  };
  // Damage is roll + attack × 4 / 5, truncated toward zero, minus defence, clamped to 16 bits. The
  // demo warrior gets 27 + 54 − 45 = 36. A damage of 0 or less is a miss.
  const Case cases[] = {
      {"equal to the defence misses", 0, 50, 40, 0},
      {"one above hits for 1", 0, 50, 39, 1},
      {"below the defence misses", 20, 50, 61, -1},
      {"products truncate on their own", 2, 7, 0, 7},  // 7 x 4 / 5 = 5
      {"demo warrior on chain mail", 27, 68, 45, 36},
      {"negative attack truncates toward zero", 0, -7, 0, -5},
      {"very strong attacker holds at the top", 13106, 32767, -32768, 32767},
      {"very weak attacker holds at the bottom", 0, -32768, 32767, -32768},
  };
  for (const Case& c : cases) {
    const std::int16_t damage = strike_damage(c.roll, c.attack, c.defense);
    EXPECT_EQ(damage, c.damage) << c.what;
    EXPECT_EQ(strike_misses(damage), c.damage <= 0) << c.what;
  }
}

TEST(Strike, SpreadIsTwoFifthsOfTheAttack) {
  // The spread is attack × 2 / 5, truncated toward zero: 68 gives 27 and −32768 gives −13107.
  const std::array<std::array<std::int16_t, 2>, 6> cases{{{68, 27}, {7, 2}, {0, 0}, {-7, -2}, {32767, 13106}, {-32768, -13107}}};
  for (const auto& [attack, spread] : cases) EXPECT_EQ(strike_spread(attack), spread) << attack;
}

TEST(Strike, APowerMoveDoublesWhatIsLeftAfterTheDefence) {
  const std::int16_t damage = strike_damage(10, 50, 30);  // 10 + 40 - 30
  EXPECT_EQ(damage, 20);
  EXPECT_EQ(power_move_damage(damage), 40);
  // 65534 shows that the doubled damage is held in a type wider than 16 bits.
  EXPECT_EQ(power_move_damage(32767), 65534);  // never wraps
}

TEST(Strike, HitPointsNeverWrapRound) {
  struct Case {
    std::int16_t before;
    std::int32_t damage;
    std::int16_t after;
  };
  // The difference is taken in 32 bits and clamped at −32768. So 94 − 36 = 58, while 100 − 40000
  // and −32000 − 65534 both stop at the floor.
  const Case cases[] = {{94, 36, 58}, {10, 10, 0}, {10, 15, -5}, {100, 40000, -32768}, {-32000, 65534, -32768}};
  for (const Case& c : cases) EXPECT_EQ(hit_points_after(c.before, c.damage), c.after) << c.before << " " << c.damage;
}

TEST(Strike, AWarriorPaysGoldGemsAndATenthOfHisExperience) {
  // A tenth of the experience is truncated, so 12345 gives 1234. add_gold stops at the 32-bit
  // maximum and add_gems at the 16-bit one.
  EXPECT_EQ(warrior_spoils(700, 12345, 1), (Spoils{700, 1234, 1}));
  EXPECT_EQ(warrior_spoils(0, 9, 0), (Spoils{0, 0, 0}));
  EXPECT_EQ(add_gold(2147483000, 1000), 2147483647);
  EXPECT_EQ(add_gold(5000, 700), 5700);
  EXPECT_EQ(add_gems(32000, 1000), 32767);
  EXPECT_EQ(add_gems(14, 1), 15);
}

TEST(QuickHeal, PaysFromHandThenBankToTheGoldPiece) {
  struct Case {
    const char* what;
    std::int16_t hp, max, level;
    std::int32_t gold, bank;
    Healing healing;
  };
  // Each point costs 10 × level, with level 0 priced as 1, so 16 points at level 5 cost 800; the
  // hand pays before the bank. When hand and bank together fall short, all of it is spent and the
  // points are the total over the price, truncated. So 549 buys 10 points and 49 buys none, and a
  // negative hand is left alone. Healing stops at the maximum, so a warrior at or above it pays
  // nothing.
  const Case cases[] = {
      {"from the hand", 94, 110, 5, 5000, 12000, {800, 0, 16}},
      {"the hand exactly", 94, 110, 5, 800, 0, {800, 0, 16}},
      {"from hand and bank", 94, 110, 5, 300, 12000, {300, 500, 16}},
      {"hand and bank exactly", 94, 110, 5, 500, 300, {500, 300, 16}},
      {"too little: whole points, all spent", 94, 110, 5, 300, 249, {300, 249, 10}},
      {"too little for one point", 94, 110, 5, 49, 0, {49, 0, 0}},
      {"nothing at all", 94, 110, 5, 0, 0, {0, 0, 0}},
      {"healthy costs nothing", 110, 110, 5, 5000, 0, {0, 0, 0}},
      {"above the maximum costs nothing", 120, 110, 5, 5000, 0, {0, 0, 0}},
      {"dead warrior heals from below zero", -5, 10, 1, 1000, 0, {150, 0, 15}},
      {"level 0 counts as level 1", 5, 10, 0, 1000, 0, {50, 0, 5}},
      {"debts are not spent", 94, 110, 5, -100, 1000, {0, 800, 16}},
      {"prices past 32 bits", -32768, 32767, 32767, 2000000000, 2000000000, {2000000000, 2000000000, 12207}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quick_heal_cost(c.hp, c.max, c.level, c.gold, c.bank), c.healing) << c.what;
  }
}

TEST(GypsyPools, ADepositPastTheCapHalvesThePool) {
  struct Case {
    const char* what;
    std::int32_t gold_pool;
    std::int16_t gem_pool;
    std::int32_t gold;
    std::int16_t gems;
    std::int32_t gold_after;
    std::int16_t gems_after;
  };
  // A pool may reach its cap exactly: 10,000,000 gold or 3000 gems. Past the cap, the pool becomes
  // half of its value before the deposit, truncated, and the deposit is not added. So 9999990 with
  // 11 more gives 4999995, and 2995 gems with 10 more give 1497.
  const Case cases[] = {
      {"added", 1000, 10, 5000, 3, 6000, 13},
      {"exactly 10,000,000 is added", 9999990, 0, 10, 0, 10000000, 0},
      {"one past halves", 9999990, 0, 11, 0, 4999995, 0},
      {"exactly 3000 gems is added", 0, 2990, 0, 10, 0, 3000},
      {"gems past 3000 halve", 0, 2995, 0, 10, 0, 1497},
      {"each pool on its own", 9999999, 5, 2, 1, 4999999, 6},
  };
  for (const Case& c : cases) {
    GypsyPools pools;
    pools.gold = c.gold_pool;
    pools.gems = c.gem_pool;
    const GypsyPools after = apply_deposit(pools, c.gold, c.gems);
    EXPECT_EQ(after.gold, c.gold_after) << c.what;
    EXPECT_EQ(after.gems, c.gems_after) << c.what;
  }
}

TEST(GypsyPools, TheFileKeepsItsReservedBytes) {
  std::array<std::uint8_t, kGypsyFileSize> bytes{};
  // The i × 7 + 1 pattern lets the round trip show any byte that is moved or lost.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  GypsyPools pools = decode_gypsy(bytes);
  EXPECT_EQ(pools.gold, static_cast<std::int32_t>(0x160F0801));  // bytes 01 08 10 16
  EXPECT_EQ(pools.gems, 0x241D);                                 // bytes 1D 24
  // Decoding and re-encoding reproduces every byte, including those after the two fields.
  EXPECT_EQ(encode_gypsy(pools), bytes);
  pools.gold = 16000;
  pools.gems = -2;
  const auto written = encode_gypsy(pools);
  // 16000 is 0x3E80 and −2 is 0xFFFE, written low byte first at offsets 0 and 4. Bytes from offset
  // 6 on must stay as they were read.
  EXPECT_EQ(written[0], 0x80);
  EXPECT_EQ(written[1], 0x3E);
  EXPECT_EQ(written[4], 0xFE);
  EXPECT_EQ(written[5], 0xFF);
  EXPECT_TRUE(std::equal(written.begin() + 6, written.end(), bytes.begin() + 6));
}

TEST(Resurrection, LimitPriceAndTheTenthOfExperience) {
  struct Limit {
    std::int8_t limit;
    std::int16_t today;
    bool left;
  };
  // A negative limit allows any number. Otherwise one is left while today's count is below the
  // limit, so a limit of 0 allows none.
  const Limit limits[] = {{3, 0, true}, {3, 2, true}, {3, 3, false}, {3, 4, false},
                          {0, 0, false}, {-1, 0, true}, {-1, 32767, true}, {127, 126, true}};
  for (const Limit& l : limits) {
    EXPECT_EQ(resurrection_left(l.limit, l.today), l.left) << int{l.limit} << " " << l.today;
  }
  // The price is 20 times the product of the two arguments, in 64 bits: 110 and 5 give 11000, and
  // the largest pair passes 32 bits.
  EXPECT_EQ(resurrection_price(110, 5), 11000);
  EXPECT_EQ(resurrection_price(32767, 32767), 21473525780LL);
  // Death takes a tenth of experience, truncated toward zero: 23150 loses 2315, 9 loses nothing,
  // and −15 loses −1 to become −14.
  EXPECT_EQ(experience_after_death(23150), 20835);
  EXPECT_EQ(experience_after_death(9), 9);
  EXPECT_EQ(experience_after_death(-15), -14);
}

}  // namespace
}  // namespace kes
