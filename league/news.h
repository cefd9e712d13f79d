// The host game's daily news items that league messages make, and the
// filling of their texts.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace kes {

struct Visit;

// Who fills each %s of a news text.
enum class NewsName { Sender, SenderRealm, Target, TargetRealm };

struct NewsItem {
  std::string_view keyword;
  std::string_view text;  // host colour codes; "%s" takes the next name, "%%" is "%"
  std::array<NewsName, 4> names;
  int name_count;
};

struct NewsNames {
  std::string sender;
  std::string sender_realm;
  std::string target;
  std::string target_realm;
};

inline constexpr std::string_view kNewsSeparator =
    "`.                                `2-`0=`2-`0=`2-`0=`2-\n";

// Every news item, in a fixed order.
std::span<const NewsItem> news_items();

// The item whose keyword equals `text` (letter case ignored), or none.
const NewsItem* find_news_item(std::string_view text);

// The item's text with its names put in. The names go in as they are: a
// percent sign in a name stays one percent sign.
std::string fill_news_text(const NewsItem& item, const NewsNames& names);

// Appends the news item of visit.message (when it makes one) to the host's
// LOGNOW.TXT; loads the target into a scratch record and the sender into the
// opponent slot, and sets message.sender_name.
void write_news_item(Visit& visit);

}  // namespace kes
