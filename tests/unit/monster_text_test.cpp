// The text a summoned monster travels in, read back into its record.
#include <gtest/gtest.h>

#include <string>

#include "combat/monster_text.h"
#include "town/service_rules.h"

namespace kes {
namespace {

// The conjurer's default monster as it travels: every field followed by
// " ~|", the three empty description lines included.
const std::string kEvilMist =
    "Evil Mist ~|Breath ~|Magic ~|The evil mist is hard to see, but when the light ~|"
    "catches it just right there is a ghostly image of ~|a fallen warrior.  That warrior is you... ~|"
    " ~| ~| ~|The mist evaporates before your eyes. ~|"
    "As the mist defeats you, your soul is absorbed into it. ~|";

// The text has no leading marker, so the monster is male. Fields split at the separator characters
// and keep the blank written before each " ~|". Hit points and gold are not in the text, so they
// come back as zero.
TEST(MonsterText, FieldsAreTakenAsTheyStandBlanksIncluded) {
  const MonsterRecord m = read_monster_text(kEvilMist);
  EXPECT_EQ(m.sex, kMonsterMale);
  EXPECT_EQ(m.name, "Evil Mist ");
  EXPECT_EQ(m.weapon, "Breath ");
  EXPECT_EQ(m.armour, "Magic ");
  EXPECT_EQ(m.text[0], "The evil mist is hard to see, but when the light ");
  EXPECT_EQ(m.text[2], "a fallen warrior.  That warrior is you... ");
  EXPECT_EQ(m.text[3], " ");
  EXPECT_EQ(m.text[5], " ");
  EXPECT_EQ(m.text[kDeathCryLine], "The mist evaporates before your eyes. ");
  EXPECT_EQ(m.text[kVictoryPhraseLine], "As the mist defeats you, your soul is absorbed into it. ");
  EXPECT_EQ(m.hit_points, 0);
  EXPECT_EQ(m.gold, 0);
}

TEST(MonsterText, AFemaleMonsterReadsLikeTheMaleOne) {
  const MonsterRecord male = read_monster_text(kEvilMist);
  // A leading "\x05 ~|" field only sets the sex. It is not counted as the name, so every later
  // field lands where it does in the male text.
  const MonsterRecord female = read_monster_text(std::string("\x05 ~|") + kEvilMist);
  EXPECT_EQ(female.sex, kMonsterFemale);
  EXPECT_EQ(female.name, male.name);
  EXPECT_EQ(female.weapon, male.weapon);
  EXPECT_EQ(female.armour, male.armour);
  EXPECT_EQ(female.text, male.text);
}

// What the conjurer's designer writes comes back field for field, each
// with the blank its separator put behind it.
TEST(MonsterText, ReadsBackWhatTheDesignerWrites) {
  // An empty weapon still comes back as one blank, because the separator `monster_text` writes
  // carries a blank of its own.
  MonsterRecord designed = default_summoned_monster();
  designed.sex = kMonsterFemale;
  designed.name = "Hag";
  designed.weapon = "";
  const MonsterRecord read = read_monster_text(monster_text(designed));
  EXPECT_EQ(read.sex, kMonsterFemale);
  EXPECT_EQ(read.name, "Hag ");
  EXPECT_EQ(read.weapon, " ");
  EXPECT_EQ(read.armour, designed.armour + " ");
  for (int i = 0; i < kMonsterTextLines; ++i) {
    EXPECT_EQ(read.text[static_cast<std::size_t>(i)], designed.text[static_cast<std::size_t>(i)] + " ") << i;
  }
}

TEST(MonsterText, RunsOfSeparatorsAndMissingFields) {
  struct Case {
    const char* text;
    const char* name;
    const char* weapon;
    const char* armour;
    const char* line0;
    const char* line7;
  };
  // Each case exercises one rule. Separators missing after some field leave the later fields
  // empty. Text with no separator at all is the name. Leading separators are skipped, and a run of
  // '~' and '|' counts as one separator. Fields past the eleventh are dropped. The marker alone
  // leaves every field empty.
  const Case cases[] = {
      {"Ogre ~|Club ~|", "Ogre ", "Club ", "", "", ""},  // fewer than eleven fields
      {"", "", "", "", "", ""},
      {"~|~|", "", "", "", "", ""},
      {"Ogre", "Ogre", "", "", "", ""},
      {"|~Ogre~~||Club|Hide", "Ogre", "Club", "Hide", "", ""},
      {"a~b~c~0~1~2~3~4~5~6~7~extra~more", "a", "b", "c", "0", "7"},
      {"\x05", "", "", "", "", ""},  // the marker alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MonsterRecord m = read_monster_text(c.text);
    EXPECT_EQ(m.name, c.name);
    EXPECT_EQ(m.weapon, c.weapon);
    EXPECT_EQ(m.armour, c.armour);
    EXPECT_EQ(m.text[0], c.line0);
    EXPECT_EQ(m.text[kVictoryPhraseLine], c.line7);
  }
}

// The 200-character name field and its two copies are cut to 30 characters each. The 300-character
// line is cut to 79.
TEST(MonsterText, OverlongFieldsKeepWhatTheirRecordHolds) {
  const std::string long_name(200, 'N');
  const std::string long_line(300, 'L');
  const MonsterRecord m =
      read_monster_text(long_name + "~" + long_name + "~" + long_name + "~" + long_line);
  EXPECT_EQ(m.name, std::string(30, 'N'));
  EXPECT_EQ(m.weapon, std::string(30, 'N'));
  EXPECT_EQ(m.armour, std::string(30, 'N'));
  EXPECT_EQ(m.text[0], std::string(79, 'L'));
}

}  // namespace
}  // namespace kes
