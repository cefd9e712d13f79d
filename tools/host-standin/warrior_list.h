// The readable list of the demo league's warriors (demo-realm/warriors.txt).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/player_record.h"

namespace standin {

struct WarriorList {
  int host_realm = 0;                                    // this realm's number
  std::vector<kes::PlayerRecord> host;                   // PLAYER.DAT, by account
  std::map<int, std::vector<kes::PlayerRecord>> realms;  // other realms, by account
  std::vector<kes::PlayerRecord> non_players;            // NPC.DAT, by account
};

struct WarriorListResult {
  WarriorList list;
  std::string error;  // "line N: ..." when the text is wrong
  bool ok() const { return error.empty(); }
};

WarriorListResult parse_warrior_list(std::string_view text);

// The warrior a field not given in the list starts from.
kes::PlayerRecord default_warrior();

// The fields of a warrior by name, as the record tables and the host's
// markers name them, with their values as text; for the diff after a visit.
std::vector<std::pair<std::string, std::string>> describe_warrior(const kes::PlayerRecord& record);

}  // namespace standin
