/*
 * Writes the host's daily news item for an ordinary league message. It fills the item's names from
 * the realm list and from player records loaded for the target and sender, then appends the filled
 * text and a separator to LOGNOW.TXT.
 */
#include "league/news.h"

#include <cstdio>

#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"

namespace kes {

namespace {

// A realm number whose data file can be loaded: realm + 5 must stay clear of
// the modes of the host and non-player files.
bool has_realm_file(int realm) { return realm >= 0; }

void load_news_names(Visit& visit, NewsNames& names) {
  LeagueMessage& message = visit.message;
  // Negative accounts or realms, such as kEveryone, load no record. The target name then stays
  // empty.
  if (message.to_account >= 0 && has_realm_file(message.to_realm)) {
    PlayerRecord target;
    load_player_record(visit, target, message.to_account, realm_mode(message.to_realm));
    names.target = target.plain_name.str();
  }
  if (has_realm_file(message.from_realm)) {
    load_player_record(visit, visit.opponent, message.from_account, realm_mode(message.from_realm));
  }
  // The sender name is taken from the opponent slot whether or not it was just loaded.
  names.sender = visit.opponent.plain_name.str();
  message.sender_name = names.sender;
}

void append_to_news_file(Visit& visit, const std::string& filled) {
  const std::string path = visit.host_file("LOGNOW.TXT");
  // The item and its separator go out in one fwrite while the file is held exclusively.
  FilePtr news = open_file_with_retry(visit.kit, path, "at", Sharing::Exclusive);
  if (!news) {
    visit.kit.printf("ERROR Opening %s\n\r", path.c_str());
    visit.kit.log("ERROR Opening newsfile");
    return;
  }
  std::string item = filled;
  item.append(kNewsSeparator);
  std::fwrite(item.data(), 1, item.size(), news.get());
}

}  // namespace

void write_news_item(Visit& visit) {
  if (visit.message.action != kActionOrdinary) return;
  const NewsItem* item = find_news_item(visit.message.text);
  if (item == nullptr) return;
  NewsNames names;
  // realm_name reuses one buffer, so each result is copied into a string before the next call.
  names.sender_realm = realm_name(visit, visit.message.from_realm);
  names.target_realm = realm_name(visit, visit.message.to_realm);
  load_news_names(visit, names);
  append_to_news_file(visit, fill_news_text(*item, names));
}

}  // namespace kes
