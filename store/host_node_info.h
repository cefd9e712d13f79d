// The host's node information file INFO.<node> and node file NODE<node>.DAT.
#pragma once

#include <string>

namespace kes {

struct Visit;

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
};

}  // namespace kes
