// The news items: the table as a whole and the filling of the texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "league/news.h"

namespace kes {
namespace {

// Counts the "%s" pairs. After any '%', the next character is skipped, so "%%s" counts as none. A
// '%' in the last position is never examined.
int count_name_slots(std::string_view text) {
  int slots = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] == 's') ++slots;
    if (text[i] == '%') ++i;
  }
  return slots;
}

// Every item must appear once, with as many "%s" slots as its name count and with the same "`.  "
// lead. Comparing the sets afterwards shows that no keyword is missing and none is extra.
TEST(NewsTable, EveryKeywordOnceWithOneNamePerSlot) {
  const std::set<std::string> keywords = {
      "LOST",     "WON",      "RUNAWAY",  "INFECT",   "ASSAULT",  "ROB",    "POISON",
      "BOMB",     "RAINFIRE", "PLAGUE",   "MIRACLE1", "MIRACLE2", "MIRACLE3", "MIRACLE4",
      "MIRACLE5", "CLEAN",    "DONATE",   "EXORCISM", "SENDFOOD", "HOPE",   "LIFTCURSE"};
  std::set<std::string> seen;
  for (const NewsItem& item : news_items()) {
    EXPECT_TRUE(seen.insert(std::string(item.keyword)).second) << item.keyword;
    EXPECT_EQ(count_name_slots(item.text), item.name_count) << item.keyword;
    EXPECT_TRUE(item.text.starts_with("`.  ")) << item.keyword;
  }
  EXPECT_EQ(seen, keywords);
}

// The match ignores case but must cover the whole keyword. A prefix such as "MIRACLE", a trailing
// space or an empty string finds nothing.
TEST(NewsTable, KeywordsIgnoreCaseButMustMatchWhole) {
  ASSERT_NE(find_news_item("won"), nullptr);
  EXPECT_EQ(find_news_item("won")->keyword, "WON");
  EXPECT_EQ(find_news_item("LiftCurse")->keyword, "LIFTCURSE");
  EXPECT_EQ(find_news_item("WON "), nullptr);
  EXPECT_EQ(find_news_item("MIRACLE"), nullptr);
  EXPECT_EQ(find_news_item(""), nullptr);
}

// Holds two players, each with a board name. Each item chooses which of these names fill its slots
// and in what order.
const NewsNames kNames{"Bob", "Home BBS", "Alice", "Far BBS"};

TEST(NewsText, FilledInTheTableOrder) {
  struct Case {
    const char* keyword;
    const char* expected;
  };
  // ASSAULT and BOMB name the second player's board first. MIRACLE1 ends without a newline.
  const Case cases[] = {
      {"WON", "`.  `0Bob `2(`0Home BBS`2) `@KILLED`2 \n     `5Alice`2 (`0Far BBS`2) in battle.\n"},
      {"RUNAWAY",
       "`.  `0Bob `2(`0Home BBS`2) fought \n     `5Alice`2 (`0Far BBS`2) and `%RAN AWAY`2.\n"},
      {"ASSAULT", "`.  `0Alice `2(`0Far BBS`2) was `3assaulted`2 by hoods from `0Home BBS`2.\n"},
      {"ROB", "`.  `0Alice `2(`0Far BBS`2) was `9robbed`2\n     by `5Bob `2(`0Home BBS`2).\n"},
      {"BOMB", "`.  `0Far BBS's`2 bank was bombed by `!Home BBS`2!\n"},
      {"MIRACLE1",
       "`.  `2An incredible miracle is happening at `!Far BBS`2!\n     They have found a great "
       "treasure!"},
      {"CLEAN", "`.  `2`!Home BBS`2 has paid to `5clean`2 up the realm of `0Far BBS`2!\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_news_text(*find_news_item(c.keyword), kNames), c.expected) << c.keyword;
  }
}

// Percent signs inside names must come out unchanged, so the names are never treated as format
// strings.
TEST(NewsText, PercentSignsInNamesComeOutLiterally) {
  const NewsNames names{"%s%n%d%%", "100% BBS", "%x", "%%"};
  EXPECT_EQ(fill_news_text(*find_news_item("LOST"), names),
            "`.  `0%s%n%d%% `2(`0100% BBS`2) attacked \n     `5%x`2 (`0%%`2) and `@LOST`2.\n");
}

TEST(NewsText, SeparatorIsExact) {
  EXPECT_EQ(kNewsSeparator, "`.                                `2-`0=`2-`0=`2-`0=`2-\n");
}

}  // namespace
}  // namespace kes
