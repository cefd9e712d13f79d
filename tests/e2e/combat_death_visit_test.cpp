// A warrior who comes to the module dead meets the death check before the
// main menu: the fairy, Zoredar's branches and prices, the daily limit, the
// gypsy's pools, hang-ups; and the main menu's quick heal. Everything is
// read back from the bytes the real program leaves in its files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/combat_support.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

// A fragment of the main menu's last item; waiting for it means the death check is over and the
// visit has reached the menu.
constexpr std::string_view kMainMenu = ")ourney back";
// Waited for only after Zoredar has been answered; the limit-reached path instead shows
// "afterlife" as one word, which the test waits for separately.
constexpr std::string_view kAfterLife = "Press any key to enter the after life...";
constexpr std::string_view kNoOneLeft = "There is no-one to save you this time.";

// The mark is taken when the keys go in, so text from before the keypress cannot satisfy the wait;
// only output produced afterwards counts.
void press(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// Past the death screen to Zoredar's question.
void reach_zoredar(PtySession& door) {
  // A warrior with 0 hit points sees the death screen before any menu, and one key brings up
  // Zoredar's offer.
  ASSERT_TRUE(door.wait_for(kDeathScreenText));
  press(door, " ", kZoredarQuestion);
}

// A key for the pause, then J from the main menu ends the visit.
void leave_after_pause(PtySession& door) {
  // The space answers the pause and J quits from the main menu; a clean visit exits with status 0.
  press(door, " ", kMainMenu);
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

// The demo's Kaelen Ashford, brought to the module with 0 hit points:
// maximum 110, level 5 (Zoredar's price 11000), 23150 experience.
struct DeadWarrior {
  // The defaults are the demo warrior's own values. Aggregate initialisation fills the fields in
  // order, so a case such as {5000, 11000} sets only gold and bank and keeps the rest.
  std::int32_t gold = 5000;
  std::int32_t bank = 12000;
  std::int16_t gems = 14;
  std::int8_t dead = 0;
  std::int32_t experience = 23150;
  // Kept as text because it is written into the configuration as it stands; the cases use "3",
  // "0", "-1" and "255".
  std::string limit = "3";
  std::int16_t resurrections = 0;
};

// Every field is written on each call, defaults included, and hit points are set to 0, so the
// visit always starts at the death check.
void prepare(const DemoRealm& realm, const DeadWarrior& w) {
  set_host_field(realm, "hit_points", 0);
  set_host_field(realm, "gold", w.gold);
  set_host_field(realm, "bank_gold", w.bank);
  set_host_field(realm, "gems", w.gems);
  set_host_field(realm, "dead", w.dead);
  set_host_field(realm, "experience", w.experience);
  set_resurrection_limit(realm, w.limit);
  set_resurrections_today(realm, w.resurrections);
}

// The gypsy pair holds her gold pool and then her gem pool; the tests expect -1 as the gold pool
// when nothing has been paid to her.
struct Saved {
  std::int32_t hit_points, dead, gold, bank, gems, experience;
  std::int16_t resurrections;
  std::pair<std::int32_t, std::int16_t> gypsy;
};

// Everything except the gypsy pools and the day's count is read from one PLAYER.DAT snapshot for
// account 0.
Saved saved(const DemoRealm& realm) {
  const std::string p = realm.host_file("PLAYER.DAT");
  return Saved{host_number(p, 0, "hit_points"), host_number(p, 0, "dead"),      host_number(p, 0, "gold"),
               host_number(p, 0, "bank_gold"),  host_number(p, 0, "gems"),      host_number(p, 0, "experience"),
               resurrections_today(realm),      gypsy_pools(realm)};
}

// Zoredar's answer, or nothing when he is not asked.
struct ZoredarCase {
  const char* what;
  DeadWarrior warrior;
  // When the answer is null, the test waits for kNoOneLeft instead of the question.
  const char* answer;        // nullptr: the limit is reached, no question
  const char* message;       // shown after the answer
  // Decides the expected hit points: 110 after a resurrection, 0 otherwise.
  bool survives;
  std::int32_t gold, bank, experience, dead;
  std::int16_t resurrections;
  std::int32_t gypsy_gold;
};

TEST(CombatDeathVisit, ZoredarsBranchesAndPrices) {
  // The price at level 5 is 11000. With 5000 in the pouch and 11000 in the bank, both go to zero
  // and the gypsy holds 5000 + 11000 = 16000. With 10999 in the bank the payment is refused, the
  // 5000 pouch still reaches her, and 23150 loses a tenth to 20835. A refused bank payment still
  // counts toward the day's total (1), while N leaves it at 0. Limits -1 and 255 both take the
  // count from 50 to 51.
  const ZoredarCase cases[] = {
      {"bank exactly the price", {5000, 11000}, "y", "It is a very good thing that you are a rich warrior",
       true, 0, 0, 23150, 0, 1, 16000},
      {"Enter answers yes", {5000, 12000}, "\r", "For my services, I have taken the gold from your pouch and more out of",
       true, 0, 1000, 23150, 0, 1, 16000},
      {"one gold piece short", {5000, 10999}, "y", "You do not have enough gold for me in your bank account!",
       false, 0, 10999, 20835, 5, 1, 5000},
      {"G with 2 gems is the bank's answer", {5000, 12000, 2}, "g",
       "You do not have enough gold for me in your bank account!", false, 0, 12000, 20835, 5, 1, 5000},
      {"N", {5000, 12000}, "n", "Very well, I will just take what is in your pouch and let you die!", false, 0,
       12000, 20835, 5, 0, 5000},
      {"the fourth death of a day with limit 3", {5000, 12000, 14, 0, 23150, "3", 3}, nullptr, nullptr, false, 0,
       12000, 20835, 5, 3, 5000},
      {"limit 0 never offers", {5000, 12000, 14, 0, 23150, "0", 0}, nullptr, nullptr, false, 0, 12000, 20835, 5, 0,
       5000},
      {"limit -1 always offers", {5000, 12000, 14, 0, 23150, "-1", 50}, "y", "You awaken to the old woman", true, 0,
       1000, 23150, 0, 51, 16000},
      {"255 is no limit either", {5000, 12000, 14, 0, 23150, "255", 50}, "y", "You awaken to the old woman", true, 0,
       1000, 23150, 0, 51, 16000},
  };
  for (const ZoredarCase& c : cases) {
    SCOPED_TRACE(c.what);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    prepare(realm, c.warrior);
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kDeathScreenText));
    // Only an asked warrior gets the fuller death text and Zoredar's question.
    if (c.answer != nullptr) {
      press(door, " ", kZoredarQuestion);
      EXPECT_TRUE(door.shows("You have been killed!!!"));
      EXPECT_TRUE(door.shows("it is the Gypsy woman Zoredar who has healed you"));
      press(door, c.answer, c.message);
    } else {
      press(door, " ", kNoOneLeft);
      EXPECT_TRUE(door.wait_for("Press any key to enter the afterlife..."));
    }
    // A survivor returns to the main menu and leaves with J; a dead warrior goes from the
    // afterlife pause straight to exit.
    if (c.survives) {
      press(door, " ", kMainMenu);
      type_when_waiting(door, "j");
    } else {
      if (c.answer != nullptr) {
        ASSERT_TRUE(door.wait_for(kAfterLife));
      }
      type_when_waiting(door, " ");
    }
    EXPECT_EQ(door.wait_exit(), 0);
    const Saved s = saved(realm);
    EXPECT_EQ(s.hit_points, c.survives ? 110 : 0);
    EXPECT_EQ(s.dead, c.dead);
    EXPECT_EQ(s.gold, c.gold);
    EXPECT_EQ(s.bank, c.bank);
    // No case here pays in gems, so the warrior's gems stay at their input and the gem pool stays
    // 0.
    EXPECT_EQ(s.gems, c.warrior.gems);
    EXPECT_EQ(s.experience, c.experience);
    EXPECT_EQ(s.resurrections, c.resurrections);
    EXPECT_EQ(s.gypsy.first, c.gypsy_gold);
    EXPECT_EQ(s.gypsy.second, 0);
  }
}

// Paying in gems still takes the 5000 pouch into the gold pool, but it leaves the bank's 12000
// untouched.
TEST(CombatDeathVisit, GemsForZoredarGoToTheGypsy) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  prepare(realm, {});
  PtySession door(realm.visit());
  reach_zoredar(door);
  press(door, "g", "You awaken to the old woman");
  EXPECT_TRUE(door.shows("You are a brilliant warrior to know that I prefer gems over gold."));
  leave_after_pause(door);
  const Saved s = saved(realm);
  EXPECT_EQ(s.hit_points, 110);
  EXPECT_EQ(s.dead, 0);
  EXPECT_EQ(s.gold, 0);
  EXPECT_EQ(s.bank, 12000);
  EXPECT_EQ(s.resurrections, 1);
  EXPECT_EQ(s.gypsy.first, 5000);
  // The split of the 14 gems between the warrior and the gypsy is not fixed; only their sum is.
  EXPECT_EQ(s.gems + s.gypsy.second, 14);  // she may take none of them
}

TEST(CombatDeathVisit, TheFairySavesOnceForNothing) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  prepare(realm, {});
  give_fairy(realm);
  {
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kDeathScreenText));
    press(door, " ", "Press any key to continue");
    EXPECT_TRUE(door.shows("The fairy is getting away!"));
    EXPECT_TRUE(door.shows("She is truly a saint for showing you mercy."));
    EXPECT_FALSE(door.screen_contains("Zoredar"));
    leave_after_pause(door);
  }
  const Saved s = saved(realm);
  EXPECT_EQ(s.hit_points, 110);
  EXPECT_EQ(s.dead, 0);
  EXPECT_EQ(s.gold, 5000);
  EXPECT_EQ(s.bank, 12000);
  EXPECT_EQ(s.resurrections, 0);
  // The fairy takes nothing, so the gypsy's gold pool keeps its no-payment value and the day's
  // count stays 0.
  EXPECT_EQ(s.gypsy.first, -1);
  const std::string info = realm.host_file("INFO.1");
  EXPECT_NE(info.find("FAIRY NO"), std::string::npos) << info;
  EXPECT_EQ(info.find("FAIRY YES"), std::string::npos) << info;

  // The next death finds no fairy.
  set_host_field(realm, "hit_points", 0);
  PtySession door(realm.visit());
  // Reaching Zoredar's question on the second visit shows that the fairy was used up.
  reach_zoredar(door);
  door.hang_up();
  door.wait_exit_status();
}

TEST(CombatDeathVisit, AGoldPoolPastTenMillionIsHalved) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  prepare(realm, {});
  // The gypsy file is 62 bytes: a 32-bit gold pool, a 16-bit gem pool, then 56 more bytes.
  std::string gypsy(62, '\0');
  for (std::size_t i = 6; i < gypsy.size(); ++i) gypsy[i] = static_cast<char>(0x40 + i);
  write_i32le(reinterpret_cast<Byte*>(gypsy.data()), 9999000);
  write_i16le(reinterpret_cast<Byte*>(gypsy.data()) + 4, 10);
  realm.dir.write("realm/kessavar/GYPSY.DAT", gypsy);
  PtySession door(realm.visit());
  reach_zoredar(door);
  // The refused offer empties the 5000 pouch. That would take 9999000 past ten million, yet the
  // pool ends at 4999500, half its starting value.
  press(door, "n", kAfterLife);
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
  const std::string after = realm.program_file("GYPSY.DAT");
  ASSERT_EQ(after.size(), 62u);
  EXPECT_EQ(read_i32le(reinterpret_cast<const Byte*>(after.data())), 4999500);
  EXPECT_EQ(read_i16le(reinterpret_cast<const Byte*>(after.data()) + 4), 10);
  EXPECT_EQ(after.substr(6), gypsy.substr(6));
  EXPECT_EQ(saved(realm).gold, 0);
}

// A caller who hangs up at Zoredar's question has paid nothing; the next
// visit asks again and takes the price once.
TEST(CombatDeathVisit, AHangUpAtZoredarsQuestionPaysOnceLater) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  prepare(realm, {});
  {
    PtySession door(realm.visit());
    reach_zoredar(door);
    // Hanging up before any answer leaves the file exactly as prepared: 0 hit points, full purse,
    // no count, no payment.
    door.hang_up();
    door.wait_exit_status();
  }
  Saved s = saved(realm);
  EXPECT_EQ(s.hit_points, 0);
  EXPECT_EQ(s.gold, 5000);
  EXPECT_EQ(s.bank, 12000);
  EXPECT_EQ(s.experience, 23150);
  EXPECT_EQ(s.resurrections, 0);
  EXPECT_EQ(s.gypsy.first, -1);

  PtySession door(realm.visit());
  reach_zoredar(door);
  // The price is taken on this second visit: the bank drops 12000 to 1000, and the pool holds the
  // 5000 pouch plus 11000.
  press(door, "y", "Press any key to continue");
  door.hang_up();
  door.wait_exit_status();
  s = saved(realm);
  EXPECT_EQ(s.hit_points, 110);
  EXPECT_EQ(s.gold, 0);
  EXPECT_EQ(s.bank, 1000);
  EXPECT_EQ(s.resurrections, 1);
  EXPECT_EQ(s.gypsy.first, 16000);
}

// A warrior who died and left is saved dead; at his next visit Zoredar asks
// again, but the death he has paid for is not charged a second time.
TEST(CombatDeathVisit, TheDeadMeetZoredarAgainWithoutPayingTwice) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  prepare(realm, {});
  {
    PtySession door(realm.visit());
    reach_zoredar(door);
    press(door, "n", kAfterLife);
    door.hang_up();
    door.wait_exit_status();
  }
  Saved s = saved(realm);
  // A refusal saves the warrior dead (5), with an empty pouch and 2315 less experience.
  EXPECT_EQ(s.dead, 5);
  EXPECT_EQ(s.gold, 0);
  EXPECT_EQ(s.experience, 20835);
  EXPECT_EQ(s.gypsy.first, 5000);

  PtySession door(realm.visit());
  reach_zoredar(door);
  // A second refusal leaves the dead flag, experience and gold pool where the first one left them.
  press(door, "n", kAfterLife);
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
  s = saved(realm);
  EXPECT_EQ(s.dead, 5);
  EXPECT_EQ(s.experience, 20835);
  EXPECT_EQ(s.gypsy.first, 5000);
}

struct HealCase {
  const char* what;
  std::int32_t gold, bank;
  const char* report;
  // When this is null, no "withdrawn" text may appear at all.
  const char* withdrawn;  // nullptr: no withdrawal line
  std::int32_t gold_after, bank_after, hit_points_after;
};

// Kaelen has 94 of 110 hit points at level 5: 16 points cost 800 gold.
TEST(CombatDeathVisit, QuickHealToTheGoldPiece) {
  // Each point costs 50 gold: 16 points cost 800. Pouch 300 plus 500 from the bank pays in full.
  // With only 300 + 249 = 549 available, the report shows all 549 spent for 10 points, taking 94
  // to 104. With no gold, nothing is healed.
  const HealCase cases[] = {
      {"from the hand", 5000, 12000, "You spent 800 gold to heal 16 hit points. ( 110 of 110).", nullptr, 4200, 12000,
       110},
      {"from hand and bank", 300, 12000, "You spent 800 gold to heal 16 hit points. ( 110 of 110).",
       "500 gold was withdrawn from your bank account for the healing.", 0, 11500, 110},
      {"too little gold", 300, 249, "You spent 549 gold to heal 10 hit points. ( 104 of 110).",
       "249 gold was withdrawn from your bank account for the healing.", 0, 0, 104},
      {"no gold at all", 0, 0, "You spent 0 gold to heal 0 hit points. ( 94 of 110).", nullptr, 0, 0, 94},
  };
  // Each case runs once with ANSI and once as plain text; the two must agree on the report and the
  // saved purse.
  for (bool plain : {false, true}) {
    for (const HealCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain text" : ", ANSI"));
      DemoRealm realm({.plain = plain});
      ASSERT_TRUE(realm.made);
      realm.set_purse(0, c.gold, c.bank);
      PtySession door(realm.visit());
      ASSERT_TRUE(door.wait_for(kMainMenu));
      press(door, "q", "Press any key to continue");
      EXPECT_TRUE(door.shows(c.report)) << door.dump();
      if (c.withdrawn != nullptr) {
        EXPECT_TRUE(door.shows(c.withdrawn));
      } else {
        EXPECT_FALSE(door.screen_contains("withdrawn"));
      }
      // This line is checked only for an ANSI caller.
      if (!plain) {
        EXPECT_TRUE(door.shows("You feel much better!"));
      }
      press(door, " ", kMainMenu);
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
      const std::string p = realm.host_file("PLAYER.DAT");
      EXPECT_EQ(host_number(p, 0, "gold"), c.gold_after);
      EXPECT_EQ(host_number(p, 0, "bank_gold"), c.bank_after);
      EXPECT_EQ(host_number(p, 0, "hit_points"), c.hit_points_after);
    }
  }
}

// At full hit points the quick heal charges nothing, and the pouch stays at 5000.
TEST(CombatDeathVisit, QuickHealWhenHealthy) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  set_host_field(realm, "hit_points", 110);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  press(door, "q", "You look healthy to me!");
  EXPECT_TRUE(door.shows("You look fine!"));
  leave_after_pause(door);
  EXPECT_EQ(host_number(realm.host_file("PLAYER.DAT"), 0, "gold"), 5000);
}

}  // namespace
}  // namespace kes::test
