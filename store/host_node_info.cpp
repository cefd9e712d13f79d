/*
 * Parses the host's fourteen-line INFO.<node> into HostNodeInfo, derives the caller's name, line
 * speed and terminal from it, and formats it back in the same shape with the line ends the file
 * used. read_node_info tells a missing, unreadable or malformed file apart and reads at most
 * kNodeFileLimit bytes. Parsing cuts lines at 255 characters, pads to fourteen with empty lines
 * and reads numbers through read_decimal_prefix, so junk gives 0. parse_node_file separately takes
 * the port address and interrupt from the fourth line of NODE<node>.DAT.
 */
#include "store/host_node_info.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include "shell/doorkit/text_case.h"
#include "shell/doorkit/text_trim.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "shell/doorkit/file_text.h"

namespace kes {
namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr int kInfoLines = 14;

// A final newline adds no empty line, since the loop stops at the end of the text: "a\r\nb" gives
// "a" and "b" with crlf set. One CR-ended line anywhere sets crlf.
std::vector<std::string> split_lines(std::string_view text, bool& crlf) {
  std::vector<std::string> lines;
  crlf = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      crlf = true;
    }
    lines.emplace_back(line.substr(0, kMaxLineLength));
    start = end + 1;
  }
  return lines;
}

// One to five digits with blanks around them: "  123 " passes; "123456", "-5" and an empty line
// fail.
bool is_account_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return digits > 0 && digits <= 5 && i == text.size();
}

}  // namespace

std::optional<HostNodeInfo> parse_node_info(std::string_view text) {
  HostNodeInfo info;
  std::vector<std::string> lines = split_lines(text, info.crlf);
  if (lines.empty() || !is_account_number(lines[0])) return std::nullopt;
  // Padding with empty strings makes lines[13] valid for short files; lines past fourteen are
  // dropped.
  lines.resize(kInfoLines);
  info.account = static_cast<int>(read_decimal_prefix(lines[0]));
  info.terminal_level = static_cast<int>(read_decimal_prefix(lines[1]));
  // Compared after trimming and uppercasing, so " rip yes " counts; any other text is false.
  info.rip = to_upper_ascii(trim_line(lines[2])) == "RIP YES";
  info.fairy = to_upper_ascii(trim_line(lines[3])) == "FAIRY YES";
  info.minutes_left = static_cast<int>(read_decimal_prefix(lines[4]));
  // Negative minutes are kept as 0.
  if (info.minutes_left < 0) info.minutes_left = 0;
  info.alias = lines[5];
  info.first_name = lines[6];
  info.last_name = lines[7];
  info.port_line = lines[8];
  info.line_speed = lines[9];
  info.port_speed = lines[10];
  info.status_line = lines[12];
  info.clean_mode = to_upper_ascii(trim_line(lines[13])) == "CLEAN MODE ON";
  return info;
}

NodeInfoResult read_node_info(const std::string& path) {
  NodeInfoResult result;
  if (!file_exists(path)) {
    result.error = NodeInfoError::Missing;
    return result;
  }
  std::optional<std::string> text = read_file_prefix(path, kNodeFileLimit);
  if (!text) {
    result.error = NodeInfoError::Unreadable;
    return result;
  }
  std::optional<HostNodeInfo> info = parse_node_info(*text);
  if (!info) {
    result.error = NodeInfoError::NotNodeInfo;
    return result;
  }
  result.info = *info;
  return result;
}

std::string caller_name(const HostNodeInfo& info) {
  // An empty last name gives just the first name, with no trailing blank.
  if (info.last_name.empty()) return info.first_name;
  return info.first_name + " " + info.last_name;
}

long caller_line_speed(const HostNodeInfo& info, bool third_argument) {
  const long line_speed = read_decimal_prefix(info.line_speed);
  const long port_speed = read_decimal_prefix(info.port_speed);
  if ((line_speed == 0 && !third_argument) || trim_line(info.port_line) == "0") return 0;
  return port_speed == 0 ? line_speed : port_speed;
}

// RIP counts as ANSI even when the terminal level is below 3.
bool caller_has_ansi(const HostNodeInfo& info) { return info.rip || info.terminal_level >= 3; }

std::string format_node_info(const HostNodeInfo& info, int minutes_left, bool rip, bool ansi) {
  const char* end = info.crlf ? "\r\n" : "\n";
  std::ostringstream out;
  out << info.account << end;
  // The terminal level is rewritten from the flags, not the level read: RIP gives 5, ANSI 3,
  // otherwise 1.
  out << (rip ? "5" : ansi ? "3" : "1") << end;
  out << (rip ? "RIP YES" : "RIP NO") << end;
  out << (info.fairy ? "FAIRY YES" : "FAIRY NO") << end;
  // Negative minutes are written as 0.
  out << (minutes_left < 0 ? 0 : minutes_left) << end;
  out << info.alias << end << info.first_name << end << info.last_name << end;
  out << info.port_line << end << info.line_speed << end << info.port_speed << end;
  // The kit talks to the caller through the host's standard input and output,
  // never through a FOSSIL driver.
  out << "INTERNAL" << end;
  out << info.status_line << end;
  out << (info.clean_mode ? "CLEAN MODE ON" : "CLEAN MODE OFF") << end;
  return out.str();
}

NodePort parse_node_file(std::string_view text) {
  bool crlf = false;
  std::vector<std::string> lines = split_lines(text, crlf);
  NodePort port;
  if (lines.size() < 4) return port;
  std::istringstream words(lines[3]);
  std::string first, address, irq;
  words >> first >> address >> irq;
  // The first word must begin with PORT, case ignored: "port 3F8 4" gives address 0x3F8 and
  // interrupt '4'.
  if (to_upper_ascii(first).rfind("PORT", 0) != 0) return port;
  port.has_port = true;
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(address.c_str(), &end, 16);
  // Text with no hex digits gives 0 from strtoul; an out-of-range value sets errno or exceeds 32
  // bits and is also stored as 0.
  port.base_address = (errno == 0 && value <= 0xFFFFFFFFUL) ? static_cast<std::uint32_t>(value) : 0;
  // The interrupt is the first character of the third word, not a number: "10" keeps '1'.
  port.irq = irq.empty() ? 0 : irq[0];
  return port;
}


}  // namespace kes
