// The host's node information file INFO.<node> and node file NODE<node>.DAT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes {

// INFO.<node> as read, kept so that it can be written back at exit.
struct HostNodeInfo {
  int account = 0;
  int terminal_level = 0;
  bool rip = false;
  bool fairy = false;
  int minutes_left = 0;
  std::string alias;
  std::string first_name;
  std::string last_name;
  std::string port_line;    // line 9 as read
  std::string line_speed;   // line 10 as read
  std::string port_speed;   // line 11 as read
  std::string status_line;  // line 13 as read
  bool clean_mode = false;
  bool crlf = false;        // the file's line ends, kept for the rewrite
};

// Why INFO.<node> could not be taken.
enum class NodeInfoError { None, Missing, Unreadable, NotNodeInfo };

struct NodeInfoResult {
  NodeInfoError error = NodeInfoError::None;
  HostNodeInfo info;
};

// Parses the text of INFO.<node>. The first line must be an account number;
// the other lines may be missing (empty) or hold junk (numbers read as 0).
std::optional<HostNodeInfo> parse_node_info(std::string_view text);
NodeInfoResult read_node_info(const std::string& path);

// The caller's name for the door kit: first and last name, or just the first.
std::string caller_name(const HostNodeInfo& info);
// Line speed: 0 for a local caller, else the port speed or the line speed.
long caller_line_speed(const HostNodeInfo& info, bool third_argument);
bool caller_has_ansi(const HostNodeInfo& info);

// The fourteen lines written back at exit.
std::string format_node_info(const HostNodeInfo& info, int minutes_left, bool rip, bool ansi);

// NODE<node>.DAT: the port's base address and interrupt from its fourth line.
struct NodePort {
  bool has_port = false;
  std::uint32_t base_address = 0;
  char irq = 0;
};
NodePort parse_node_file(std::string_view text);

// The host's node files are small; more than this is not read.
constexpr std::size_t kNodeFileLimit = 1 << 20;

}  // namespace kes
