// This node's presence file and the other per-node files of a visit.
#pragma once

#include <string>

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

}  // namespace kes
