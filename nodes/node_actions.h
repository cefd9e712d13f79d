// Node actions: announcements and telegrams that one node queues for the
// callers on the others (ACTION.<node>), and the taking of this node's own
// queue while its caller waits at a menu (check_node_actions, declared in
// shell/background.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_records.h"

namespace kes {

struct Visit;

// Every node but the caller's own.
constexpr int kEveryOtherNode = -5;

// Appends the record to the queue of `target` (a node number, or
// kEveryOtherNode) when that node has a caller in the module; nodes without
// one are skipped without a word.
void send_node_action(Visit& visit, const ActionRecord& record, int target);

// Queues `keyword` ("LOGONNOW!", "LOGOFFNOW!", "DEAD!USER", "FAIRYALIVE",
// "REVIVEUSER") with `name` for every other node with a caller in the module.
void announce(Visit& visit, std::string_view name, std::string_view keyword);
// The first line of an announcement; empty for an unknown keyword.
std::string announcement_line(std::string_view name, std::string_view keyword);

// Takes the queue at `queue` over as its owner: the exclusive lock, the
// rename to `taken`, the bytes. Nothing when there is no queue or a writer
// holds it.
std::optional<std::vector<Byte>> take_over_queue(const std::string& queue, const std::string& taken);

// The path of this node's own queue and of the copy taken for reading.
std::string own_action_path(const Visit& visit);
std::string own_taken_path(const Visit& visit);

}  // namespace kes
