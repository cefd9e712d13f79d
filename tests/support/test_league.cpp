/*
 * Builds three realms in one TempDir, each with program, host, outbound and inbound directories, a
 * KESSAVAR.CFG, and an INTERBBS.CFG that lists all three links. Each realm also gets warrior
 * records encoded in three record layouts. Tests post outbound messages and run the maintenance
 * program through the MAINTAIN.EXE symlink. They then call carry() to act as the mailer, copying
 * the files named in flow files from one realm's outbound to another's inbound. Every path is
 * derived from the realm number alone, so the accessors always agree with what the constructor
 * wrote.
 */
#include "tests/support/test_league.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include "league/message_records.h"
#include "store/record_layout.h"

namespace kes::test {

namespace fs = std::filesystem;

namespace {

std::string realm_dir(int realm) { return "realm" + std::to_string(realm) + "/"; }

// Realm n is node 100/n in zone 1; carry() builds flow file names from the same net and node.
std::string address(int realm) { return "1:100/" + std::to_string(realm); }

// `count` warriors of a realm in one of the record layouts.
template <std::size_t N>
std::string warriors(const std::array<RecordField, N>& layout, std::size_t size, int realm, int count) {
  // Records lie back to back, size bytes each and zero-filled before encoding. Account k gets
  // level k + 1, so account 0 of realm 2 is "Warrior 2-0" at level 1 with 20 hit points.
  std::string bytes(size * static_cast<std::size_t>(count), '\0');
  for (int account = 0; account < count; ++account) {
    PlayerRecord record;
    const std::string name = "Warrior " + std::to_string(realm) + "-" + std::to_string(account);
    record.name.set(name);
    record.real_name.set("User " + std::to_string(realm) + "-" + std::to_string(account));
    record.level = static_cast<std::int16_t>(account + 1);
    record.realm = static_cast<std::int16_t>(realm);
    record.hit_points = 20;
    // Each record is encoded into its own size-byte window of the shared buffer.
    encode_record(layout, record,
                  std::span<Byte>(reinterpret_cast<Byte*>(bytes.data()) + size * static_cast<std::size_t>(account), size));
  }
  return bytes;
}

}  // namespace

TestLeague::TestLeague(bool wagon_wheel, const std::string& extra_config) : wagon_wheel_(wagon_wheel) {
  for (int realm = 1; realm <= 3; ++realm) {
    dir_.make_dir(realm_dir(realm) + "outbound");
    dir_.make_dir(realm_dir(realm) + "inbound");
    dir_.make_dir(realm_dir(realm) + "kessavar/OUT");
    std::ostringstream config;
    // extra_config goes last, after the default keys.
    config << "SystemName Realm " << realm << "\n"
           << "ThisBBSAddress " << address(realm) << "\n"
           << "LEAGUE " << kTestLeague << "\n"
           << "BBSDir " << dir_.file(realm_dir(realm) + "vesk/") << "\n"
           << "NETMAILDIR " << outbound(realm) << "\n"
           << "INBOUNDDIR " << inbound(realm) << "\n"
           << "EraseOnSend Yes\n"
           << extra_config;
    write(realm, "KESSAVAR.CFG", config.str());
    // wagon_wheel_ is already set by the initializer list, so this first INTERBBS.CFG reflects it.
    write_league_file(realm);
    dir_.write(realm_dir(realm) + "vesk/PLAYER.DAT",
               warriors(kWarriorLayout, kWarriorRecordSize, realm, kTestLeagueAccounts));
    dir_.write(realm_dir(realm) + "vesk/LOGNOW.TXT", "");
    const std::string n = std::to_string(realm);
    write(realm, "BBSDATA." + n, warriors(kRealmLayout, kRealmRecordSize, realm, kTestLeagueAccounts));
    write(realm, "DESCDATA." + n, warriors(kDescriptionLayout, kDescriptionRecordSize, realm, kTestLeagueAccounts));
    std::error_code error;
    // An error making the symlink is discarded.
    fs::create_symlink(KES_MAINTAIN_BINARY, program_file(realm, "MAINTAIN.EXE"), error);
  }
}

std::string TestLeague::program_dir(int realm) const { return dir_.file(realm_dir(realm) + "kessavar/"); }
std::string TestLeague::host_file(int realm, const std::string& name) const {
  return dir_.file(realm_dir(realm) + "vesk/" + name);
}
std::string TestLeague::outbound(int realm) const { return dir_.file(realm_dir(realm) + "outbound"); }
std::string TestLeague::inbound(int realm) const { return dir_.file(realm_dir(realm) + "inbound"); }
std::string TestLeague::read(int realm, const std::string& name) const { return read_file(program_file(realm, name)); }
void TestLeague::write(int realm, const std::string& name, const std::string& bytes) const {
  dir_.write(realm_dir(realm) + "kessavar/" + name, bytes);
}

void TestLeague::post(int from, const LeagueMessage& message) const {
  // Appending lets several posts queue in one file, in the order they were made.
  dir_.append(realm_dir(from) + "kessavar/OUT/KESVAMSG.DAT", encode_outbound_record(message));
}

void TestLeague::write_league_file(int realm, const std::string& extra) const {
  std::ostringstream league;
  league << "; the test league\n"
         << "Use_Wagon_Wheel " << (wagon_wheel_ ? "TRUE" : "FALSE") << "\n";
  // Every realm, including the one that owns the file, is listed as a link numbered by its realm.
  for (int each = 1; each <= 3; ++each) {
    league << "LinkWith " << address(each) << "\nLinkName Realm " << each << "\nLinkNumber " << each << "\n";
  }
  league << extra;
  write(realm, "INTERBBS.CFG", league.str());
}

int TestLeague::carry(int from, int to) const {
  int carried = 0;
  char netnode[16];
  // The net and node are written as four hex digits each, so realm 3's flow files are 00640003
  // with the extensions below.
  std::snprintf(netnode, sizeof netnode, "%04x%04x", 100, to);
  // The three flow kinds are handled alike; a missing or empty one reads as empty and is skipped.
  for (const char* extension : {".flo", ".clo", ".hlo"}) {
    const std::string flow = outbound(from) + "/" + netnode + extension;
    const std::string listed = read_file(flow);
    if (listed.empty()) continue;
    std::istringstream lines(listed);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      // A leading '^' marks a file to delete after sending and is stripped off before the line is
      // used as a path.
      const bool erase = line[0] == '^';
      const std::string path = erase ? line.substr(1) : line;
      std::error_code error;
      // Files land in the inbound under their base names, overwriting any earlier copy. A failed
      // copy is neither counted nor deleted.
      fs::copy_file(path, inbound(to) + "/" + fs::path(path).filename().string(),
                    fs::copy_options::overwrite_existing, error);
      if (error) continue;
      ++carried;
      if (erase) fs::remove(path, error);
    }
    // The flow file goes once all of its lines are handled, even if some copies failed.
    fs::remove(flow);
  }
  return carried;
}

LeagueMessage league_message(int from_realm, int from_account, int to_realm, int to_account,
                             const std::string& text) {
  LeagueMessage message;
  message.from_realm = static_cast<std::int16_t>(from_realm);
  message.from_account = static_cast<std::int16_t>(from_account);
  message.to_realm = static_cast<std::int16_t>(to_realm);
  message.to_account = static_cast<std::int16_t>(to_account);
  // Every message built here is mail.
  message.action = kActionMail;
  message.text = text;
  return message;
}

}  // namespace kes::test
