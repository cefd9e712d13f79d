// The scribe's rules screen and description update text.
#include <gtest/gtest.h>

#include <string>

#include "league/league_table.h"
#include "town/scribe.h"

namespace kes {
namespace {

// Restarts the search one character past each match, so overlapping matches count: "aaa" holds
// "aa" twice.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// -1 turns a limit off. The screen shows most such limits as "Unlimited", but the per-player and
// minimum army costs as "Not Applicable". The courier fraction 0.02 is shown as a percentage to
// two decimals, "2.00%". The second argument of rules_text is printed as the current day.
TEST(ScribeRules, EveryLimitOff) {
  LeagueSettings s;
  s.tourney_length = -1;
  s.max_resurrections = s.max_human_fights = s.max_forest_fights = s.max_interbbs_fights = -1;
  s.max_gold_transferred = -1;
  s.max_gems_transferred = -1;
  s.max_inventory_transferred = -1;
  s.army_cost_per_player = s.min_army_cost = s.max_army_cost = -1;
  s.courier_percentage = 0.02f;
  EXPECT_EQ(rules_text(s, 12),
            "`Cyan`     Tournament Length          : `bright green`Unlimited days\n\r"
            "`Cyan`     Current Day                : `bright green`12\n\r\n\r"
            "`Cyan`     Max Resurrections/Day      : `bright green`Unlimited\n\r"
            "`Cyan`     Max Forest Fights in VESK  : `bright green`Unlimited\n\r"
            "`Cyan`     Max Player Fights in VESK  : `bright green`Unlimited\n\r"
            "`Cyan`     Max Kessavar Fights      : `bright green`Unlimited\n\r"
            "`Cyan`\n\r     Percentage Trader Keeps    : `bright green`2.00%\n\r"
            "`Cyan`     Max Gold Transferred/Day   : `bright green`Unlimited\n\r"
            "`Cyan`     Max Gems Transferred/Day   : `bright green`Unlimited\n\r"
            "`Cyan`     Max Items Transferred/Day  : `bright green`Unlimited\n\r\n\r"
            "`Cyan`     Cost to Build Army/Player  : `bright green`Not Applicable\n\r"
            "`Cyan`     -Min Cost to Build an Army : `bright green`Not Applicable\n\r"
            "`Cyan`     -Max Cost to Build an Army : `bright green`Unlimited\n\r");
}

// Only fragments are matched, so the other figures come from LeagueSettings' defaults: a gold
// limit of 1000000, a maximum army cost of 100000000, and an item limit of 5 followed by the blank
// line that closes the transfer block.
TEST(ScribeRules, LimitsWithValues) {
  LeagueSettings s;  // the league file's defaults
  s.tourney_length = 30;
  const std::string text = rules_text(s, 3);
  EXPECT_EQ(count(text, "Unlimited"), 2u);  // the fight limits off by default
  EXPECT_NE(text.find("Tournament Length          : `bright green`30 days"), std::string::npos);
  EXPECT_NE(text.find("Max Gold Transferred/Day   : `bright green`1000000\n\r"), std::string::npos);
  EXPECT_NE(text.find("-Max Cost to Build an Army : `bright green`100000000\n\r"), std::string::npos);
  EXPECT_NE(text.find("Max Items Transferred/Day  : `bright green`5\n\r\n\r"), std::string::npos);
}

// The text starts with "~|DESCRUPDATE~|", then each of the eight fields followed by " ~|". An
// empty field therefore leaves only " ~|".
TEST(ScribeDescription, UpdateText) {
  EXPECT_EQ(description_update_text({"a", "b", "", "", "", "f", "dies", "kills"}),
            "~|DESCRUPDATE~|a ~|b ~| ~| ~| ~|f ~|dies ~|kills ~|");
}

}  // namespace
}  // namespace kes
