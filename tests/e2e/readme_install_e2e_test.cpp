// The sysop's way from the README: the commands of the `sh` blocks of
// "Running a realm" and "Joining a league" are read from README.md and run
// as written, with the example places (/usr/local, /bbs) moved into scratch
// directories, so that the text cannot drift from the program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/doorkit/file_text.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace kes::test {
namespace {

namespace fs = std::filesystem;

// The lines of the ```sh blocks between the two headings.
std::vector<std::string> readme_commands() {
  const std::optional<std::string> text = read_file_text(std::string(KES_SOURCE_DIR) + "/README.md");
  EXPECT_TRUE(text.has_value());
  std::vector<std::string> commands;
  bool in_sections = false;
  bool in_block = false;
  std::size_t start = 0;
  while (text && start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    start = end + 1;
    if (line.starts_with("## ")) in_sections = line == "## Running a realm" || line == "## Joining a league";
    if (!in_sections) continue;
    if (line == "```sh") {
      in_block = true;
    } else if (line == "```") {
      in_block = false;
    } else if (in_block && !line.empty()) {
      commands.push_back(line);
    }
  }
  return commands;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool starts_with_any(std::string_view line, std::initializer_list<std::string_view> starts) {
  for (const std::string_view start : starts) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

// A README line run in `dir`, its standard error with its output.
ToolRun run_shell(const std::string& dir, const std::string& command) {
  return kes::test::run_shell("cd '" + dir + "' && (" + command + ") 2>&1");
}

// The scratch machine: a prefix, the BBS's directory (the host game already
// there, as on a sysop's machine), and a working directory where `build`
// is this build and INTERBBS.CFG is the file the coordinator sent.
class ScratchMachine {
 public:
  explicit ScratchMachine(std::string address = "1:100/2") : address_(std::move(address)) {
    fs::create_directory_symlink(KES_BUILD_DIR, work_.file("build"));
    work_.write("INTERBBS.CFG", *read_file_text(std::string(KES_SOURCE_DIR) + "/demo-realm/INTERBBS.CFG"));
    bbs_.write_players({HostWarrior{}});
    bbs_.write_info("1", 0);
    bbs_.write_node_file("1");
    bbs_.write_maindate_today();
  }

  // A README line as it runs here: sudo is not needed for scratch files
  // owned by the test, nor chown; the build exists already (configuring
  // it again would change the build under test).
  std::optional<std::string> local_form(const std::string& line) const {
    std::string command = line;
    for (const std::string_view sudo : {"sudo -u bbs ", "sudo "}) {
      if (command.starts_with(sudo)) command = command.substr(sudo.size());
    }
    if (starts_with_any(command, {"chown ", "cmake -S ", "cmake --build "})) return std::nullopt;
    return replace_all(replace_all(command, "/usr/local", prefix()), "/bbs", bbs_path());
  }
  std::string bbs_path() const { return bbs_.root().substr(0, bbs_.root().size() - 1); }
  const std::string& address() const { return address_; }

  std::string prefix() const { return work_.file("prefix"); }
  const RealmFixture& bbs() const { return bbs_; }
  const std::string& work() const { return work_.path(); }

 private:
  std::string address_;
  TempDir work_;
  RealmFixture bbs_;
};

// Runs a program line of the README through a terminal.
LaunchOptions terminal_line(const std::string& command, const std::string& dir) {
  LaunchOptions options;
  std::size_t start = 0;
  while (start < command.size()) {
    std::size_t end = command.find(' ', start);
    if (end == std::string::npos) end = command.size();
    if (end > start) {
      if (options.program.empty()) {
        options.program = command.substr(start, end - start);
      } else {
        options.args.push_back(command.substr(start, end - start));
      }
    }
    start = end + 1;
  }
  options.working_dir = dir;
  return options;
}

// CONFIG as the README says: the BBS, the host game's directory, this BBS's
// address, binkd's outbound and secure inbound, install, save.
void configure(PtySession& editor, const ScratchMachine& machine) {
  const std::string host_dir = machine.bbs().host_dir();
  const auto keys = [&editor](std::string_view typed, std::string_view until) {
    const std::size_t mark = editor.raw_size();
    editor.type(typed);
    ASSERT_TRUE(editor.wait_for_after(mark, until)) << typed << "\n" << editor.dump();
  };
  ASSERT_TRUE(editor.wait_for("Quit Configuration"));
  keys("b", "Enter the BBS Name:");
  keys("Lantern Hollow\r", "Quit Configuration");
  keys("d", "Enter your VESK Directory:");
  keys(host_dir + "\r", "Quit Configuration");
  keys("j", "Inter-BBS address");
  keys(machine.address() + "\r", "Quit Configuration");
  keys("k", "netmail");
  keys(machine.bbs_path() + "/binkd/outbound/\r", "Quit Configuration");
  keys("l", "inbound file directory");
  keys(machine.bbs_path() + "/binkd/inbound/\r", "Quit Configuration");
  keys("i", "Hit a key");
  EXPECT_TRUE(editor.shows("has been installed!"));
  keys(" ", "Quit Configuration");
  keys("q", "Save any changes");
  editor.type("y");
  EXPECT_EQ(editor.wait_exit(), 0);
}

struct Followed {
  bool configured = false;
  bool visited = false;
  std::string node_lines;
  std::string status;
  std::string binkd_check;  // run once binkd.conf is written
};

// Every command of the two sections, in order, on `machine`.
Followed follow_readme(const ScratchMachine& machine) {
  Followed followed;
  for (const std::string& line : readme_commands()) {
    if (line.find("cpack") != std::string::npos || line.find("apt install") != std::string::npos) continue;
    const std::optional<std::string> command = machine.local_form(line);
    if (!command) continue;
    if (command->ends_with("KESSAVAR.EXE CONFIG")) {
      PtySession editor(terminal_line(*command, machine.work()));
      configure(editor, machine);
      followed.configured = true;
    } else if (command->find("KESSAVAR.EXE 1 ") != std::string::npos) {
      PtySession door(terminal_line(*command, machine.work()));
      EXPECT_TRUE(door.wait_for("ourney back")) << door.dump();
      type_when_waiting(door, "j");
      EXPECT_EQ(door.wait_exit(), 0);
      followed.visited = true;
    } else if (command->ends_with("binkd.conf")) {
      followed.binkd_check = *command;  // binkd.conf is the test's to write
    } else {
      const ToolRun result = run_shell(machine.work(), *command);
      EXPECT_EQ(result.status, 0) << *command << "\n" << result.output;
      if (command->ends_with("MAINTAIN.EXE binkd")) followed.node_lines = result.output;
      if (command->ends_with("MAINTAIN.EXE status")) followed.status = result.output;
    }
  }
  return followed;
}

TEST(ReadmeInstallE2E, InstallConfigureVisitAndJoinAsWritten) {
  ScratchMachine machine;
  const RealmFixture& bbs = machine.bbs();
  const Followed followed = follow_readme(machine);
  const std::string& node_lines = followed.node_lines;
  const std::string& status = followed.status;
  ASSERT_TRUE(followed.configured && followed.visited) << "the README lost its CONFIG or visit line";

  // What the install put under the prefix, and the program directory built from it.
  for (const char* file : {"bin/kessavar", "bin/kessavar-maintain", "bin/kessavar-itemc", "bin/kessavar-screenlib",
                           "bin/kessavar-host-standin", "share/kessavar/program/TREASURE.DAT",
                           "share/kessavar/demo-realm/INTERBBS.CFG", "share/doc/kessavar/README.md"}) {
    EXPECT_TRUE(fs::exists(machine.prefix() + "/" + file)) << file;
  }
  EXPECT_EQ(fs::read_symlink(bbs.program_dir() + "KESSAVAR.EXE"), fs::path(machine.prefix() + "/bin/kessavar"));
  EXPECT_TRUE(bbs.program_file_exists("SPECIAL.DAT"));
  // CONFIG's configuration, its line in the host's list, and the visit's log.
  const std::string config = bbs.read_program_file("KESSAVAR.CFG");
  EXPECT_NE(config.find("BBSDir " + bbs.host_dir() + "\n"), std::string::npos) << config;
  EXPECT_NE(bbs.read_host_file("3RDPARTY.DAT").find(bbs.program_dir() + "KESSAVAR.EXE * " + bbs.host_dir()),
            std::string::npos);
  EXPECT_FALSE(bbs.read_program_file("KESSA001.LOG").empty());
  EXPECT_TRUE(fs::exists(bbs.root() + "kessavar-backup.tar.gz"));
  // The league: binkd's node lines for the other realms, and the status.
  EXPECT_EQ(node_lines,
            "node 1:100/1@fidonet HOST:24554 PASSWORD\nnode 1:100/3@fidonet HOST:24554 PASSWORD\n");
  EXPECT_NE(status.find("Realm 2 of league"), std::string::npos) << status;
  EXPECT_NE(status.find("realm 1 Ironwood Keep (1:100/1)"), std::string::npos) << status;
}

// The binkd configuration of the README (the indented block after
// "**binkd.**"), without its example node line.
std::vector<std::string> readme_binkd_config() {
  const std::optional<std::string> text = read_file_text(std::string(KES_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  const std::size_t from = text ? text->find("\n**binkd.**") : std::string::npos;
  if (from == std::string::npos) return lines;
  std::size_t start = text->find("\n    ", from);
  while (start != std::string::npos && text->compare(start, 5, "\n    ") == 0) {
    std::size_t end = text->find('\n', start + 1);
    const std::string line = text->substr(start + 5, end - start - 5);
    if (!line.starts_with("node ")) lines.push_back(line);
    start = end;
  }
  return lines;
}

// A realm's binkd.conf: the README's lines in this realm's places, and the
// node lines the maintenance program printed, pointed at the loopback ports.
std::string binkd_config(const ScratchMachine& machine, const std::string& node_lines,
                         const std::map<std::string, int>& ports) {
  std::string config;
  for (std::string line : readme_binkd_config()) {
    line = replace_all(line, "/bbs", machine.bbs_path());
    if (line.starts_with("address ")) line = "address " + machine.address() + "@fidonet";
    if (line.starts_with("iport ")) line = "iport " + std::to_string(ports.at(machine.address()));
    config += line + "\n";
  }
  config += "bindaddr 127.0.0.1\n";  // the test's servers answer on the loopback only
  std::size_t start = 0;
  while (start < node_lines.size()) {
    const std::size_t end = node_lines.find('\n', start);
    std::string line = node_lines.substr(start, end - start);
    start = end == std::string::npos ? node_lines.size() : end + 1;
    const std::string address = line.substr(5, line.find('@') - 5);
    const auto port = ports.find(address);
    // A realm of the league that this test does not run: nobody answers.
    line = replace_all(line, "HOST:24554", "127.0.0.1:" + std::to_string(port == ports.end() ? 1 : port->second));
    config += replace_all(line, "PASSWORD", "scratch-link-secret") + "\n";
  }
  return config;
}

// Two realms set up from the README exchange bundles over binkd on the
// loopback: each one's status then shows the other's bundle received.
TEST(ReadmeInstallE2E, TwoRealmsExchangeOverBinkd) {
  const std::string binkd = ::access("/usr/sbin/binkd", X_OK) == 0 ? "/usr/sbin/binkd" : "/usr/bin/binkd";
  if (::access(binkd.c_str(), X_OK) != 0) GTEST_SKIP() << "binkd is not installed";
  ScratchMachine keep("1:100/1");
  ScratchMachine hollow("1:100/2");
  const Followed kept = follow_readme(keep);
  const Followed hollowed = follow_readme(hollow);
  const int base = 20000 + static_cast<int>(::getpid() % 20000);
  const std::map<std::string, int> ports = {{"1:100/1", base}, {"1:100/2", base + 1}};
  keep.bbs().root_dir().write("binkd/binkd.conf", binkd_config(keep, kept.node_lines, ports));
  hollow.bbs().root_dir().write("binkd/binkd.conf", binkd_config(hollow, hollowed.node_lines, ports));
  // The README's check of binkd.conf finds both realms right.
  for (const auto* realm : {&kept, &hollowed}) {
    ASSERT_FALSE(realm->binkd_check.empty()) << "the README lost its check of binkd.conf";
  }
  for (const auto& [machine, followed] : {std::pair{&keep, &kept}, std::pair{&hollow, &hollowed}}) {
    const ToolRun check = run_shell(machine->work(), followed->binkd_check);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");
  }

  const auto run = [](const ScratchMachine& machine, const std::string& command) {
    const ToolRun result = run_shell(machine.work(), machine.bbs_path() + command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
  };
  // A caller on Lantern Hollow, now of the league, gives it news for the others.
  {
    PtySession door(terminal_line(hollow.bbs_path() + "/kessavar/KESSAVAR.EXE 1 " + hollow.bbs().host_dir(),
                                  hollow.work()));
    ASSERT_TRUE(door.wait_for("ourney back")) << door.dump();
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
  }
  run(keep, "/kessavar/MAINTAIN.EXE run");
  const std::string hollow_run = run(hollow, "/kessavar/MAINTAIN.EXE run");

  LaunchOptions server;
  server.program = binkd;
  server.args = {"-s", keep.bbs_path() + "/binkd/binkd.conf"};
  server.working_dir = keep.work();
  PtySession keep_binkd(server);
  // Lantern Hollow calls Ironwood Keep; one session carries both ways.
  bool arrived = false;
  std::string poll;
  for (int attempt = 0; attempt < 30 && !arrived; ++attempt) {
    if (attempt > 0) ::usleep(500000);
    poll = run_shell(hollow.work(), "timeout 60 " + binkd + " -p -P 1:100/1@fidonet " + hollow.bbs_path() +
                                        "/binkd/binkd.conf").output;
    arrived = !fs::is_empty(keep.bbs_path() + "/binkd/inbound") && !fs::is_empty(hollow.bbs_path() + "/binkd/inbound");
  }
  ASSERT_TRUE(arrived) << hollow_run << poll << "\n"
                       << run_shell(keep.work(), "ls -lR " + keep.bbs_path() + "/binkd " + hollow.bbs_path() + "/binkd")
                              .output
                       << keep_binkd.dump();
  EXPECT_TRUE(fs::is_empty(keep.bbs_path() + "/binkd/inbound-nonsecure"));
  run(keep, "/kessavar/MAINTAIN.EXE run");
  run(hollow, "/kessavar/MAINTAIN.EXE run");

  const std::string keep_status = run(keep, "/kessavar/MAINTAIN.EXE status");
  const std::string hollow_status = run(hollow, "/kessavar/MAINTAIN.EXE status");
  EXPECT_NE(keep_status.find("Realm 1 of league"), std::string::npos) << keep_status;
  EXPECT_EQ(keep_status.find("realm 2 Lantern Hollow (1:100/2): last in never"), std::string::npos) << keep_status;
  EXPECT_NE(keep_status.find("realm 2 Lantern Hollow (1:100/2): last in"), std::string::npos) << keep_status;
  EXPECT_EQ(hollow_status.find("realm 1 Ironwood Keep (1:100/1): last in never"), std::string::npos) << hollow_status;
  EXPECT_NE(hollow_status.find("realm 1 Ironwood Keep (1:100/1): last in"), std::string::npos) << hollow_status;
}

// The Debian package of the README, built by its cpack line, installs into
// a scratch root and is removed again leaving only the sysop's data.
TEST(ReadmeInstallE2E, DebianPackageInstallsAndRemovesCleanly) {
  if (::geteuid() != 0 || ::access("/usr/bin/dpkg", X_OK) != 0) GTEST_SKIP() << "needs dpkg and root for --root";
  std::string cpack_line;
  std::string apt_line;
  for (const std::string& line : readme_commands()) {
    if (line.find("cpack -G DEB") != std::string::npos) cpack_line = line;
    if (line.find("apt install ./") != std::string::npos) apt_line = line;
  }
  ASSERT_FALSE(cpack_line.empty() || apt_line.empty()) << "the README lost its package lines";
  TempDir work;
  fs::create_directory_symlink(KES_BUILD_DIR, work.file("build"));
  const ToolRun built = run_shell(work.path(), cpack_line);
  ASSERT_EQ(built.status, 0) << built.output;

  // The package file as apt would be given it; dpkg installs it into the root.
  const std::string package = apt_line.substr(apt_line.find("./"));
  TempDir root;
  for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "bbs/kessavar"}) {
    fs::create_directories(root.file(dir));
  }
  root.write("var/lib/dpkg/status", "");
  root.write("var/lib/dpkg/available", "");
  root.write("bbs/kessavar/KESSAVAR.CFG", "SysopName Somebody\n");
  const std::string dpkg = "dpkg --root='" + root.path() + "' --log=/dev/null --force-depends ";
  const ToolRun installed = run_shell(work.path(), dpkg + "-i " + package);
  ASSERT_EQ(installed.status, 0) << installed.output;
  for (const char* file : {"usr/bin/kessavar", "usr/bin/kessavar-maintain", "usr/share/kessavar/program/SPECIAL.DAT",
                           "usr/share/doc/kessavar/README.md"}) {
    EXPECT_TRUE(fs::exists(root.file(file))) << file;
  }
  const ToolRun usage = run_shell(work.path(), root.file("usr/bin/kessavar"));
  EXPECT_EQ(usage.status, 255) << usage.output;
  EXPECT_NE(usage.output.find("Node Number or CONFIG"), std::string::npos) << usage.output;

  const ToolRun removed = run_shell(work.path(), dpkg + "-P kessavar");
  ASSERT_EQ(removed.status, 0) << removed.output;
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path())) {
    const std::string name = entry.path().string().substr(root.path().size());
    if (!entry.is_directory() && !name.starts_with("var/lib/dpkg/")) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{"bbs/kessavar/KESSAVAR.CFG"});
  EXPECT_EQ(root.read("bbs/kessavar/KESSAVAR.CFG"), "SysopName Somebody\n");
  EXPECT_FALSE(fs::exists(root.file("usr/share/kessavar")));
}

}  // namespace
}  // namespace kes::test
