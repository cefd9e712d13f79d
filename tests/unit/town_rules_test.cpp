// What a payment buys at the friar's, the terrorist's and the conjurer's,
// and the strength of a summoned monster.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "combat/monster.h"
#include "combat/monster_text.h"
#include "league/league_table.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "tests/support/temp_dir.h"
#include "town/paid_service.h"
#include "town/service_rules.h"

namespace kes {
namespace {

struct PercentCase {
  const char* what;
  PercentRule rule;
  std::int32_t paid;
  std::int16_t level;
  std::int16_t expected;
};

TEST(TownRules, PercentagesFromPaymentAndLevel) {
  using namespace rules;
  const PercentCase cases[] = {
      // The friar: level 2 cleaning for 21,000.
      {"clean hp", kCleanHitPoints, 21000, 2, 11},
      {"clean max hp", kCleanMaxHitPoints, 21000, 2, 3},
      {"clean at the minimum, level 12", kCleanHitPoints, 1000, 12, 1},
      {"send food at the minimum, level 12", kSendFoodHitPoints, 1000, 12, 10},
      {"donate at the minimum, level 12", kDonateBank, 5000, 12, 5},
      {"exorcism at the minimum, level 12", kExorcismCharm, 10000, 12, 5},
      {"very large payment is cut to 100", kCleanHitPoints, 999999999, 1, 100},
      // Level x 5000 formed at full width: at level 7 it is 35,000.
      {"level 7 donation", kDonateBank, 75000, 7, 7},
      {"level 200 exorcism defense", kExorcismDefense, 999999999, 200, 100},
      {"level 30000 exorcism defense", kExorcismDefense, 999999999, 30000, 7},
      // The terrorist: level 1 assault.
      {"assault at 10,000", kAssaultHitPoints, 10000, 1, 25},
      {"assault at 42,500", kAssaultHitPoints, 42500, 1, 90},
      {"assault beyond 42,500", kAssaultHitPoints, 500000, 1, 90},
      {"rob at 20,000", kRobBank, 20000, 1, 25},
      // Level 4 poisoning for 60,000.
      {"poison defense", kPoisonDefense, 60000, 4, 6},
      {"poison hp", kPoisonHitPoints, 60000, 4, 40},
      // The doubled difference is divided whole: 2 x 1,500 / 1,000 = 3, not 2.
      {"poison hp, odd difference", kPoisonHitPoints, 21500, 1, 23},
      {"bomb at 50,000", kBombBank, 50000, 3, 15},
      // The conjurer: level 3 rain of fire for 110,000.
      {"rain fire bank", kRainFireBank, 110000, 3, 100},
      {"rain fire gems", kRainFireGems, 110000, 3, 21},
      // The quotient is truncated before it is multiplied by 5.
      {"rain fire bank, truncated first", kRainFireBank, 50999, 1, 5},
      {"plague 50,000 strength", kPlagueStrength, 50000, 1, 2},
      {"plague 50,000 charm", kPlagueCharm, 50000, 1, 1},
      {"plague 200,000 strength", kPlagueStrength, 200000, 1, 20},
      {"plague 200,000 charm", kPlagueCharm, 200000, 1, 50},
      {"hope", kHopeStrength, 15000, 2, 6},
      {"lift curse", kLiftCurseDefense, 20000, 5, 3},
      {"infect max hp", kInfectMaxHitPoints, 80000, 1, 30},
      {"infect hp", kInfectHitPoints, 30000, 2, 30},
      // A damaged record's level 0 or below counts as level 1.
      {"level 0", kCleanHitPoints, 3000, 0, 3},
      {"negative level", kCleanHitPoints, 3000, -4, 3},
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(service_percentage(c.rule, c.paid, c.level), c.expected) << c.what;
  }
}

TEST(TownRules, MonsterTierFromTheAmount) {
  const std::pair<std::int32_t, int> cases[] = {
      {5000, 1},   {9999, 1},    {10000, 2},     {19999, 2},     {20000, 3},
      {40000, 4},  {80000, 5},   {5119999, 10},  {5120000, 11},  {10239999, 11},
      {10240000, 12}, {999999999, 12}, {0, 1},
  };
  for (const auto& [paid, tier] : cases) EXPECT_EQ(monster_tier(paid), tier) << paid;
}

// The telling values at x = T - 0.2 and x = T + 0.2.
TEST(TownRules, MonsterValuesGrowExponentially) {
  struct Case {
    int tier;
    int draw;
    MonsterValues expected;
  };
  const Case cases[] = {
      {1, 0, {9, 7, 108, 4}},          {1, 40, {12, 9, 145, 6}},
      {6, 0, {165, 93, 4024, 351}},    {6, 40, {207, 114, 5372, 498}},
      {12, 0, {5026, 1906, 306082, 67601}}, {12, 40, {6311, 2331, 408549, 95992}},
  };
  for (const Case& c : cases) {
    const MonsterValues v = monster_values(strength_factor(c.tier, c.draw));
    EXPECT_EQ(v.hit_points, c.expected.hit_points) << c.tier << "/" << c.draw;
    EXPECT_EQ(v.defense, c.expected.defense) << c.tier << "/" << c.draw;
    EXPECT_EQ(v.gold, c.expected.gold) << c.tier << "/" << c.draw;
    EXPECT_EQ(v.experience, c.expected.experience) << c.tier << "/" << c.draw;
  }
  EXPECT_FLOAT_EQ(strength_factor(3, 25), 3.05f);
}

TEST(TownRules, MonsterTextJoinsTheFieldsWithSeparators) {
  MonsterRecord monster = default_summoned_monster();
  EXPECT_EQ(monster_text(monster),
            "Evil Mist ~|Breath ~|Magic ~|"
            "The evil mist is hard to see, but when the light ~|"
            "catches it just right there is a ghostly image of ~|"
            "a fallen warrior.  That warrior is you... ~| ~| ~| ~|"
            "The mist evaporates before your eyes. ~|"
            "As the mist defeats you, your soul is absorbed into it. ~|");
  monster.sex = kMonsterFemale;
  monster.name = "Hag";
  monster.weapon = "";
  monster.armour = "Rags";
  monster.text = {"a", "", "", "", "", "", "dies", "kills"};
  EXPECT_EQ(monster_text(monster), "\x05 ~|Hag ~| ~|Rags ~|a ~| ~| ~| ~| ~| ~|dies ~|kills ~|");
}

// The battle reads the text back as the monster that was designed. Its
// fields keep the blank that comes before each separator.
TEST(TownRules, MonsterTextReadsBackAsTheSameMonster) {
  MonsterRecord female = default_summoned_monster();
  female.sex = kMonsterFemale;
  female.name = "Hag";
  female.text[1] = "";
  female.text[5] = "Her eyes are coals.";
  for (const MonsterRecord& written : {default_summoned_monster(), female}) {
    SCOPED_TRACE(written.name);
    const MonsterRecord read = read_monster_text(monster_text(written));
    EXPECT_EQ(read.sex, written.sex);
    EXPECT_EQ(read.name, written.name + " ");
    EXPECT_EQ(read.weapon, written.weapon + " ");
    EXPECT_EQ(read.armour, written.armour + " ");
    for (std::size_t line = 0; line < written.text.size(); ++line) {
      EXPECT_EQ(read.text[line], written.text[line] + " ") << line;
    }
  }
}

// The miracle's realm is drawn among the realms of the league that have a
// BBSDATA file; when none has, there is no miracle (and the draw never
// loops for ever).
TEST(TownRules, TheMiracleRealmHasWarriorData) {
  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit = make_scripted_kit(Graphics::Plain);
  kit->start();
  Visit visit(*kit);
  visit.paths.program_dir = dir.path();
  visit.league.own_realm = 2;
  visit.league.links = {{"1:1/1", 1, "North"}, {"1:1/2", 2, "Home"}, {"1:1/7", 7, "East"}};
  EXPECT_FALSE(random_realm_with_data(visit).has_value());
  dir.write("BBSDATA.7", "");
  for (int draw = 0; draw < 20; ++draw) EXPECT_EQ(random_realm_with_data(visit), std::optional<std::int16_t>{7});
  visit.league.links.clear();
  EXPECT_FALSE(random_realm_with_data(visit).has_value());
}

}  // namespace
}  // namespace kes
