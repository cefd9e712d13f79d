// The mailer's binkley-style outbound: node addresses, the flow file of a
// destination by flavour and zone, its busy flag, and adding a file to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::maintain {

struct NodeAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
};

// "zone:net/node[.point][@domain]"; nothing when it is not of that form.
std::optional<NodeAddress> parse_node_address(std::string_view text);
std::string address_text(const NodeAddress& address);

enum class Flavour { Normal, Crash, Hold };

struct Outbound {
  std::string directory;  // NETMAILDIR, the outbound of the default zone
  int default_zone = 1;
  bool ignore_zone_point = false;
};

// The flow file of `to` without its extension ("<dir>/00640003"), so that
// ".flo", ".clo", ".hlo" or ".bsy" complete it.
std::string flow_base(const Outbound& outbound, NodeAddress to);
std::string flow_extension(Flavour flavour);

enum class FlowResult { Added, AlreadyListed, Busy, Failed };

// Adds `file` (full path) to the flow file of `to` under its busy flag,
// waiting up to `busy_wait_ms` for another packer or the mailer to let go.
// `erase_after` makes the mailer delete the file once sent ("^").
FlowResult add_to_flow(const Outbound& outbound, NodeAddress to, Flavour flavour,
                       const std::string& file, bool erase_after, int busy_wait_ms);

// Every file this outbound still lists for sending in the flow files of
// `to` (all flavours), without the prefixes.
std::vector<std::string> files_waiting(const Outbound& outbound, NodeAddress to);

}  // namespace kes::maintain
