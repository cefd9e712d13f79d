// A throw-away realm for end-to-end tests: a program directory holding a
// link to the built program, a host directory, and helpers that write the
// host's files byte by byte at the offsets of the host's record layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

// A 236-byte host warrior record, built field by field at its offsets.
struct HostWarrior {
  std::string name = "Tester";
  std::string real_name = "Test Caller";
  std::int16_t hit_points = 50;
  std::int16_t max_hit_points = 60;
  std::string weapon_name = "Stick";
  std::int32_t gold = 500;
  std::int32_t bank_gold = 1000;
  std::int16_t level = 3;
  std::int16_t gems = 4;
  std::int32_t experience = 1234;
  std::int8_t on_now = 1;
  std::int16_t host_day = 10;
  std::int16_t forest_fights = 0;
  std::int16_t player_fights = 0;
  std::int16_t kids = 0;
};

std::vector<unsigned char> host_warrior_bytes(const HostWarrior& warrior);

class RealmFixture {
 public:
  RealmFixture();
  RealmFixture(const RealmFixture&) = delete;
  RealmFixture& operator=(const RealmFixture&) = delete;

  const std::string& root() const { return root_.path(); }
  const TempDir& root_dir() const { return root_; }
  std::string program_dir() const { return root_.file("kessavar/"); }
  std::string host_dir() const { return root_.file("vesk/"); }
  std::string binary() const { return program_dir() + "kessavar"; }

  void write_program_file(const std::string& name, const std::string& bytes) const;
  void write_host_file(const std::string& name, const std::string& bytes) const;
  std::string read_program_file(const std::string& name) const;
  std::string read_host_file(const std::string& name) const;
  bool program_file_exists(const std::string& name) const;
  bool host_file_exists(const std::string& name) const;

  // PLAYER.DAT with these warriors as accounts 0, 1, ...
  void write_players(const std::vector<HostWarrior>& warriors) const;
  // INFO.<node> for a local caller of `account`; `ansi` picks the terminal level.
  void write_info(const std::string& node, int account, bool ansi = true, int minutes = 60) const;
  void write_node_file(const std::string& node) const;
  // KESSAVAR.CFG with the given extra lines.
  void write_config(const std::string& extra_lines = "") const;
  // MAINDATE.DAT holding today's date, so that no maintenance runs.
  void write_maindate_today() const;
  // Everything a plain visit on node `node` of account 0 needs.
  void make_ready_realm(const std::string& node = "1") const;

  // The program started with `args` in the realm's root, as the host starts it.
  LaunchOptions run(std::vector<std::string> args) const;
  // The caller's visit on node 1.
  LaunchOptions visit() const { return run({"1", host_dir()}); }

 private:
  TempDir root_;
};

}  // namespace kes::test
