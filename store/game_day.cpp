/*
 * Decides whether the daily maintenance is due by comparing the first word of MAINDATE.DAT with
 * today's local date as MM/DD/YY. It also refreshes the caller's realm record: it loads the realm
 * copy, notes its wins and real name, reloads the same account from the host's file and saves that
 * back into the realm file, dropping the old warrior's text and emptying the inventory when the
 * checks call for it.
 */
#include <cstdio>
#include <ctime>

#include "shell/visit.h"
#include "store/daily_info.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "shell/doorkit/text_case.h"

namespace kes {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The first 64 bytes are plenty for the date word.
std::string read_start_of(std::FILE* file) {
  // Only these 64 bytes are looked at; a date word that starts past them is not seen.
  char buffer[64];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
  return std::string(buffer, got);
}

void forget_previous_warrior(PlayerRecord& player, std::int16_t own_realm) {
  player.realm = own_realm;
  // Each line is zeroed whole rather than cut at its first byte, so nothing of the former
  // warrior's text reaches the save.
  for (auto& line : player.description) line.fill('\0');
  player.death_line.fill('\0');
  player.kill_line.fill('\0');
}

}  // namespace

std::string today_as_maintenance_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return maintenance_date_text(local);
}

std::string maintenance_date_text(const std::tm& date) {
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, so tm_mon 11 with tm_year 105 prints as 12 and 05.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (date.tm_mon + 1) % 100, date.tm_mday % 100,
                date.tm_year % 100);
  return text;
}

bool maintenance_date_is(std::string_view file_text, std::string_view today) {
  std::size_t start = 0;
  while (start < file_text.size() && is_white(file_text[start])) ++start;
  // Only the first word counts; anything after it is ignored. An empty file gives an empty word,
  // which never equals today's eight characters.
  std::size_t end = start;
  while (end < file_text.size() && !is_white(file_text[end])) ++end;
  return equal_ignoring_case(file_text.substr(start, end - start), today);
}

bool maintenance_due(Visit& visit) {
  const std::string path = visit.program_file("MAINDATE.DAT");
  // A missing file is reported at once rather than after the retries meant
  // for a file another node holds.
  FilePtr file;
  if (file_exists(path)) file = open_file_with_retry(visit.kit, path, "rt", Sharing::Exclusive);
  if (!file) {
    visit.kit.printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    visit.kit.log("ERROR Opening: MAINDATE.DAT file");
    // A file that cannot be opened counts as due, so the maintenance runs.
    return true;
  }
  const std::string text = read_start_of(file.get());
  // Any date other than today's, earlier or later, makes the maintenance due.
  return !maintenance_date_is(text, today_as_maintenance_date());
}

void refresh_realm_record(Visit& visit) {
  if (!file_exists(visit.host_file("PLAYER.DAT"))) return;
  PlayerRecord& player = visit.player;
  const int account = player.account;
  const int realm_file = realm_mode(visit.league.own_realm);
  load_player_record(visit, player, account, realm_file);
  const std::int16_t noted_wins = player.game_wins;
  const std::string noted_real_name = player.real_name.str();
  // This load overwrites the player with the host's copy, so the noted wins and name are all that
  // is left of the realm copy.
  load_player_record(visit, player, account, kModeHost);
  // A different real name, case ignored, is taken as another person on the account: the previous
  // warrior's text goes and the inventory is emptied.
  if (!equal_ignoring_case(player.real_name.view(), noted_real_name)) {
    forget_previous_warrior(player, visit.league.own_realm);
    empty_inventory(player);
  } else if (player.game_wins > noted_wins) {
    empty_inventory(player);
  }
  // The save happens every time, even when neither check fired.
  save_player_record(visit, player, account, realm_file);
}

}  // namespace kes
