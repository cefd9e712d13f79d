/*
 * Turns the command line into a run mode and the paths a visit needs, then starts the matching
 * mode. run_program works out the program directory, the configuration file and the log name per
 * node before it looks at the mode, so the config and view modes get them too. A normal start then
 * checks, in order, that KESSAVAR.CFG exists, that the node is a plain number, that the host
 * directory exists and that the program directory is writable. The first check that fails prints
 * the usage and returns 1.
 */
#include "shell/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "shell/program_identity.h"
#include "shell/startup.h"
#include "store/open_retry.h"
#include "shell/doorkit/text_case.h"

namespace kes {
namespace {

// The host directory argument is cut to 59 characters, and a node may have at most five digits.
constexpr std::size_t kHostDirLimit = 59;
constexpr std::size_t kNodeDigitsLimit = 5;

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string current_directory() {
  char buffer[PATH_MAX];
  // If getcwd cannot return the working directory, the root is used instead.
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

// Keeps the trailing slash: /usr/games/kes gives /usr/games/, and a name without a slash gives an
// empty string.
std::string directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void print_usage() { std::fputs(usage_text().c_str(), stdout); std::fflush(stdout); }

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The program writes its log, the realm's files and the league's outbound
// in its own directory; without write permission a visit would lose them.
bool refuse_unwritable_program_dir(const std::string& program_dir) {
  // Making files in a directory needs search (X_OK) as well as write permission; true tells the
  // caller to stop.
  if (::access(program_dir.c_str(), W_OK | X_OK) == 0) return false;
  std::printf("ERROR: The program directory %s is not writable by this user (uid %u).\n"
              "Kessavar keeps its log, the realm's files and the league's outbound there:\n"
              "give the user the BBS runs doors as write permission on it (chown or chmod).\n",
              program_dir.c_str(), static_cast<unsigned>(::getuid()));
  std::fflush(stdout);
  return true;
}

}  // namespace

std::string with_trailing_slash(const std::string& dir) {
  // An empty directory stays empty, so a missing host directory does not turn into the root.
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty PATH entry means the working directory: with PATH=/bin::/usr/bin the search tries
    // /bin/name, ./name, then /usr/bin/name. An unset PATH tries only ./name.
    if (dir.empty()) dir = ".";
    const std::string candidate = with_trailing_slash(dir) + name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return name;
}

bool is_plain_node_number(std::string_view node) {
  // Accepts one to five ASCII digits, leading zeros included: 007 passes, while -1 and 123456
  // fail.
  if (node.empty() || node.size() > kNodeDigitsLimit) return false;
  for (char c : node) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.size() < 2) return line;
  const std::string& first = args[1];
  // CONFIG and view are recognised in any case, but only as the first argument; with no argument
  // at all the mode stays Usage.
  if (equal_ignoring_case(first, "CONFIG")) {
    line.mode = RunMode::Config;
    return line;
  }
  if (equal_ignoring_case(first, "view")) {
    line.mode = RunMode::View;
    return line;
  }
  line.mode = RunMode::Normal;
  line.node = first;
  if (args.size() > 2) line.host_dir = args[2].substr(0, kHostDirLimit);
  // Set only when exactly three arguments follow the program name.
  line.third_argument = args.size() == 4;
  return line;
}

std::string program_directory(const std::string& argv0) {
  std::string path = argv0;
  // A bare command name is looked up on PATH, and a relative result is anchored at the working
  // directory, so ./kes started in /home/bbs yields /home/bbs/./ .
  if (path.find('/') == std::string::npos) path = find_on_path(path);
  if (!path.empty() && path[0] != '/') path = with_trailing_slash(current_directory()) + path;
  const std::string dir = directory_part(path);
  // Only an empty path reaches this fallback, because every other path now contains a slash.
  return dir.empty() ? with_trailing_slash(current_directory()) : dir;
}

std::string log_file_name(const std::string& program_dir, const std::string& node) {
  // The name keeps the first five letters of the program file name.
  const long number = node.empty() ? 0 : std::strtol(node.c_str(), nullptr, 10);
  char digits[32];
  // strtol gives 0 for text that is not a number, and %3.3ld pads to at least three digits, so
  // node 7 gives KESSA007.LOG and node 1234 gives KESSA1234.LOG.
  std::snprintf(digits, sizeof digits, "%3.3ld", number < 0 ? 0L : number);
  return program_dir + std::string(kProgramFile).substr(0, 5) + digits + ".LOG";
}

std::string usage_text() {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer,
                "The required line parameters are:\n\n"
                "  1- Node Number or CONFIG\n"
                "  2- Path to vesk directory\n"
                "  e.g. C:\\QUENORA\\%s * c:\\vesk\\\n"
                "       %s config  (to config %s)\n\n"
                "  Kessavar is made by the Kessavar team.\n"
                "  Ask your league coordinator for help with a league.\n\n",
                kProgramFile, kProgramFile, kProgramName);
  return buffer;
}

int run_program(const std::vector<std::string>& args, DoorKit& kit) {
  const CommandLine line = parse_command_line(args);
  Visit visit(kit);
  // With an empty argument list, the name kessavar is used for the PATH lookup.
  visit.paths.program_dir = program_directory(args.empty() ? std::string("kessavar") : args[0]);
  visit.paths.config_file = visit.paths.program_dir + "KESSAVAR.CFG";
  visit.paths.log_file = log_file_name(visit.paths.program_dir, line.node);

  switch (line.mode) {
    case RunMode::Usage:
      print_usage();
      // Usage exits with 255; every other refusal in this function exits with 1.
      return 255;
    case RunMode::Config:
      if (refuse_unwritable_program_dir(visit.paths.program_dir)) return 1;
      visit.special_mode = true;
      return run_config_mode(visit);
    case RunMode::View:
      visit.special_mode = true;
      // Unlike the config mode, view mode starts without checking that the program directory is
      // writable.
      return run_view_mode(visit);
    case RunMode::Normal:
      break;
  }
  if (!file_exists(visit.paths.config_file)) {
    print_usage();
    std::fputs("ERROR: The KESSAVAR.CFG file was not found, please run KESSAVAR CONFIG\n", stdout);
    return 1;
  }
  if (!is_plain_node_number(line.node)) {
    print_usage();
    std::printf("ERROR: The node number must be a plain number, not \"%s\"\n", line.node.c_str());
    return 1;
  }
  if (!line.host_dir.empty() && !is_directory(line.host_dir)) {
    print_usage();
    std::printf("ERROR: %s is not a directory.\n"
                "The second parameter is the host game's directory (PLAYER.DAT, INFO.<node>):\n"
                "correct the line that starts this program in the host's 3RDPARTY.DAT, or run\n"
                "KESSAVAR CONFIG, set D (the host game's directory) and I (install) again.\n",
                line.host_dir.c_str());
    return 1;
  }
  if (refuse_unwritable_program_dir(visit.paths.program_dir)) return 1;
  visit.paths.node = line.node;
  // The host directory gets a trailing slash and serves as both the INFO directory and the host
  // directory.
  visit.paths.info_dir = with_trailing_slash(line.host_dir);
  visit.paths.host_dir = visit.paths.info_dir;
  visit.third_argument = line.third_argument;
  return run_visit(visit);
}

}  // namespace kes
