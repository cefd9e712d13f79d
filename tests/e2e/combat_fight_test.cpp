// Whole fights through a pseudo-terminal, with a fixed seed: the fight door
// runs the real combat engine and death check against a fixture opponent in
// the demo realm, and the tests read what the fight left in PLAYER.DAT.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "combat/random.h"
#include "tests/e2e/combat_support.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr std::string_view kCommand = "Your command, ";

// The first seed from which the fight's opening draws come out as wanted:
// the warrior screen R(3), the ambush R(range), then `more`.
std::uint32_t seed_where(std::int16_t ambush_range, const std::function<bool(bool ambushed)>& wanted) {
  for (std::uint32_t seed = 1;; ++seed) {
    seed_random(seed);
    random_upto(3);
    const bool ambushed = random_upto(ambush_range) == 1;
    if (wanted(ambushed)) return seed;
  }
}

// The blank-separated words after `label` up to the end of its line.
std::vector<std::string> words_after(const std::string& screen, std::string_view label) {
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return {};
  const std::size_t from = at + label.size();
  std::istringstream line(screen.substr(from, screen.find('\n', from) - from));
  std::vector<std::string> words;
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

struct FightSetup {
  std::vector<std::string> door_args;  // after PROGRAM-DIR NODE HOST-DIR
  std::uint32_t seed = 1;
};

LaunchOptions fight_door(const DemoRealm& realm, const FightSetup& setup) {
  LaunchOptions options;
  options.program = test_door("fight_door");
  options.args = {realm.program_dir(), "1", realm.host_dir()};
  options.args.insert(options.args.end(), setup.door_args.begin(), setup.door_args.end());
  options.working_dir = realm.program_dir();
  options.env = {{"KESSAVAR_SEED", std::to_string(setup.seed)}};
  return options;
}

void press(PtySession& door, std::string_view keys, std::string_view shown) {
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// Ends the door after its report and gives back the saved warrior file.
std::string finish(PtySession& door, const DemoRealm& realm) {
  EXPECT_TRUE(door.wait_for("Fight door done"));
  type_when_waiting(door, " ");
  EXPECT_EQ(door.wait_exit(), 0);
  return realm.host_file("PLAYER.DAT");
}

// The demo's Kaelen Ashford: 94 of 110 hit points, attack 68, defence 45,
// level 5, 5000 gold, 12000 in the bank, 14 gems, 23150 experience.
TEST(CombatFight, KillsPayGoldATenthOfExperienceAndGems) {
  struct Case {
    const char* gems;
    const char* gem_line;  // nullptr: no gem line
    std::int16_t gems_after;
  };
  const Case cases[] = {
      {"1", "You find a Gem!", 15},
      {"0", nullptr, 14},
      {"3", "You find 3 Gems!", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gems);
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    PtySession door(fight_door(realm, {{"--opponent", std::string("Grukk,Club,1,40,0,700,") + c.gems + ",501"}}));
    ASSERT_TRUE(door.wait_for(kCommand));
    EXPECT_TRUE(door.shows("You are fighting Grukk!!"));
    EXPECT_TRUE(door.wait_for("Your Hitpoints: 94"));
    EXPECT_TRUE(door.shows("Grukk's Hitpoints: 1"));
    press(door, "a", "Press any key to continue");
    EXPECT_TRUE(door.shows("Tell my realm I fought well..."));
    EXPECT_TRUE(door.shows("You have killed Grukk!"));
    EXPECT_TRUE(door.shows("You receive 700 gold and 50 experience!"));
    EXPECT_FALSE(door.screen_contains("misses you")) << "a killed opponent never strikes back";
    if (c.gem_line != nullptr) {
      EXPECT_TRUE(door.shows(c.gem_line));
    } else {
      EXPECT_FALSE(door.screen_contains("You find"));
    }
    press(door, " ", "Fight result 1");
    // Hit points below 1, no gold, no gems, 501 - 50 experience, dead.
    EXPECT_TRUE(door.wait_for("Fight door done"));
    const std::string screen = door.screen_text();
    const std::vector<std::string> opponent = words_after(screen, "Opponent ");
    ASSERT_EQ(opponent.size(), 5u) << screen;
    EXPECT_LT(std::stoi(opponent[0]), 1) << screen;
    EXPECT_EQ(opponent[1] + " " + opponent[2] + " " + opponent[3] + " " + opponent[4], "0 0 451 5");
    const std::string players = finish(door, realm);
    EXPECT_EQ(host_number(players, 0, "gold"), 5700);
    EXPECT_EQ(host_number(players, 0, "gems"), c.gems_after);
    EXPECT_EQ(host_number(players, 0, "experience"), 23200);
    EXPECT_EQ(host_number(players, 0, "hit_points"), 94);
  }
}

TEST(CombatFight, AMonsterPaysEverythingAndOffersSpells) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--monster", "--opponent", "Swamp Wyrm,Fangs,1,40,0,900,2,333"}}));
  ASSERT_TRUE(door.wait_for(kCommand));
  EXPECT_TRUE(door.shows("(C)ast a spell"));
  press(door, "d", "< Press any key to Continue >");
  EXPECT_TRUE(door.shows("You see before you"));
  EXPECT_TRUE(door.shows("Monster line 1"));
  EXPECT_TRUE(door.shows("Monster line 6"));
  press(door, " ", kCommand);
  press(door, "\r", "Press any key to continue");  // Enter attacks
  EXPECT_TRUE(door.shows("The monster howls and falls."));
  EXPECT_TRUE(door.shows("You find 2 Gems!"));
  EXPECT_TRUE(door.shows("You receive 900 gold and 333 experience!"));
  press(door, " ", "Fight result 1");
  const std::string players = finish(door, realm);
  EXPECT_EQ(host_number(players, 0, "gold"), 5900);
  EXPECT_EQ(host_number(players, 0, "gems"), 16);
  EXPECT_EQ(host_number(players, 0, "experience"), 23483);
}

TEST(CombatFight, WarriorModeNeitherOffersNorTakesASpell) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--opponent", "Grukk,Club,1,40,0,0,0,0"}}));
  ASSERT_TRUE(door.wait_for(kCommand));
  EXPECT_FALSE(door.screen_contains("ast a spell"));
  EXPECT_TRUE(door.shows("(A)ttack"));
  EXPECT_TRUE(door.shows("(D)escription"));
  EXPECT_TRUE(door.shows("(S)tats"));
  EXPECT_TRUE(door.shows("(R)un"));
  // C only draws the turn again.
  press(door, "c", kCommand);
  EXPECT_FALSE(door.screen_contains("ast a spell"));
  EXPECT_TRUE(door.wait_for("Your Hitpoints: 94"));
  press(door, "d", "< Press any key to Continue >");
  EXPECT_TRUE(door.shows("You see before you"));
  EXPECT_TRUE(door.shows("Warrior line 1"));
  press(door, " ", kCommand);
  press(door, "a", "Press any key to continue");
  press(door, " ", "Fight result 1");
  finish(door, realm);
}

// Stats and Description never end the fight nor give the opponent a
// strike; a plain-text caller reads the description on a saved screen.
TEST(CombatFight, StatsAndDescriptionForAPlainTextCaller) {
  DemoRealm realm({.plain = true});
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--opponent", "Grukk,Club,1,40,0,0,0,0"}}));
  ASSERT_TRUE(door.wait_for(kCommand));
  press(door, "s", "Press any key to continue");
  EXPECT_TRUE(door.shows("Kaelen Ashford's"));
  EXPECT_TRUE(door.shows("Attack Strength      : 68"));
  press(door, " ", kCommand);
  press(door, "d", "Press any key to continue");
  EXPECT_TRUE(door.shows("You see before you..."));
  EXPECT_TRUE(door.shows("Warrior line 6"));
  press(door, " ", kCommand);
  EXPECT_TRUE(door.wait_for("Your Hitpoints: 94"));
  press(door, "a", "Press any key to continue");
  press(door, " ", "Fight result 1");
  finish(door, realm);
}

// Kaelen carries two uses of a healing potion in his first slot: U drinks
// one through the inventory, and the opponent does not strike for it.
TEST(CombatFight, APotionHealsWithoutAStrike) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--opponent", "Grukk,Club,1,40,0,0,0,0"}}));
  ASSERT_TRUE(door.wait_for(kCommand));
  EXPECT_TRUE(door.shows("(U)se a healing potion"));
  press(door, "u", "uses left");
  press(door, " ", kCommand);
  const std::vector<std::string> shown = words_after(door.screen_text(), "Your Hitpoints: ");
  ASSERT_FALSE(shown.empty());
  const int healed_to = std::stoi(shown[0]);
  EXPECT_GT(healed_to, 94);
  EXPECT_FALSE(door.screen_contains("Grukk hits"));
  press(door, "a", "Press any key to continue");
  press(door, " ", "Fight result 1");
  const std::string players = finish(door, realm);
  EXPECT_EQ(host_number(players, 0, "hit_points"), healed_to);
  const std::string side = realm.program_file("PLAYERS.INV");
  const auto* slots = reinterpret_cast<const Byte*>(side.data());
  EXPECT_EQ(read_i16le(slots), -6);
  EXPECT_EQ(read_i16le(slots + 2), 1);
}

TEST(CombatFight, RunningEndsTheFightUnlessTheEscapeHitKills) {
  struct Case {
    const char* what;
    bool escape_hit;
    const char* shown;
  };
  const Case cases[] = {
      {"clean escape", false, "You escape with your life..."},
      {"escape hit that misses", true, "Grukk missed you!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Draws: the warrior screen, the ambush (range 0), then the escape hit.
    const std::uint32_t seed = seed_where(0, [&](bool) { return (random_upto(5) == 1) == c.escape_hit; });
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    // Attack 0 against defence 45 always misses.
    PtySession door(fight_door(realm, {{"--opponent", "Grukk,Club,50,0,0,700,1,500"}, seed}));
    ASSERT_TRUE(door.wait_for(kCommand));
    press(door, "r", "Press any key to continue");
    EXPECT_TRUE(door.shows(c.shown));
    press(door, " ", "Fight result -1");
    const std::string players = finish(door, realm);
    EXPECT_EQ(host_number(players, 0, "hit_points"), 94);
    EXPECT_EQ(host_number(players, 0, "gold"), 5000);
  }
}

TEST(CombatFight, AnAmbushStrikesBeforeTheFirstMenu) {
  for (bool ambushed : {true, false}) {
    SCOPED_TRACE(ambushed ? "ambushed" : "not ambushed");
    const std::uint32_t seed = seed_where(1, [&](bool a) { return a == ambushed; });
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    PtySession door(fight_door(realm, {{"--ambush", "1", "--opponent", "Grukk,Club,1,0,0,10,0,10"}, seed}));
    if (ambushed) {
      ASSERT_TRUE(door.wait_for("Press any key to continue"));
      EXPECT_TRUE(door.shows("You are surprised by Grukk!!"));
      EXPECT_TRUE(door.shows("Grukk misses you Completely!"));
      EXPECT_FALSE(door.screen_contains(kCommand));
      press(door, " ", kCommand);
    } else {
      ASSERT_TRUE(door.wait_for(kCommand));
      EXPECT_FALSE(door.raw_output().find("surprised") != std::string::npos);
    }
    press(door, "a", "Press any key to continue");
    press(door, " ", "Fight result 1");
    finish(door, realm);
  }
}

// One attack on an opponent far too strong, up to Zoredar's question.
void struck_down(PtySession& door) {
  ASSERT_TRUE(door.wait_for(kCommand));
  press(door, "a", "Press any key to continue");
  EXPECT_TRUE(door.shows("You missed Grukk!"));
  EXPECT_TRUE(door.shows("Grukk hits with its Maul for"));
  EXPECT_TRUE(door.shows("Your realm will weep tonight!"));
  press(door, " ", kDeathScreenText);
  press(door, " ", kZoredarQuestion);
}

// Struck down, the warrior meets the death check at once; Zoredar takes the
// price from the bank and the fight still ends as lost.
TEST(CombatFight, ADeathGoesToTheDeathCheck) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--opponent", "Grukk,Maul,30000,10000,10000,700,1,500"}}));
  struck_down(door);
  EXPECT_TRUE(door.shows("You have been killed!!!"));
  press(door, "y", "Press any key to continue");
  EXPECT_TRUE(door.shows("You awaken to the old woman chanting"));
  press(door, " ", "Fight result 0");
  const std::string players = finish(door, realm);
  EXPECT_EQ(host_number(players, 0, "hit_points"), 110);
  EXPECT_EQ(host_number(players, 0, "dead"), 0);
  EXPECT_EQ(host_number(players, 0, "gold"), 0);
  EXPECT_EQ(host_number(players, 0, "bank_gold"), 1000);
  EXPECT_EQ(resurrections_today(realm), 1);
  EXPECT_EQ(gypsy_pools(realm), (std::pair<std::int32_t, std::int16_t>{16000, 0}));
}

// Inside a battle the dead keep their pouch for the battle's record, and the
// fight returns to the battle instead of ending the visit.
TEST(CombatFight, ADeathInsideABattleIsLeftToTheBattle) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(fight_door(realm, {{"--battle", "--opponent", "Grukk,Maul,30000,10000,10000,700,1,500"}}));
  struck_down(door);
  press(door, "n", "Press any key to enter the after life...");
  EXPECT_TRUE(door.shows("Very well, I will just take what is in your pouch and let you die!"));
  press(door, " ", "Fight result 0");
  const std::string players = finish(door, realm);
  EXPECT_EQ(host_number(players, 0, "dead"), 5);
  EXPECT_LT(host_number(players, 0, "hit_points"), 1);
  EXPECT_EQ(host_number(players, 0, "gold"), 5000);
  EXPECT_EQ(host_number(players, 0, "experience"), 23150);
  EXPECT_FALSE(realm.program_has("GYPSY.DAT"));
}

TEST(CombatFight, AHangUpMidFightSavesTheWarriorAsHeStood) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  // Attack 60 on defence 45 always hits for 3 to 54; the warrior never hits back.
  PtySession door(fight_door(realm, {{"--opponent", "Grukk,Club,30000,60,10000,700,1,500"}}));
  ASSERT_TRUE(door.wait_for(kCommand));
  press(door, "a", "Press any key to continue");
  press(door, " ", kCommand);
  const std::string screen = door.screen_text();
  const std::vector<std::string> shown = words_after(screen, "Your Hitpoints: ");
  ASSERT_FALSE(shown.empty()) << screen;  // the fight screen's picture may follow
  const int hit_points = std::stoi(shown[0]);
  EXPECT_LT(hit_points, 94);
  door.hang_up();
  door.wait_exit_status();
  const std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, 0, "hit_points"), hit_points);
  EXPECT_EQ(host_number(players, 0, "gold"), 5000);
  EXPECT_EQ(host_number(players, 0, "dead"), 0);
}

}  // namespace
}  // namespace kes::test
