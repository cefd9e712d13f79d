// Event letters: the conversions of each code, their caps, and the letters
// with their exact line ends and signers.
#include <gtest/gtest.h>

#include <string>

#include "league/event_letter.h"

namespace kes {
namespace {

// Builds the base record that every percentage is taken from: 250 of 300 hit points, 1,999 gold in
// the bank, 10 gems, defense 40, strength 50, charm 20 and level 5.
PlayerRecord caller() {
  PlayerRecord p;
  p.hit_points = 250;
  p.max_hit_points = 300;
  p.bank_gold = 1999;
  p.gems = 10;
  p.defense = 40;
  p.strength = 50;
  p.charm = 20;
  p.level = 5;
  return p;
}

// Only the text and the sender are set, so the action keeps its default. The tests that assert
// true show that write_event_letter converts records with that default action.
LeagueMessage event(const char* code) {
  LeagueMessage m;
  m.text = code;
  m.sender_name = "Gorrik";
  return m;
}

// Each row gives the percentages a message carries and the amounts expected once
// write_event_letter rewrites the deltas in place. The sign comes from the code, not from the
// value sent. For example, INFECT takes 10% of 250 and 10% of 300 as -25 and -30. LIFTCURSE turns
// 10% of defense 40 into 4 and 50% of charm 20 into 10.
TEST(EventLetters, PercentagesBecomeAmountsTruncatedTowardZero) {
  struct Case {
    const char* code;
    std::int16_t hp, max_hp, gems, def, str, charm;
    std::int32_t bank;
    // expected
    std::int16_t e_hp, e_max_hp, e_gems, e_def, e_str, e_charm;
    std::int32_t e_bank;
  };
  // Amounts are truncated toward zero. BOMB's 50% of 1,999 is 999.5, so it becomes -999.
  // RAINFIRE's 15% of 10 gems is 1.5, so it becomes -1 rather than -2.
  const Case cases[] = {
      // CLEAN 40/20 on 250 of 300: +100 hit points, +60 maximum
      {"CLEAN", 40, 20, 0, 0, 0, 0, 0, 100, 60, 0, 0, 0, 0, 0},
      {"clean", 40, 20, 0, 0, 0, 0, 0, 100, 60, 0, 0, 0, 0, 0},
      // ROB 30 on 1,999: 599.7 truncated
      {"ROB", 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, -599},
      {"BOMB", 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, -999},
      {"DONATE", 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 199},
      {"MIRACLE5", 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 199},
      {"RAINFIRE", 0, 0, 15, 0, 0, 0, 10, 0, 0, -1, 0, 0, 0, -199},
      {"MIRACLE1", 0, 0, 15, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 199},
      {"HOPE", 0, 0, 50, 0, 10, 0, 0, 0, 0, 5, 0, 5, 0, 0},
      {"LIFTCURSE", 0, 0, 0, 10, 0, 50, 0, 0, 0, 0, 4, 0, 10, 0},
      {"EXORCISM", 0, 0, 0, 10, 0, 50, 0, 0, 0, 0, 4, 0, 10, 0},
      {"PLAGUE", 0, 0, 0, 0, 10, 50, 0, 0, 0, 0, 0, -5, -10, 0},
      {"MIRACLE2", 0, 0, 0, 0, 10, 50, 0, 0, 0, 0, 0, 5, 10, 0},
      {"INFECT", 10, 10, 0, 0, 0, 0, 0, -25, -30, 0, 0, 0, 0, 0},
      {"ASSAULT", 10, 7, 0, 0, 0, 0, 0, -25, 7, 0, 0, 0, 0, 0},  // max kept as received
      {"POISON", 10, 0, 0, 25, 0, 0, 0, -25, 0, 0, -10, 0, 0, 0},
      {"MIRACLE3", 10, 0, 0, 25, 0, 0, 0, 25, 0, 0, 10, 0, 0, 0},
      {"SENDFOOD", 10, 0, 0, 0, 0, 50, 0, 25, 0, 0, 0, 0, 10, 0},
      // battle codes keep what the battle sent
      {"SPOILS", 3, 4, 5, 6, 7, 8, 9, 3, 4, 5, 6, 7, 8, 9},
      {"won", 3, 4, 5, 6, 7, 8, 9, 3, 4, 5, 6, 7, 8, 9},
  };
  // SCOPED_TRACE tags any failing expectation with the code of its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LeagueMessage m = event(c.code);
    m.hit_points_delta = c.hp;
    m.max_hit_points_delta = c.max_hp;
    m.gems_delta = c.gems;
    m.defense_delta = c.def;
    m.strength_delta = c.str;
    m.charm_delta = c.charm;
    m.bank_delta = c.bank;
    // "North Keep" is the caller's realm name.
    ASSERT_TRUE(write_event_letter(m, caller(), "North Keep"));
    EXPECT_EQ(m.hit_points_delta, c.e_hp);
    EXPECT_EQ(m.max_hit_points_delta, c.e_max_hp);
    EXPECT_EQ(m.gems_delta, c.e_gems);
    EXPECT_EQ(m.defense_delta, c.e_def);
    EXPECT_EQ(m.strength_delta, c.e_str);
    EXPECT_EQ(m.charm_delta, c.e_charm);
    EXPECT_EQ(m.bank_delta, c.e_bank);
  }
}

// At 31,990 hit points, 40% would add 12,796, but the gain stops at 32,000, which leaves 10. The
// maximum of 31,000 would gain 6,200 from 20%, but it is cut to 1,000.
TEST(EventLetters, CleanIsCutAt32000) {
  PlayerRecord p = caller();
  p.hit_points = 31990;
  p.max_hit_points = 31000;
  LeagueMessage m = event("CLEAN");
  m.hit_points_delta = 40;
  m.max_hit_points_delta = 20;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.hit_points_delta, 10);
  EXPECT_EQ(m.max_hit_points_delta, 1000);
  // A caller already past the cap gains nothing and loses nothing.
  p.hit_points = 32500;
  // The record is rebuilt because the previous call rewrote both its deltas and its text.
  m = event("CLEAN");
  m.hit_points_delta = 40;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.hit_points_delta, 0);
}

// MIRACLE4 takes 10% of the 1,000 in the bank, which is 100. It then adds ten gold for each of the
// caller's 5 levels, giving 150.
TEST(EventLetters, MetallurgyAddsTenGoldALevel) {
  PlayerRecord p = caller();
  p.bank_gold = 1000;
  LeagueMessage m = event("MIRACLE4");
  m.bank_delta = 10;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.bank_delta, 150);
}

// With an empty bank, 90% of 0 is 0, so BOMB takes nothing.
TEST(EventLetters, AnEmptyBankLosesNothingAndHugeSharesStayInRange) {
  PlayerRecord p = caller();
  p.bank_gold = 0;
  LeagueMessage m = event("BOMB");
  m.bank_delta = 90;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.bank_delta, 0);

  // 32,767% of 32,767 hit points is far beyond the 16-bit range. The result stays at 32,767, the
  // largest value that fits.
  p.hit_points = 32767;
  m = event("MIRACLE3");
  m.hit_points_delta = 32767;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.hit_points_delta, 32767);
  // 1,000% of 2,000,000,000 would be 20,000,000,000. The bank delta stops at the largest 32-bit
  // value instead.
  p.bank_gold = 2000000000;
  m = event("DONATE");
  m.bank_delta = 1000;
  ASSERT_TRUE(write_event_letter(m, p, "North Keep"));
  EXPECT_EQ(m.bank_delta, 2147483647);
}

// A mail record is refused, and its text, bank delta and sender are all left as they were.
TEST(EventLetters, OnlyOrdinaryRecordsWithACodeBecomeLetters) {
  LeagueMessage mail = event("DONATE");
  mail.action = kActionMail;
  mail.bank_delta = 10;
  EXPECT_FALSE(write_event_letter(mail, caller(), "North Keep"));
  EXPECT_EQ(mail.text, "DONATE");
  EXPECT_EQ(mail.bank_delta, 10);
  EXPECT_EQ(mail.sender_name, "Gorrik");

  // The code must match as a whole word, so a trailing space makes the record an ordinary one that
  // is not converted.
  LeagueMessage other = event("DONATE ");
  EXPECT_FALSE(write_event_letter(other, caller(), "North Keep"));
  EXPECT_EQ(other.text, "DONATE ");
}

// The line ends are checked byte for byte. Some letters end lines with "\n\r" and others with
// "\r\n", and the SPOILS and MNSTRUN letters also carry blank lines. The sender's name is replaced
// by the letter's signer, and names appear with or without colour codes depending on the letter.
TEST(EventLetters, LettersLineEndsAndSigners) {
  struct Case {
    const char* code;
    const char* signer;
    const char* letter;
  };
  const Case cases[] = {
      {"CLEAN", "Peasant Boy",
       "Isn't it wonderful, those people from `bright cyan`North Keep`cyan` paid\n\r"
       "to have our town cleaned up.  It has done wonders for our\n\r"
       "health.  Can't you feel the difference?\n\r"},
      {"WON", "Battle Results",
       "`bright cyan`Gorrik`cyan` has slain you in a disastrous battle!  Your slayer\r\n"
       "removed all of your gold and gems from your lifeless body!\r\n"
       "You have brought disgrace to your realm!\r\n"},
      {"ASSAULT", "Medic",
       "We need to hire more guards for this realm, the number\r\n"
       "of attacks has been increasing ever since the scum at\r\n"
       "`bright cyan`North Keep `cyan`have been allowing bandits to stay there.\r\n"
       "I have cleaned your wounds, but you will need to see\r\n"
       "a healer if you want to battle today.\r\n"},
      {"SPOILS", "Military Soldier",
       "I have brought back gold and gems from our great attack on\n\r"
       "North Keep!  I hope you will find the victory promising.\n\r"
       "These spoils come from killing Gorrik!  This is your\n\r"
       "portion of the loot.\n\r\n\r"
       "I look forward to serving your realm again.\n\r"},
      {"MNSTRUN", "Doderiro",
       "I have brought some news from the monster attack on\n\r"
       "Gorrik!  Gorrik succeeded in running away,\n\r"
       "but we did get the gold!\n\r\n\r"
       "Next time a larger monster might be able to win.\n\r"},
      {"PLAGUE", "Magistrate",
       "A great plague has stricken our land.  The harsh environment\n\r"
       "has led to starvation among the peasants and weakened the\n\r"
       "warriors of our realm.  Many in our realm speak of seeking\n\r"
       "revenge on `bright cyan`North Keep`cyan`, but it is unknown how\n\r"
       " this plague came about.\n\r"
       "Perhaps `grey`Doderiro`cyan` can help us.\n\r"},
      {"POISON", "Dr. Zizov",
       "Seems you have been drinking to much of the local water\n\r"
       "lately.  Everyone in the town is complaining of fatigue and\n\r"
       "loss of strength.  If you ask me, it was `bright cyan`Gorrik`cyan`\n\r"
       "at `bright cyan`North Keep`cyan` that did this to our water.\n\r"
       "You'll be better in no time.\n\r"},
      {"HOPE", "Apprentice",
       "`bright cyan`Gorrik`cyan` sent me from the great realm of \n\r"
       "`bright cyan`North Keep`cyan` and am here to\n\r"
       "help your realm gain hope for the battles ahead.  May you\n\r"
       "live long and well, may you grow in power, may your wealth\n\r"
       "increase and may you never forget to honor your allies.\n\r"},
  };
  // Each letter is written with the base record and with every delta left at zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LeagueMessage m = event(c.code);
    ASSERT_TRUE(write_event_letter(m, caller(), "North Keep"));
    EXPECT_EQ(m.sender_name, c.signer);
    EXPECT_EQ(m.text, c.letter);
  }
}

// The sender's name and the realm name contain "%s", a backquote and braces. They must appear
// literally, once each, and must not be read as format specifiers or placeholders.
TEST(EventLetters, NamesGoInOnce) {
  LeagueMessage m = event("ROB");
  m.sender_name = "{R}%s`";
  ASSERT_TRUE(write_event_letter(m, caller(), "{N}"));
  EXPECT_NE(m.text.find("`bright cyan`{R}%s` `cyan`made a deposit"), std::string::npos);
}

}  // namespace
}  // namespace kes
