// The league: this realm's number, the realms of INTERBBS.CFG in file order,
// and the league-wide settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kes {

struct Visit;

struct RealmLink {
  std::string link_address;  // at most 23 characters
  std::int16_t link_number = 0;
  std::string link_name;     // at most 20 characters
};

struct LeagueSettings {
  std::int16_t tourney_length = -1;
  std::int8_t max_resurrections = 3;
  std::int8_t max_human_fights = -1;
  std::int8_t max_forest_fights = -1;
  std::int8_t max_interbbs_fights = 5;
  std::int32_t max_gold_transferred = 1000000;
  std::int16_t max_gems_transferred = 25;
  std::int8_t max_inventory_transferred = 5;
  std::int32_t min_army_cost = 10000000;
  std::int32_t army_cost_per_player = 1000000;
  std::int32_t max_army_cost = 100000000;
  float courier_percentage = 0.02f;
  bool check_for_cheating = false;
  bool check_for_illegal_igms = false;
  bool check_for_dupes = true;
};

struct LeagueTable {
  std::uint8_t own_realm = 0;  // 0 = local game
  std::vector<RealmLink> links;
  LeagueSettings settings;
  std::string name_buffer;  // holds the text that realm_name last returned
};

// Reads INTERBBS.CFG from the program directory into visit.league.
void read_league_table(Visit& visit);
// The name of the realm with that link number; valid until the next call.
const char* realm_name(Visit& visit, int number);
// Clears the screen and shows the numbered realm list.
void show_realm_list(Visit& visit);

}  // namespace kes
