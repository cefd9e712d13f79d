// Loading and saving warriors by mode, the local roster and the league
// player listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/player_record.h"

namespace kes {

struct Visit;

constexpr int kModeHost = 0;  // PLAYER.DAT in the host directory
constexpr int kModeNpc = 1;   // NPC.DAT in the program directory
constexpr int realm_mode(int realm) { return realm + 5; }  // BBSDATA.<realm>

// 0, or -1 when the account is out of range or the description file cannot
// be opened.
int load_player_record(Visit& visit, PlayerRecord& record, int account, int mode);
void save_player_record(Visit& visit, PlayerRecord& record, int account, int mode);

// One warrior of this realm in the local roster.
struct RosterEntry {
  std::string plain_name;
  std::int16_t source = 0;  // 0 host file, 1 non-player file
  std::int16_t account = 0;
};

// One warrior of the league in the player listing (and KESVAPLYR.LST).
struct ListingEntry {
  std::uint8_t realm = 0;
  std::uint8_t game_wins = 0;
  std::uint16_t player_kills = 0;
  std::uint8_t level = 0;
  std::int16_t account = 0;
};

enum class ListingOrder { ByRealm = 0, ByScore = 1 };

void build_local_roster(Visit& visit, bool include_npcs);
void free_local_roster(Visit& visit);
void build_league_listing(Visit& visit, ListingOrder order);
void load_or_create_listing_file(Visit& visit);
void write_listing_file(Visit& visit);
void free_league_listing(Visit& visit);

// `name` without backquote colour codes (a backquote and the character after it).
std::string strip_colour_codes(std::string_view name);

// A non-player warrior: loaded from NPC.DAT, or "npc" in its real name in any
// letter case. Such a warrior is never written to PLAYER.DAT.
bool is_non_player(const PlayerRecord& record);
// The values of a warrior new to the module: empty inventory, the given
// first description line, the standard death and kill lines, the day
// counters at 0 and day_seen = host_day. record_day is left as it is.
void apply_new_record_values(PlayerRecord& record, std::string_view first_description);
// The day counters start afresh on the warrior's host day.
void start_new_day(PlayerRecord& record);
void empty_inventory(PlayerRecord& record);
// <program directory><account>.MSG, the account's local message file.
std::string message_file_path(const Visit& visit, int account);

}  // namespace kes
