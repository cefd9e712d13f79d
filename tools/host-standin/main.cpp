// host-standin: stands in for the VESK host game, so that Kessavar can be
// played at once on a ready demo realm.
//
//   host-standin create <realm>         makes a fresh realm from demo-realm/
//   host-standin caller <realm> [opts]  writes INFO.<node> and NODE<node>.DAT
//   host-standin play [realm] [opts]    makes the realm when missing, starts a
//                                       visit in this terminal, and shows what
//                                       the visit changed in the warrior
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/host-standin/caller.h"
#include "tools/host-standin/realm.h"

namespace {

namespace fs = std::filesystem;
using standin::CallerOptions;
using standin::RealmPaths;

// Printed to standard error, with exit code 2, when the arguments do not parse, when create or
// caller lacks a realm, or when the command is unknown.
constexpr const char* kUsage =
    "usage: host-standin create <realm> [--sources DIR] [--program PATH]\n"
    "       host-standin caller <realm> [caller options]\n"
    "       host-standin play [realm] [caller options] [--sources DIR] [--program PATH]\n"
    "\n"
    "A realm is a directory holding vesk/ (the host game's directory) and\n"
    "kessavar/ (the program directory); play uses ./demo when none is named.\n"
    "Caller options: --account N (the warrior, default 0), --node N (default 1),\n"
    "--plain (a plain-text terminal instead of ANSI), --fairy, --minutes N.\n"
    "--sources names the demo-realm folder (found beside the build otherwise);\n"
    "--program the kessavar program (the one built beside host-standin otherwise).\n";

// The parsed command line. The realm is optional because play falls back to ./demo. The other
// commands require it, and main checks that.
struct Options {
  std::string command;
  std::optional<fs::path> realm;
  std::optional<fs::path> sources;
  std::optional<fs::path> program;
  CallerOptions caller;
};

// Only checks that the whole string is an int. The caller applies any range.
bool to_int(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The first argument is taken as the command unchecked. A flag that needs a value consumes the
// next argument only when one exists. Otherwise it reaches the final branch and the parse fails,
// since it begins with '-'. Numbers must be zero or more. Only the first bare word becomes the
// realm, and a second one fails. Example: "play demo --node 1000" parses every argument but is
// rejected by the node check below.
std::optional<Options> parse(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  Options options;
  options.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    int number = 0;
    if (arg == "--plain") {
      options.caller.plain = true;
    } else if (arg == "--fairy") {
      options.caller.fairy = true;
    } else if (arg == "--sources" && has_value) {
      options.sources = args[++i];
    } else if (arg == "--program" && has_value) {
      options.program = args[++i];
    } else if ((arg == "--account" || arg == "--node" || arg == "--minutes") && has_value &&
               to_int(args[i + 1], number) && number >= 0) {
      ++i;
      (arg == "--account" ? options.caller.account : arg == "--node" ? options.caller.node : options.caller.minutes) = number;
    } else if (!arg.empty() && arg[0] != '-' && !options.realm) {
      options.realm = arg;
    } else {
      return std::nullopt;
    }
  }
  // Checked after all arguments, so the node left untouched by the command line is held to 1..999
  // as well.
  if (options.caller.node < 1 || options.caller.node > 999) return std::nullopt;
  return options;
}

// The directory this program was started from, symlinks followed: the build
// directory, where the kessavar program is built beside it.
fs::path own_directory() {
  // /proc/self/exe names the running binary with symlinks resolved. When it cannot be read, the
  // working directory stands in.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

// demo-realm/ beside the build directory (or the working directory, or one
// of their parents).
std::optional<fs::path> find_sources() {
  std::error_code error;
  // Looks around the program's own directory first, then the working directory. Each search climbs
  // at most four levels (the directory and three parents). The error_code overloads let unreadable
  // paths count as absent instead of throwing.
  for (fs::path dir : {own_directory(), fs::current_path(error)}) {
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
      if (fs::exists(dir / "demo-realm" / "warriors.txt", error)) return dir / "demo-realm";
      // An installed copy: <prefix>/bin beside <prefix>/share/kessavar/demo-realm.
      if (fs::exists(dir / "share" / "kessavar" / "demo-realm" / "warriors.txt", error)) {
        return dir / "share" / "kessavar" / "demo-realm";
      }
      // The root is its own parent, so the climb stops there instead of testing the root again.
      if (dir == dir.parent_path()) break;
    }
  }
  return std::nullopt;
}

// Returns 1 so that callers can write "return fail(...)".
int fail(const std::string& message) {
  std::cerr << "host-standin: " << message << "\n";
  return 1;
}

// Builds the realm, then links the program, then links the maintenance program. Each step runs
// only while no error has appeared, and the first error is the one reported. --sources and
// --program override the search and the default binary beside this one.
int create(const Options& options, const RealmPaths& realm) {
  const std::optional<fs::path> sources = options.sources ? options.sources : find_sources();
  if (!sources) return fail("cannot find the demo-realm folder; name it with --sources");
  std::string error = standin::create_realm(realm, *sources);
  if (error.empty()) error = standin::link_program(realm, options.program.value_or(own_directory() / "kessavar"));
  // Built, the maintenance program sits beside this one as maintain; installed, as kessavar-maintain.
  std::error_code missing;
  // Chooses "maintain" when it exists beside this program and otherwise "kessavar-maintain". When
  // neither exists, link_maintenance reports the missing program.
  const fs::path maintain = fs::exists(own_directory() / "maintain", missing) ? own_directory() / "maintain"
                                                                              : own_directory() / "kessavar-maintain";
  if (error.empty()) error = standin::link_maintenance(realm, maintain);
  return error.empty() ? 0 : fail(error);
}

// A directory counts as a realm only when both the host's PLAYER.DAT and the program's
// KESSAVAR.CFG exist.
bool looks_like_realm(const RealmPaths& realm) {
  std::error_code error;
  return fs::exists(realm.host_dir() / "PLAYER.DAT", error) && fs::exists(realm.program_dir() / "KESSAVAR.CFG", error);
}

// A missing realm is created first. An existing directory without the realm files is refused
// rather than written into. An existing realm has its program link renewed, so it points at the
// current --program or build. The warrior is read before and after the visit, so the printed
// summary shows only what that visit changed.
int play(const Options& options, const RealmPaths& realm) {
  std::error_code error;
  if (!fs::exists(realm.root, error)) {
    std::cout << "Making the demo realm in " << realm.root.string() << " ...\n";
    if (const int result = create(options, realm); result != 0) return result;
  } else if (!looks_like_realm(realm)) {
    return fail(realm.root.string() + " is not a realm (no vesk/PLAYER.DAT or kessavar/KESSAVAR.CFG)");
  } else if (const std::string link = standin::link_program(realm, options.program.value_or(own_directory() / "kessavar"));
             !link.empty()) {
    return fail(link);
  }
  if (const std::string files = standin::write_caller_files(realm, options.caller); !files.empty()) return fail(files);

  const standin::WarriorSnapshot before = standin::read_warrior(realm, options.caller.account);
  const int status = standin::run_visit(realm, options.caller);
  // A negative status from run_visit is treated as the program not starting.
  if (status < 0) return fail("cannot start " + realm.program().string());
  const standin::WarriorSnapshot after = standin::read_warrior(realm, options.caller.account);
  std::cout << "\nThe visit ended with exit code " << status << ".\n"
            << standin::describe_changes(before, after, standin::terminal_is_utf8());
  // The visit's exit code becomes this tool's own exit code.
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(std::vector<std::string>(argv + 1, argv + argc));
  // Only play may omit the realm.
  if (!options || (options->command != "play" && !options->realm)) {
    std::cerr << kUsage;
    return 2;
  }
  std::error_code error;
  // Made absolute so that the paths written into realm files and links are full paths whatever the
  // working directory.
  const RealmPaths realm{fs::absolute(options->realm.value_or("demo"), error)};
  if (options->command == "create") {
    // A missing or empty directory is accepted. Anything else is refused so that existing files
    // are not mixed into the new realm.
    if (fs::exists(realm.root, error) && !fs::is_empty(realm.root, error)) {
      return fail(realm.root.string() + " already exists and is not empty; remove it first");
    }
    return create(*options, realm);
  }
  if (options->command == "caller") {
    const std::string files = standin::write_caller_files(realm, options->caller);
    if (!files.empty()) return fail(files);
    // Prints a command line for starting the program by hand: the program link, the node, and the
    // host directory with a trailing slash.
    std::cout << realm.program().string() << " " << options->caller.node << " " << realm.host_dir().string() << "/\n";
    return 0;
  }
  if (options->command == "play") return play(*options, realm);
  std::cerr << kUsage;
  return 2;
}
