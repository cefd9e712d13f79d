// This node's presence file and the other per-node files of a visit.
#pragma once

#include <string>
#include <string_view>

namespace kes {

struct Visit;

constexpr int kPresenceRecordSize = 63;

// Deletes this node's ZOQ_IGMS, INCHAT, CHAT, ACTION, ACTTEMP and INROOM
// files and OUT.<account> in the host directory, each only if it exists.
// `with_host_out_file` false leaves OUT.<account> alone.
void remove_node_files(Visit& visit, bool with_host_out_file = true);
// Writes ZOQ_IGMS.<node>; false when it cannot be created.
bool write_presence(Visit& visit);
std::string presence_path(const Visit& visit);
// STEM.<node> in the program directory for another node, addressed by its
// number in plain decimal.
std::string node_file_path(const Visit& visit, std::string_view stem, int node);

// Who is on line on the nodes of this BBS, and the arena's warriors. Clears
// the screen and leaves the list on it: a caller that wants its screen back
// saves it first.
void list_online(Visit& visit);

enum class TargetScope { OnLine, Local };
// Finds a warrior by number or name and loads him into the opponent slot;
// in on-line scope `node`, when given, gets the found caller's node. On
// failure a message has been printed.
bool find_target(Visit& visit, std::string_view text, TargetScope scope, int* node = nullptr);

}  // namespace kes
