// screenlib: builds the screen libraries KESSRIP.ART, KESSANS.ART and
// KESSASC.ART from a folder of screen files, and lists or extracts the
// screens of a library, so that an installation's screens can be kept as
// ordinary files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shell/screen_library.h"
#include "shell/doorkit/text_case.h"
#include "shell/doorkit/file_text.h"

namespace fs = std::filesystem;

namespace kes {
namespace {

constexpr const char* kHelp =
    "Usage:\n"
    "  screenlib build SCREEN_FOLDER [LIBRARY_FOLDER]\n"
    "      Reads every NAME.RIP, NAME.ANS and NAME.ASC file of SCREEN_FOLDER and\n"
    "      writes KESSRIP.ART, KESSANS.ART and KESSASC.ART into LIBRARY_FOLDER\n"
    "      (default: SCREEN_FOLDER). A NAME has 1 to 8 letters, digits or\n"
    "      _-$!#%&@^~ and is stored in upper case. Nothing is written when a\n"
    "      screen cannot be stored. The program looks for a screen in the .RIP,\n"
    "      .ANS or .ASC file first and in the library of that kind after it.\n"
    "  screenlib list LIBRARY\n"
    "      Lists the screens of LIBRARY with their lines and bytes.\n"
    "  screenlib extract LIBRARY FOLDER [NAME...] [--force]\n"
    "      Writes the screens of LIBRARY (or only those named) into FOLDER as\n"
    "      NAME.RIP, NAME.ANS or NAME.ASC. Existing files are kept unless\n"
    "      --force is given.\n"
    "  screenlib --help\n"
    "\n"
    "The kind of a library comes from its file name: ...RIP.ART, ...ANS.ART or\n"
    "...ASC.ART. Lines of .ASC screens are shown with CR LF line ends and lose\n"
    "the blanks at their ends; .ANS and .RIP screens come back byte for byte.\n";

// 1 is for a run that was understood but failed; 2 is for a wrong command line.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The expected ending is the screen extension without its dot plus ".ART". For example, ".RIP"
// becomes "RIP.ART". Upper-casing the file name first lets "kessrip.art" match too.
std::optional<LibraryKind> kind_of_library(const fs::path& library) {
  const std::string name = kes::to_upper_ascii(library.filename().string());
  for (LibraryKind kind : kLibraryKinds) {
    const std::string ending = std::string(screen_file_extension(kind)).substr(1) + ".ART";
    if (name.size() >= ending.size() && name.ends_with(ending)) return kind;
  }
  return std::nullopt;
}

// Scans only the top level of the folder. An unreadable screen is counted and the scan goes on, so
// every problem is reported before the all-or-nothing check.
int build(const fs::path& screen_folder, const fs::path& library_folder) {
  std::map<LibraryKind, std::vector<LibraryScreen>> screens;
  std::error_code error;
  fs::directory_iterator entries(screen_folder, error);
  if (error) {
    std::fprintf(stderr, "screenlib: cannot read %s: %s\n", screen_folder.c_str(), error.message().c_str());
    return kExitFailed;
  }
  int failures = 0;
  for (const fs::directory_entry& entry : entries) {
    // Directories and other non-regular entries are skipped. So is any file whose extension names
    // no library kind.
    if (!entry.is_regular_file()) continue;
    const std::optional<LibraryKind> kind = kind_of_extension(entry.path().extension().string());
    if (!kind) continue;
    const std::optional<std::string> bytes = kes::read_file_text(entry.path().string());
    if (!bytes) {
      std::fprintf(stderr, "screenlib: cannot read %s\n", entry.path().c_str());
      ++failures;
      continue;
    }
    // The stored name is the upper-cased stem. For example, "title.ans" becomes "TITLE" among the
    // ANS screens.
    screens[*kind].push_back({kes::to_upper_ascii(entry.path().stem().string()), *bytes});
  }

  std::map<LibraryKind, std::string> libraries;
  // Every kind is built, even one with no screens, because `screens[kind]` creates an empty list.
  // Sorting by name makes the library's order independent of the directory's order.
  for (LibraryKind kind : kLibraryKinds) {
    std::vector<LibraryScreen>& of_kind = screens[kind];
    std::sort(of_kind.begin(), of_kind.end(),
              [](const LibraryScreen& a, const LibraryScreen& b) { return a.name < b.name; });
    const LibraryBuild result = build_screen_library(kind, of_kind);
    for (const std::string& warning : result.warnings) std::fprintf(stderr, "screenlib: note: %s\n", warning.c_str());
    for (const std::string& problem : result.errors) std::fprintf(stderr, "screenlib: %s\n", problem.c_str());
    // Warnings are printed but do not stop the write; only errors count.
    failures += static_cast<int>(result.errors.size());
    libraries[kind] = result.bytes;
  }
  // Any error in any kind stops all three writes. A write failure inside the next loop can still
  // leave the libraries written before it in place.
  if (failures > 0) {
    std::fprintf(stderr, "screenlib: no library written\n");
    return kExitFailed;
  }
  for (LibraryKind kind : kLibraryKinds) {
    const fs::path path = library_folder / std::string(library_file_name(kind));
    if (!kes::write_file_replacing(path.string(), libraries[kind])) {
      std::fprintf(stderr, "screenlib: cannot write %s\n", path.c_str());
      return kExitFailed;
    }
    std::printf("%s: %zu screen%s\n", path.c_str(), screens[kind].size(),
                screens[kind].size() == 1 ? "" : "s");
  }
  return kExitOk;
}

// Sets `kind` only once the file name is recognised; on either failure it prints the reason itself
// and gives no value.
std::optional<std::vector<LibrarySection>> read_library(const fs::path& library, LibraryKind& kind) {
  const std::optional<LibraryKind> known = kind_of_library(library);
  if (!known) {
    std::fprintf(stderr, "screenlib: %s: a library is named ...RIP.ART, ...ANS.ART or ...ASC.ART\n",
                 library.c_str());
    return std::nullopt;
  }
  kind = *known;
  const std::optional<std::string> bytes = kes::read_file_text(library.string());
  if (!bytes) {
    std::fprintf(stderr, "screenlib: cannot read %s\n", library.c_str());
    return std::nullopt;
  }
  return parse_screen_library(*bytes);
}

int list(const fs::path& library) {
  // Initialised because `read_library` leaves `kind` unset when it fails.
  LibraryKind kind{};
  const auto sections = read_library(library, kind);
  if (!sections) return kExitFailed;
  for (const LibrarySection& section : *sections) {
    // Bytes are counted as `extract` would write them, so for .ASC screens they include the CR LF
    // line ends.
    std::printf("%-8s %6zu lines %8zu bytes\n", section.name.c_str(), section.lines.size(),
                section_screen_bytes(section, kind).size());
  }
  return kExitOk;
}

// `names` arrive upper-cased from `run`, and section names are upper-cased here, so the match
// ignores case. Each failure is counted but does not stop the other screens.
int extract(const fs::path& library, const fs::path& folder, const std::vector<std::string>& names,
            bool force) {
  LibraryKind kind{};
  const auto sections = read_library(library, kind);
  if (!sections) return kExitFailed;
  int failures = 0;
  std::vector<std::string> found;
  for (const LibrarySection& section : *sections) {
    const std::string name = kes::to_upper_ascii(section.name);
    if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
    if (std::find(found.begin(), found.end(), name) != found.end()) continue;  // the program shows the first
    found.push_back(name);
    // Checked before the name becomes part of a path, so an invalid section name never names a
    // file.
    if (!is_valid_screen_name(name)) {
      std::fprintf(stderr, "screenlib: skipped a screen named \"%s\": not a safe file name\n", name.c_str());
      ++failures;
      continue;
    }
    const fs::path path = folder / (name + std::string(screen_file_extension(kind)));
    // Without --force an existing file is kept and counts as a failure, so the exit code is 1 even
    // if other screens were written.
    if (!force && fs::exists(path)) {
      std::fprintf(stderr, "screenlib: %s exists; kept (use --force to replace it)\n", path.c_str());
      ++failures;
      continue;
    }
    if (!kes::write_file_replacing(path.string(), section_screen_bytes(section, kind))) {
      std::fprintf(stderr, "screenlib: cannot write %s\n", path.c_str());
      ++failures;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  // A requested name is reported as missing only if no section carries it. A name that was
  // skipped, kept or failed to write is still "found".
  for (const std::string& name : names) {
    if (std::find(found.begin(), found.end(), name) == found.end()) {
      std::fprintf(stderr, "screenlib: %s is not in %s\n", name.c_str(), library.c_str());
      ++failures;
    }
  }
  return failures == 0 ? kExitOk : kExitFailed;
}

int usage_error(const char* problem) {
  std::fprintf(stderr, "screenlib: %s\n\n%s", problem, kHelp);
  return kExitUsage;
}

// Dispatches on the first argument; each command checks its own argument count and answers a wrong
// one with the usage text.
int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (command == "build") {
    if (args.size() < 2 || args.size() > 3) return usage_error("build takes a screen folder and an optional library folder");
    // With no library folder given, the libraries are written into the screen folder.
    return build(args[1], args.size() == 3 ? fs::path(args[2]) : fs::path(args[1]));
  }
  if (command == "list") {
    if (args.size() != 2) return usage_error("list takes one library");
    return list(args[1]);
  }
  if (command == "extract") {
    bool force = false;
    std::vector<std::string> operands;
    // --force may stand anywhere after the command. All other arguments keep their order as
    // library, folder, then names.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--force") {
        force = true;
      } else {
        operands.push_back(args[i]);
      }
    }
    if (operands.size() < 2) return usage_error("extract takes a library and a folder");
    std::vector<std::string> names;
    for (std::size_t i = 2; i < operands.size(); ++i) names.push_back(kes::to_upper_ascii(operands[i]));
    return extract(operands[0], operands[1], names, force);
  }
  // The temporary string lives until `usage_error` returns, so the pointer it gets stays valid
  // throughout.
  return usage_error(("unknown command \"" + command + "\"").c_str());
}

}  // namespace
}  // namespace kes

int main(int argc, char** argv) { return kes::run(std::vector<std::string>(argv + 1, argv + argc)); }
