/*
 * Handles the mailer's binkley-style outbound. It parses and formats node addresses and derives
 * each destination's flow-file path from zone, net, node and point. It can add a file to a flow
 * file or list the files still waiting. add_to_flow first raises the destination's .bsy flag
 * holding this process's number. It clears flags left by dead processes, edits the flow file, and
 * takes the flag down again on every path once it was raised.
 */
#include "maintain/bso.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "maintain/files.h"

namespace kes::maintain {

namespace {

// A whole non-negative decimal number, all of `text`.
std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  // At most five digits keeps `value` within int; a number longer than five digits is refused, not
  // cut.
  if (text.empty() || text.size() > 5) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text makes the number invalid, so "12x" is refused.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  // Lower-case, zero-padded to `digits`: hex(0x64, 4) gives "0064"; a wider value keeps all its
  // digits.
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string without_trailing_slash(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// The path a flow line names: the line without a prefix and its line end.
std::string listed_path(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // Only one prefix character is removed: "^/out/a.pkt\r" gives "/out/a.pkt".
  if (!line.empty() && (line[0] == '^' || line[0] == '-' || line[0] == '#' || line[0] == '@' || line[0] == '~')) {
    line.remove_prefix(1);
  }
  return std::string(line);
}

// A busy flag that names a process of this machine that is gone (a packer
// that was killed) holds nobody up.
bool busy_flag_is_stale(const std::string& busy) {
  const std::optional<std::string> text = read_file_text(busy);
  // An unreadable or malformed flag is never called stale, so it is waited on until the deadline.
  if (!text) return false;
  long pid = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), pid);
  if (error != std::errc() || pid <= 0 || (end != text->data() + text->size() && *end != '\n')) return false;
  // Only "no such process" counts; EPERM means the process exists under another user, so the flag
  // stands.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool write_whole_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A single write; a short write counts as failure just as a failed close does.
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

// The flag is made whole beside its place and linked there, so that a packer
// killed at any moment never leaves a flag without its process number (which
// nobody could tell from the mailer's own). Where the file system has no
// links, it is made in place.
bool raise_busy_flag(const std::string& busy, std::chrono::steady_clock::time_point give_up) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  // The name carries this process's number, so packers racing for one flag never share a scratch
  // file.
  const std::string whole = busy + "." + std::to_string(::getpid());
  // If the scratch file cannot be written, the flag is made in place with O_EXCL instead.
  bool linkable = write_whole_file(whole, pid);
  for (;;) {
    if (linkable) {
      // link refuses to replace an existing name, so only one process can win the flag.
      if (::link(whole.c_str(), busy.c_str()) == 0) break;
      // Any other failure, such as a file system without hard links, switches to the in-place way
      // and retries at once.
      if (errno != EEXIST) {
        linkable = false;
        continue;
      }
    } else {
      const int flag = ::open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (flag >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(flag, pid.data(), pid.size());
        ::close(flag);
        break;
      }
      // A failure other than "exists" cannot be waited out, so it ends the attempt.
      if (errno != EEXIST) {
        ::unlink(whole.c_str());
        return false;
      }
    }
    if (busy_flag_is_stale(busy)) {
      ::unlink(busy.c_str());
      // After a stale flag is removed, the retry is immediate, without the 50 ms pause.
      continue;
    }
    // The deadline is checked only after a failed try, so a wait of 0 ms still makes one attempt.
    if (std::chrono::steady_clock::now() >= give_up) {
      ::unlink(whole.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::unlink(whole.c_str());
  return true;
}

}  // namespace

std::optional<NodeAddress> parse_node_address(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) text = text.substr(0, at);
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  // The colon must come before the slash, so "1/2:3" is refused.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  // The point dot is searched from the slash on: "2:5020/1.7@fidonet" gives zone 2, net 5020, node
  // 1, point 7.
  const std::size_t dot = text.find('.', slash);
  NodeAddress address;
  const auto zone = whole_number(text.substr(0, colon));
  const auto net = whole_number(text.substr(colon + 1, slash - colon - 1));
  const auto node = whole_number(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos
                                                                                      : dot - slash - 1));
  // These limits match the hex widths of the path: three digits for a zone, four for net and node.
  if (!zone || !net || !node || *net > 0xFFFF || *node > 0xFFFF || *zone > 0xFFF) return std::nullopt;
  address.zone = *zone;
  address.net = *net;
  address.node = *node;
  if (dot != std::string_view::npos) {
    const auto point = whole_number(text.substr(dot + 1));
    // A trailing dot with no digits, "1:2/3.", makes the whole address invalid.
    if (!point || *point > 0xFFFF) return std::nullopt;
    address.point = *point;
  }
  return address;
}

std::string address_text(const NodeAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  // Point 0 is left out, so "2:5020/1.0" is written "2:5020/1".
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::string flow_base(const Outbound& outbound, NodeAddress to) {
  // Here every destination falls in the default zone's directory with no point subdirectory.
  if (outbound.ignore_zone_point) {
    to.zone = outbound.default_zone;
    to.point = 0;
  }
  std::string directory = without_trailing_slash(outbound.directory);
  if (to.zone != outbound.default_zone) directory += "." + hex(static_cast<unsigned>(to.zone), 3);
  const std::string netnode = hex(static_cast<unsigned>(to.net), 4) + hex(static_cast<unsigned>(to.node), 4);
  // With default zone 1 and directory "/out/", 2:5020/1.7 gives "/out.002/139c0001.pnt/00000007".
  if (to.point != 0) return directory + "/" + netnode + ".pnt/0000" + hex(static_cast<unsigned>(to.point), 4);
  return directory + "/" + netnode;
}

std::string flow_extension(Flavour flavour) {
  switch (flavour) {
    case Flavour::Crash: return ".clo";
    case Flavour::Hold: return ".hlo";
    case Flavour::Normal: break;
  }
  return ".flo";
}

FlowResult add_to_flow(const Outbound& outbound, NodeAddress to, Flavour flavour,
                       const std::string& file, bool erase_after, int busy_wait_ms) {
  const std::string base = flow_base(outbound, to);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(base).parent_path(), error);
  const std::string busy = base + ".bsy";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_wait_ms);
  // Busy is returned only when another flag still stands after the wait; anything else is Failed.
  if (!raise_busy_flag(busy, give_up)) return file_is_there(busy) ? FlowResult::Busy : FlowResult::Failed;

  FlowResult result = FlowResult::Added;
  const std::string flow = base + flow_extension(flavour);
  // A missing flow file is read as empty and is created by the append.
  const std::optional<std::string> listed = read_file_text(flow);
  std::string_view lines = listed ? std::string_view(*listed) : std::string_view();
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    // A line the mailer has marked sent ("~") no longer counts.
    if (!line.empty() && line[0] != '~' && listed_path(line) == file) result = FlowResult::AlreadyListed;
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  if (result == FlowResult::Added) {
    std::string line = (erase_after ? "^" : "") + file + "\n";
    // A flow file that does not end its last line gets a line end first.
    if (listed && !listed->empty() && listed->back() != '\n') line = "\n" + line;
    if (!append_bytes(flow, line)) result = FlowResult::Failed;
  }
  ::unlink(busy.c_str());
  return result;
}

std::vector<std::string> files_waiting(const Outbound& outbound, NodeAddress to) {
  std::vector<std::string> files;
  const std::string base = flow_base(outbound, to);
  // All three flavours are read without taking the busy flag. A file listed in more than one
  // appears once for each, and only files that still exist are returned.
  for (Flavour flavour : {Flavour::Normal, Flavour::Crash, Flavour::Hold}) {
    const std::optional<std::string> listed = read_file_text(base + flow_extension(flavour));
    if (!listed) continue;
    std::string_view lines(*listed);
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      const std::string_view line = lines.substr(0, end);
      if (!line.empty() && line[0] != '~') {
        const std::string path = listed_path(line);
        if (!path.empty() && file_is_there(path)) files.push_back(path);
      }
      if (end == std::string_view::npos) break;
      lines.remove_prefix(end + 1);
    }
  }
  return files;
}

}  // namespace kes::maintain
