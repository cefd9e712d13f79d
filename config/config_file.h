// The values the configuration editor works on: read from KESSAVAR.CFG,
// written back as one line per setting, and the module's two lines in the
// host game's list of add-ons (3RDPARTY.DAT).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kes {

struct ConfigValues {
  std::string sysop_name = "No Name";
  std::string system_name = "No Board";
  // Empty: the host game directory given on each node's command line.
  std::string host_dir;
  std::string total_nodes = "2";
  std::string league = "00";
  std::string bbs_number = "0";
  std::string address = "1:1/0";
  std::string netmail_dir;
  bool logging = true;
  bool crash = false;
  bool hold = false;
  bool erase_on_send = true;
  bool erase_on_receive = true;
  bool ignore_zone_point = true;
  std::string inbound_dir;
  bool network_news = true;
  bool major_bbs = false;
  std::string poll_time = "50";
  char multitasker = 'N';  // D, W, O or N
  // Every line of the file that is none of the settings above (comments,
  // the daily limits, MaintainSHA256, ...), in its order; kept on saving.
  std::vector<std::string> other_lines;

  bool operator==(const ConfigValues&) const = default;
};

// The values of a configuration file's text; a setting given twice takes
// its last value, as the program reads it.
ConfigValues read_config_values(std::string_view text);
// The file's text: the editor's settings in their fixed order, then the
// other lines; every line ends in a line feed.
std::string config_file_text(const ConfigValues& values);

// D -> W -> O -> N -> D.
char next_multitasker(char multitasker);
// A directory as typed, with the separator added when it has none at its
// end; an empty answer stays empty.
std::string directory_answer(std::string_view answer);

// The module's program line in 3RDPARTY.DAT: the program's directory and
// file name, " * ", the host game directory, " MBBS" on a major BBS system.
std::string add_on_program_line(const ConfigValues& values, const std::string& program_dir);
// The list with the module's program line and menu line added at its end.
std::string add_on_list_with_module(std::string_view list, const std::string& program_line);
// The list without every line equal to the program line (letter case
// ignored) and the line after each; the other lines keep their bytes.
std::string add_on_list_without_module(std::string_view list, const std::string& program_line);

}  // namespace kes
