// The war effort's rules, its file, and two nodes giving gold at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "league/league_table.h"
#include "tests/unit/league_test_fixture.h"
#include "tests/support/concurrent_nodes.h"
#include "town/war_effort.h"

namespace kes {

using test::RealTimeKit;
namespace {

// These cases fit one million per warrior. Five warriors would cost 5,000,000 but are raised to
// the 10,000,000 minimum, 150 are cut to max_army_cost, and -1 removes the cap.
TEST(WarEffort, ArmyPriceFollowsTheRealmsSize) {
  struct Case {
    int warriors;
    std::int32_t max_army_cost;
    std::int64_t price;
  };
  const Case cases[] = {
      {25, 100000000, 25000000},
      {5, 100000000, 10000000},    // raised to the minimum
      {150, 100000000, 100000000},  // cut to the maximum
      {150, -1, 150000000},         // no upper limit
  };
  for (const Case& c : cases) {
    LeagueSettings settings;
    settings.max_army_cost = c.max_army_cost;
    EXPECT_EQ(army_price(c.warriors, settings), c.price) << c.warriors;
  }
}

// Slot i holds the realm that voter i chose, and 0 stands for no preference.
WarChest chest_with_votes(const std::vector<int>& votes) {
  WarChest chest;
  for (std::size_t i = 0; i < votes.size(); ++i) chest.votes[i] = static_cast<std::uint8_t>(votes[i]);
  return chest;
}

TEST(WarEffort, TheVotedRealm) {
  struct Case {
    const char* what;
    std::vector<int> votes;
    int realms;
    std::optional<int> target;
  };
  // In {3, 2, 3, 2}, realms 2 and 3 have two votes each and the lower number wins. Votes naming a
  // realm past the league's count are ignored, and an empty league never has a target.
  const Case cases[] = {
      {"no votes", {}, 3, std::nullopt},
      {"only don't care", {0, 0, 0}, 3, std::nullopt},
      {"most votes", {2, 3, 3, 0, 0}, 3, 3},
      {"tie goes to the lower number", {3, 2, 3, 2}, 3, 2},
      {"realm 1 with votes", {1}, 3, 1},
      {"a number beyond the league", {9, 9, 2}, 3, 2},
      {"empty league", {1}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(voted_target(count_war_votes(chest_with_votes(c.votes)), c.realms), c.target) << c.what;
  }
}

// Gold is stored in four little-endian bytes at offset 0, and vote slots follow from offset 4, so
// slot 149 is byte 153. Short input decodes as far as it goes: two bytes give gold 0x0304, and an
// empty string gives the default chest.
TEST(WarEffort, FileLayout) {
  WarChest chest;
  chest.gold = 0x01020304;
  chest.votes[0] = 7;
  chest.votes[149] = 255;
  const std::string bytes = encode_war_chest(chest);
  ASSERT_EQ(bytes.size(), kWarChestSize);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x04\x03\x02\x01\x07"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[153]), 255);
  EXPECT_EQ(decode_war_chest(bytes), chest);
  EXPECT_EQ(decode_war_chest(""), WarChest{});
  EXPECT_EQ(decode_war_chest(bytes.substr(0, 2)).gold, 0x0304);
}

TEST(WarEffort, NoticeText) {
  // The realm name follows an inline `bright cyan` colour code, and lines end in CR LF.
  EXPECT_EQ(army_notice_text("North Keep"),
            "I have the great privilege of informing you that the cost\r\n"
            "for an army has been reached, and without delay an army was\r\n"
            "sent to `bright cyan`North Keep!\r\n\r\n"
            "  We should hear of their success in the days to come.");
}

// Several nodes give gold at the same moment: every piece counts.
TEST(WarEffortStress, ContributionsFromSeveralNodesAllCount) {
  // Four nodes each give 150 single pieces of gold, so exactly 600 must land in WARINFO.DAT. That
  // holds only if each read-modify-write of the file is serialised across nodes.
  constexpr int kNodes = 4;
  constexpr int kGifts = 150;
  test::TempDir dir;
  std::vector<std::thread> nodes;
  std::vector<int> failures(kNodes, 0);
  for (int node = 0; node < kNodes; ++node) {
    // Each thread has its own kit and visit, and they share only the program directory. node is
    // captured by value because the loop variable changes.
    nodes.emplace_back([&, node] {
      std::unique_ptr<ScriptedKit> scripted = make_scripted_kit();
      RealTimeKit kit(*scripted);
      Visit visit(kit);
      visit.paths.program_dir = dir.path();
      for (int gift = 0; gift < kGifts; ++gift) {
        if (!add_war_gold(visit, 1)) ++failures[static_cast<std::size_t>(node)];
      }
    });
  }
  for (std::thread& node : nodes) node.join();
  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(failures[static_cast<std::size_t>(node)], 0) << node;
  EXPECT_EQ(decode_war_chest(dir.read("WARINFO.DAT")).gold, kNodes * kGifts);
}

}  // namespace
}  // namespace kes
