/*
 * Builds the files of a throw-away realm. Little-endian encoders lay warrior fields into a
 * zero-filled 236-byte record. The fixture writes host files (PLAYER.DAT, INFO.<node>,
 * NODE<node>.DAT) under vesk/ and program files (KESSAVAR.CFG, MAINDATE.DAT) under kessavar/. The
 * constructor creates both directories and links the built binary, which run() launches with the
 * realm root as working directory. make_ready_realm() writes every file for a plain visit of
 * account 0.
 */
#include "tests/support/realm_fixture.h"

#include "store/daily_info.h"

#include <ctime>
#include <filesystem>
#include <sstream>

namespace kes::test {
namespace {

// Low byte first; the unsigned cast keeps negative values' bits, so -1 becomes FF FF and 0x1234
// becomes 34 12.
void put16(std::vector<unsigned char>& b, std::size_t at, std::int16_t v) {
  b[at] = static_cast<unsigned char>(v & 0xFF);
  b[at + 1] = static_cast<unsigned char>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

// 500 (0x1F4) is stored as F4 01 00 00.
void put32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

// A length byte followed by the characters. Length is capped at width - 1 so both fit in the
// field: a 25-character name in width 21 keeps 20 characters. The bytes after the text stay zero.
void put_text(std::vector<unsigned char>& b, std::size_t at, std::size_t width, const std::string& s) {
  const std::size_t n = std::min(s.size(), width - 1);
  b[at] = static_cast<unsigned char>(n);
  for (std::size_t i = 0; i < n; ++i) b[at + 1 + i] = static_cast<unsigned char>(s[i]);
}

}  // namespace

std::vector<unsigned char> host_warrior_bytes(const HostWarrior& w) {
  // Zero-filled, so unset fields and the gaps between offsets read as zero.
  std::vector<unsigned char> b(236, 0);
  put_text(b, 0, 21, w.name);
  put_text(b, 21, 51, w.real_name);
  put16(b, 72, w.hit_points);
  put16(b, 78, w.max_hit_points);
  put_text(b, 82, 21, w.weapon_name);
  put16(b, 105, w.forest_fights);
  put16(b, 107, w.player_fights);
  put32(b, 109, w.gold);
  put32(b, 113, w.bank_gold);
  put16(b, 127, w.level);
  put16(b, 156, w.gems);
  put32(b, 158, w.experience);
  b[170] = static_cast<unsigned char>(w.on_now);
  put16(b, 171, w.host_day);
  // Stored as FF FF by put16.
  put16(b, 208, -1);  // not married
  put16(b, 210, w.kids);
  return b;
}

RealmFixture::RealmFixture() {
  root_.make_dir("kessavar");
  root_.make_dir("vesk");
  // create_symlink throws if the link cannot be made, for instance when one already exists.
  std::filesystem::create_symlink(KES_BINARY, binary());
}

void RealmFixture::write_program_file(const std::string& name, const std::string& bytes) const {
  root_.write("kessavar/" + name, bytes);
}
void RealmFixture::write_host_file(const std::string& name, const std::string& bytes) const {
  root_.write("vesk/" + name, bytes);
}
std::string RealmFixture::read_program_file(const std::string& name) const {
  return root_.read("kessavar/" + name);
}
std::string RealmFixture::read_host_file(const std::string& name) const {
  return root_.read("vesk/" + name);
}
bool RealmFixture::program_file_exists(const std::string& name) const {
  return root_.exists("kessavar/" + name);
}
bool RealmFixture::host_file_exists(const std::string& name) const {
  return root_.exists("vesk/" + name);
}

void RealmFixture::write_players(const std::vector<HostWarrior>& warriors) const {
  std::string bytes;
  for (const HostWarrior& w : warriors) {
    const std::vector<unsigned char> record = host_warrior_bytes(w);
    // Records are concatenated without a header, so account n starts at byte 236 * n.
    bytes.append(record.begin(), record.end());
  }
  write_host_file("PLAYER.DAT", bytes);
}

void RealmFixture::write_info(const std::string& node, int account, bool ansi, int minutes) const {
  std::ostringstream info;
  // Lines end in CR LF; `ansi` selects 3 or 1 for the second line.
  info << account << "\r\n" << (ansi ? 3 : 1) << "\r\nRIP NO\r\nFAIRY NO\r\n" << minutes
       << "\r\nTester\r\nTest\r\nCaller\r\n0\r\n0\r\n0\r\nFOSSIL\r\nHost status\r\nCLEAN MODE OFF\r\n";
  write_host_file("INFO." + node, info.str());
}

void RealmFixture::write_node_file(const std::string& node) const {
  write_host_file("NODE" + node + ".DAT", "line 1\r\nline 2\r\nline 3\r\nLOCAL\r\n");
}

void RealmFixture::write_config(const std::string& extra_lines) const {
  write_program_file("KESSAVAR.CFG",
                     "; test realm\nSysopName Test Sysop\nSystemName Test Realm\nPOLLTIME 20\n" +
                         extra_lines);
}

void RealmFixture::write_maindate_today() const {
  write_program_file("MAINDATE.DAT", today_as_maintenance_date() + "\n");
}

LaunchOptions RealmFixture::run(std::vector<std::string> args) const {
  LaunchOptions options;
  options.program = binary();
  options.args = std::move(args);
  // The realm root, not the program directory, is the working directory.
  options.working_dir = root();
  return options;
}

void RealmFixture::make_ready_realm(const std::string& node) const {
  write_players({HostWarrior{}});
  // Account 0 is the single default warrior written just above.
  write_info(node, 0);
  write_node_file(node);
  write_config();
  write_maindate_today();
}

}  // namespace kes::test
