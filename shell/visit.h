// The shared state of one visit. Every service takes a Visit& and reaches
// the kit, the record slots, the message block, the league, the settings
// and the daily block through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "combat/monster.h"
#include "league/league_message.h"
#include "league/league_table.h"
#include "shell/doorkit/door_kit.h"
#include "shell/settings.h"
#include "store/daily_info.h"
#include "store/host_node_info.h"
#include "store/player_record.h"
#include "store/player_store.h"
#include "trade/item_record.h"
#include "trade/spells.h"

namespace kes {

// The warrior picked by the league name lookup; the calling action loads
// him from his realm's data file.
struct ChooserResult {
  std::int16_t realm = 0;
  std::int16_t account = 0;
};

struct RunPaths {
  std::string program_dir;  // ends with '/'
  std::string info_dir;     // host directory from the command line, ends with '/' (or empty)
  std::string host_dir;     // BBSDir when configured, else info_dir
  std::string node;         // the node argument as typed
  std::string log_file;
  std::string config_file;
};

struct Visit {
  explicit Visit(DoorKit& door) : kit(door) {}
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  DoorKit& kit;
  RunPaths paths;
  Settings settings;
  HostNodeInfo node_info;
  PlayerRecord player;
  PlayerRecord opponent;
  LeagueMessage message;
  LeagueTable league;
  DailyInfo daily;
  // Only a block that was read is written back: a visit that ends before
  // (during the maintenance, say) leaves the caller's counters as they are.
  bool daily_read = false;
  MonsterRecord monster;
  ItemRecord item;  // the item last loaded from the item files
  SpellBoosts spell_boosts;
  ChooserResult chooser;
  // Set by each battle around the fight: the death check then leaves the
  // gypsy and the way out to the battle.
  bool battle_in_progress = false;
  // The death check has declared the player dead inside the running battle
  // and leaves him to it until the battle is over.
  bool death_left_to_battle = false;
  std::int16_t current_day = 0;
  std::vector<RosterEntry> roster;
  std::vector<ListingEntry> listing;
  bool slow_menus = false;
  bool special_mode = false;
  // The caller's warrior came from the host's file; only then is it saved.
  bool warrior_loaded = false;
  bool third_argument = false;

  // Path helpers.
  std::string program_file(const std::string& name) const { return paths.program_dir + name; }
  std::string host_file(const std::string& name) const { return paths.host_dir + name; }
};

}  // namespace kes
