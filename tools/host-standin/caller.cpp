/*
 * Stands in for the host when the program is played locally. It reads a warrior from the host's
 * PLAYER.DAT, writes the host's INFO and NODE files for one node, and runs the program as a child
 * in this terminal. It also describes what the visit changed in the warrior's records.
 * write_caller_files must come before run_visit, since the program reads those files. read_warrior
 * is taken before and after the visit, and describe_changes compares the two readings.
 */
#include "tools/host-standin/caller.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "shell/doorkit/virtual_screen.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "tools/host-standin/warrior_list.h"
#include "shell/doorkit/output_encoding.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// Record `index` of a file of `size`-byte records, or nothing when the file
// is shorter.
std::optional<std::vector<kes::Byte>> read_record(const fs::path& path, std::size_t size, int index) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<kes::Byte> bytes(size);
  // The record starts at size * index; when the file ends before the whole record, the gcount
  // check below returns nothing.
  in.seekg(static_cast<std::streamoff>(size) * index);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (in.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
  return bytes;
}

std::optional<kes::PlayerRecord> host_warrior(const RealmPaths& realm, int account) {
  const auto bytes = read_record(realm.host_dir() / "PLAYER.DAT", kes::kWarriorRecordSize, account);
  if (!bytes) return std::nullopt;
  kes::PlayerRecord record;
  kes::decode_record(kes::kWarriorLayout, *bytes, record);
  // plain_name is the name without colour codes, used both in the INFO file and as the snapshot's
  // name.
  record.plain_name.set(kes::strip_colour_codes(record.name.view()));
  return record;
}

// Without a blank, find gives npos and the whole text is returned.
std::string first_word(const std::string& text) { return text.substr(0, text.find(' ')); }
std::string after_first_word(const std::string& text) {
  const auto blank = text.find(' ');
  return blank == std::string::npos ? std::string{} : text.substr(blank + 1);
}

// In UTF-8 mode, CP437 high bytes are translated so a UTF-8 console shows them correctly.
std::string readable(std::string_view cp437, bool utf8) { return utf8 ? kes::cp437_to_utf8(cp437) : std::string(cp437); }

}  // namespace

std::string write_caller_files(const RealmPaths& realm, const CallerOptions& options) {
  const auto warrior = host_warrior(realm, options.account);
  if (!warrior) {
    return "there is no warrior in account " + std::to_string(options.account) + " of " +
           (realm.host_dir() / "PLAYER.DAT").string();
  }
  // The real name is split at its first blank, giving a first name and the rest of the name on
  // separate lines.
  const std::string real_name = warrior->real_name.str();
  const std::string node = std::to_string(options.node);
  // A local caller: port 0, line speed 0; the host's status line and the
  // clean-mode line are kept by the program and written back at exit.
  const std::string info = std::to_string(options.account) + "\n" + (options.plain ? "1" : "3") + "\n" +
                           "RIP NO\n" + (options.fairy ? "FAIRY YES\n" : "FAIRY NO\n") +
                           std::to_string(options.minutes) + "\n" + warrior->plain_name.str() + "\n" +
                           first_word(real_name) + "\n" + after_first_word(real_name) + "\n" +
                           "0\n0\n0\nINTERNAL\nVESK demo host, node " + node + "\nCLEAN MODE OFF\n";
  const std::string node_file = "VESK node " + node + "\nLocal console\n0\nLOCAL\n";
  std::ofstream info_out(realm.host_dir() / ("INFO." + node), std::ios::binary | std::ios::trunc);
  info_out << info;
  std::ofstream node_out(realm.host_dir() / ("NODE" + node + ".DAT"), std::ios::binary | std::ios::trunc);
  node_out << node_file;
  // Both streams are checked only after writing. A stream that failed to open stays failed, so
  // either missing file is reported.
  if (!info_out || !node_out) return "cannot write the node files in " + realm.host_dir().string();
  return {};
}

// The same rule the program applies to a local caller.
bool terminal_is_utf8() { return kes::utf8_output_wanted(std::getenv, true); }

int run_visit(const RealmPaths& realm, const CallerOptions& options) {
  const std::string program = realm.program().string();
  const std::string node = std::to_string(options.node);
  const std::string host_dir = realm.host_dir().string() + "/";
  // This is decided in the parent before the fork, so the child's environment variable agrees with
  // the parent's own output.
  const bool utf8 = terminal_is_utf8();

  termios saved{};
  // The terminal is restored later only when stdin is a terminal whose settings were actually
  // saved.
  const bool on_terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;

  // While the visit runs, the keys belong to the program.
  struct sigaction ignore {}, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t child = ::fork();
  if (child == 0) {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    // The sysop's UTF-8 console gets the box characters translated.
    ::setenv("KESSAVAR_UTF8", utf8 ? "1" : "0", 0);
    // _exit in the child skips the parent's exit handlers and buffered output, and 127 reports a
    // start failure.
    if (::chdir(realm.program_dir().c_str()) != 0) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(node.c_str()),
                               const_cast<char*>(host_dir.c_str()), nullptr};
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  int result = -1;
  if (child > 0) {
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal reports 128 plus the signal number. A failed fork leaves -1.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  // A program that died in raw mode must not leave the terminal that way.
  if (on_terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}

// The inventory record is optional. When PLAYERS.INV lacks it, only the host record's fields are
// described.
WarriorSnapshot read_warrior(const RealmPaths& realm, int account) {
  WarriorSnapshot snapshot;
  auto warrior = host_warrior(realm, account);
  if (!warrior) return snapshot;
  const auto side = read_record(realm.program_dir() / "PLAYERS.INV", kes::kInventoryRecordSize, account);
  if (side) kes::decode_record(kes::kInventoryLayout, *side, *warrior);
  snapshot.found = true;
  snapshot.name = warrior->plain_name.str();
  snapshot.fields = describe_warrior(*warrior);
  return snapshot;
}

std::string describe_changes(const WarriorSnapshot& before, const WarriorSnapshot& after, bool utf8) {
  if (!before.found || !after.found) return "The warrior's record cannot be read.\n";
  std::string out;
  // Fields are paired by position, so both snapshots must list them in the same order. Comparison
  // stops at the shorter list.
  for (std::size_t i = 0; i < before.fields.size() && i < after.fields.size(); ++i) {
    if (before.fields[i].second == after.fields[i].second) continue;
    out += "  " + before.fields[i].first + ": " + readable(before.fields[i].second, utf8) + " -> " +
           readable(after.fields[i].second, utf8) + "\n";
  }
  const std::string name = readable(after.name, utf8);
  if (out.empty()) return "Nothing changed in " + name + "'s record.\n";
  return "What changed in " + name + "'s record:\n" + out;
}

}  // namespace standin
