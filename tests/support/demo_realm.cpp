#include "tests/support/demo_realm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "store/bytes.h"
#include "store/record_layout.h"

namespace kes::test {

namespace {

int run_quietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

template <std::size_t N>
std::int32_t number_at(const std::string& file, const std::array<RecordField, N>& layout, std::size_t size,
                       int account, std::string_view name) {
  const std::span<const RecordField> field = field_named(layout, name);
  if (field.empty()) return -999999;
  const std::size_t at = size * static_cast<std::size_t>(account) + field[0].offset;
  if (at + field[0].width > file.size()) return -999999;
  const auto* bytes = reinterpret_cast<const Byte*>(file.data()) + at;
  switch (field[0].width) {
    case 1: return read_i8(bytes);
    case 2: return read_i16le(bytes);
    default: return read_i32le(bytes);
  }
}

bool sleeping(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S';
}

// The program waits for a key in poll(): on the caller's line and its wake-up
// pipe while a prompt waits (and the node queue's change notices in the
// menus' key wait), or on the pipe alone in a polling idle sleep.
// A process asleep anywhere else (writing a screen the test has not read
// yet, waiting for a lock) is not listening, and a key typed then may go to
// the wrong question or be thrown away by the next menu. Where the kernel
// does not show the system call, any sleep has to do.
bool waiting_in_poll(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  std::string fds_at;
  std::string count;
  if (!(syscall >> number)) return sleeping(pid);
  if (number != SYS_poll && number != SYS_ppoll) return false;
  if (!(syscall >> fds_at >> count)) return false;
  const unsigned long nfds = std::stoul(count, nullptr, 16);
  if (nfds == 1) return true;
  if (nfds != 2 && nfds != 3) return false;  // the line, its wake pipe (and change notices)
  pollfd first{};
  const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return sleeping(pid);
  const ssize_t got = ::pread(mem, &first, sizeof first, static_cast<off_t>(std::stoull(fds_at, nullptr, 16)));
  ::close(mem);
  if (got != static_cast<ssize_t>(sizeof first)) return sleeping(pid);
  return first.fd == STDIN_FILENO && (first.events & POLLIN) != 0;
}

// A program started by another (the host stand-in's play) waits in its
// youngest descendant.
bool waiting_for_keys(pid_t pid) {
  for (int depth = 0; depth < 4; ++depth) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    if (!(children >> child)) break;
    pid = child;
  }
  return waiting_in_poll(pid);
}

}  // namespace

DemoRealm::DemoRealm(DemoRealmOptions options) {
  const std::string standin = build_path("host-standin");
  made = run_quietly(standin + " create " + quoted(root()) + " --sources " + quoted(source_path("demo-realm")) +
                     " --program " + quoted(kessavar_binary())) == 0 &&
         run_quietly(standin + " caller " + quoted(root()) + " --account " + std::to_string(options.account) +
                     (options.plain ? " --plain" : "")) == 0;
  if (made && !options.letters) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(program_dir(), error)) {
      if (entry.path().extension() == ".MSG") std::filesystem::remove(entry.path(), error);
    }
  }
}

void DemoRealm::set_purse(int account, std::int32_t gold, std::int32_t bank_gold) const {
  std::string players = host_file("PLAYER.DAT");
  auto* record = reinterpret_cast<Byte*>(players.data()) + kWarriorRecordSize * static_cast<std::size_t>(account);
  write_i32le(record + field_offset(kWarriorLayout, "gold"), gold);
  write_i32le(record + field_offset(kWarriorLayout, "bank_gold"), bank_gold);
  write_host_file("PLAYER.DAT", players);
}

LaunchOptions DemoRealm::visit() const {
  LaunchOptions options;
  options.program = program_dir() + "kessavar";
  options.args = {"1", host_dir()};
  options.working_dir = program_dir();
  return options;
}

LaunchOptions DemoRealm::visit_on(int node, int account, const std::string& node_argument, bool plain) const {
  LaunchOptions options = visit();
  const std::string number = std::to_string(node);
  if (run_quietly(build_path("host-standin") + " caller " + quoted(root()) + " --node " + number + " --account " +
                  std::to_string(account) + (plain ? " --plain" : "")) != 0) {
    options.program.clear();
    return options;
  }
  const std::string argument = node_argument.empty() ? number : node_argument;
  if (argument != number) {
    // The host names its files by the node argument as it was typed.
    write_host_file("INFO." + argument, dir.read("realm/vesk/INFO." + number));
    write_host_file("NODE" + argument + ".DAT", dir.read("realm/vesk/NODE" + number + ".DAT"));
  }
  options.args = {argument, host_dir()};
  return options;
}

std::int32_t host_number(const std::string& file, int account, std::string_view field) {
  return number_at(file, kWarriorLayout, kWarriorRecordSize, account, field);
}

std::int32_t realm_number(const std::string& file, int account, std::string_view field) {
  return number_at(file, kRealmLayout, kRealmRecordSize, account, field);
}

std::string length_byte_text(const std::string& file, std::size_t offset) {
  if (offset >= file.size()) return {};
  return file.substr(offset + 1, static_cast<unsigned char>(file[offset]));
}

std::size_t type_when_waiting(PtySession& door, std::string_view keys) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + kDefaultWait;
  int quiet = 0;
  while (quiet < 3 && steady_clock::now() < deadline && door.running()) {
    // A test that stopped reading on purpose leaves the output where it is.
    const bool output_taken = door.reading_paused() || door.unread_output() == 0;
    const bool listening = door.unread_keys() == 0 && output_taken && waiting_for_keys(door.pid());
    quiet = listening ? quiet + 1 : 0;
    std::this_thread::sleep_for(milliseconds(5));
  }
  const std::size_t mark = door.raw_size();
  door.type(keys);
  return mark;
}

}  // namespace kes::test
