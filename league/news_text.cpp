/*
 * Holds the fixed table of news items and fills their texts. An item is found by a case-blind
 * match of the message text against its keyword. Its "%s" places are then filled, in order, with
 * the names its `names` list picks from a NewsNames. Only the first name_count entries of each
 * list are used; the rest are padding that no "%s" reaches.
 */
#include "league/news.h"
#include "shell/doorkit/text_case.h"

namespace kes {

namespace {

// Each text has exactly name_count "%s" places. "%%" is how a text writes a literal percent, as in
// RUNAWAY, whose "`%%RAN AWAY" comes out as "`%RAN AWAY".
constexpr NewsItem kNewsItems[] = {
    {"LOST",
     "`.  `0%s `2(`0%s`2) attacked \n     `5%s`2 (`0%s`2) and `@LOST`2.\n",
     {NewsName::Sender, NewsName::SenderRealm, NewsName::Target, NewsName::TargetRealm},
     4},
    {"WON",
     "`.  `0%s `2(`0%s`2) `@KILLED`2 \n     `5%s`2 (`0%s`2) in battle.\n",
     {NewsName::Sender, NewsName::SenderRealm, NewsName::Target, NewsName::TargetRealm},
     4},
    {"RUNAWAY",
     "`.  `0%s `2(`0%s`2) fought \n     `5%s`2 (`0%s`2) and `%%RAN AWAY`2.\n",
     {NewsName::Sender, NewsName::SenderRealm, NewsName::Target, NewsName::TargetRealm},
     4},
    {"INFECT",
     "`.  `0%s `2(`0%s`2) has become `6infected`2.\n     Avoid that warrior for a while.\n",
     {NewsName::Target, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"MIRACLE5",
     "`.  `0%s `2(`0%s`2) has lost a relative.\n     Let that warrior grieve in peace.\n",
     {NewsName::Target, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"ASSAULT",
     "`.  `0%s `2(`0%s`2) was `3assaulted`2 by hoods from `0%s`2.\n",
     {NewsName::Target, NewsName::TargetRealm, NewsName::SenderRealm, NewsName::Sender},
     3},
    {"ROB",
     "`.  `0%s `2(`0%s`2) was `9robbed`2\n     by `5%s `2(`0%s`2).\n",
     {NewsName::Target, NewsName::TargetRealm, NewsName::Sender, NewsName::SenderRealm},
     4},
    {"POISON",
     "`.  `!%s`2 has poisoned `0%s's`2 water supply!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"BOMB",
     "`.  `0%s's`2 bank was bombed by `!%s`2!\n",
     {NewsName::TargetRealm, NewsName::SenderRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"RAINFIRE",
     "`.  `2A great firestorm is engulfing `!%s`2!\n",
     {NewsName::TargetRealm, NewsName::Sender, NewsName::Sender, NewsName::Sender},
     1},
    {"PLAGUE",
     "`.  `2A great sickness released by `!%s`2 is plaguing `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"MIRACLE1",
     "`.  `2An incredible miracle is happening at `!%s`2!\n     They have found a great treasure!",
     {NewsName::TargetRealm, NewsName::Sender, NewsName::Sender, NewsName::Sender},
     1},
    {"MIRACLE2",
     "`.  `2It's amazing, `!%s`2!has received a miracle\n     They are stronger and more beautiful than ever.",
     {NewsName::TargetRealm, NewsName::Sender, NewsName::Sender, NewsName::Sender},
     1},
    {"MIRACLE3",
     "`.  `2WOW!  `!%s`2 is having a miracle.  Their water!\n     has become crystal clear and pure as light!",
     {NewsName::TargetRealm, NewsName::Sender, NewsName::Sender, NewsName::Sender},
     1},
    {"MIRACLE4",
     "`.  `2`!%s`2 was blessed with the miracle of metallurgy!\n     Their wealth has grown.",
     {NewsName::TargetRealm, NewsName::Sender, NewsName::Sender, NewsName::Sender},
     1},
    {"HOPE",
     "`.  `2`!%s`2 is giving `5hope`2 to the realm of `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"LIFTCURSE",
     "`.  `2`!%s`2 has lifted a curse off of `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"CLEAN",
     "`.  `2`!%s`2 has paid to `5clean`2 up the realm of `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"DONATE",
     "`.  `2`!%s`2 `5donated`2 money to the realm of `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"EXORCISM",
     "`.  `2`!%s`2 has paid for an `5exorcism`2 of the realm of `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
    {"SENDFOOD",
     "`.  `2`!%s`2 has sent food and supplies to `0%s`2!\n",
     {NewsName::SenderRealm, NewsName::TargetRealm, NewsName::Sender, NewsName::Sender},
     2},
};

// The return after the switch covers values outside the four enumerators.
const std::string& name_for(NewsName which, const NewsNames& names) {
  switch (which) {
    case NewsName::Sender: return names.sender;
    case NewsName::SenderRealm: return names.sender_realm;
    case NewsName::Target: return names.target;
    case NewsName::TargetRealm: return names.target_realm;
  }
  return names.sender;
}

}  // namespace

std::span<const NewsItem> news_items() { return kNewsItems; }

// Items are tried in table order and the first match wins. "MIRACLE1" does not match "MIRACLE5",
// since whole keywords are compared.
const NewsItem* find_news_item(std::string_view text) {
  for (const NewsItem& item : kNewsItems) {
    if (equal_ignoring_case(text, item.keyword)) return &item;
  }
  return nullptr;
}

// Names are appended as they stand and never scanned again. A "%s" beyond name_count is copied
// literally. A lone "%" at the very end, or one followed by any other letter, is copied as it is.
std::string fill_news_text(const NewsItem& item, const NewsNames& names) {
  std::string out;
  int next_name = 0;
  const std::string_view text = item.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if (text[i + 1] == 's' && next_name < item.name_count) {
        // next_name counts the places filled so far. In ROB, for example, the third "%s" takes
        // names[2], which is Sender.
        out.append(name_for(item.names[static_cast<std::size_t>(next_name++)], names));
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace kes
