// A realm in a temporary directory with a visit on a scripted kit, for the
// league and daily-counter tests.
#pragma once

#include <memory>
#include <string>

#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

inline std::string le16(int value) {
  const auto bits = static_cast<unsigned>(value) & 0xFFFFu;
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}
inline std::string le32(long value) {
  const auto bits = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
  return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
          static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
}
inline std::string byte_of(int value) { return std::string(1, static_cast<char>(value)); }

// The local record as the message file holds it, from its layout table.
inline std::string local_record(int from_account, int from_realm, int action, const std::string& text,
                                int gold = 0, int item = 0, int item_count = 0) {
  return le16(from_account) + le16(from_realm) + byte_of(action) + le32(gold) + le32(0) +
         le32(0) + le16(item) + le16(item_count) + le16(0) + le16(0) + le16(0) + le16(0) +
         le16(0) + le16(0) + le16(0) + le16(static_cast<int>(text.size())) + text;
}

// The outbound record with no value fields set.
inline std::string bare_outbound_record(int to_realm, int to_account, int from_account, int from_realm,
                                        int action, const std::string& text) {
  return le16(to_realm) + le16(to_account) + le16(from_account) + le16(from_realm) +
         byte_of(action) + "*" + le16(static_cast<int>(text.size())) + text;
}

constexpr int kHostRecordBytes = 236;

// The program directory holds the module's files, host/ the host game's.
struct LeagueRealm {
  explicit LeagueRealm(int own_realm) {
    dir.make_dir("host");
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.file("host/");
    visit.paths.info_dir = visit.paths.host_dir;
    visit.league.own_realm = static_cast<std::uint8_t>(own_realm);
  }

  void add_link(int number, const std::string& name) {
    RealmLink link;
    link.link_address = "1:1/" + std::to_string(number);
    link.link_number = static_cast<std::int16_t>(number);
    link.link_name = name;
    visit.league.links.push_back(link);
  }

  // PLAYER.DAT with `count` empty accounts.
  void make_host_accounts(int count) const {
    dir.write("host/PLAYER.DAT", std::string(static_cast<std::size_t>(kHostRecordBytes) * count, '\0'));
  }

  // A warrior in the realm data file of `realm`.
  void add_realm_warrior(int realm, int account, const std::string& name) {
    PlayerRecord warrior;
    warrior.name.set(name);
    warrior.plain_name.set(name);
    warrior.real_name.set(name + " Smith");
    save_player_record(visit, warrior, account, realm_mode(realm));
  }

  std::string read(const std::string& name) const { return dir.read(name); }
  bool exists(const std::string& name) const { return dir.exists(name); }

  TempDir dir;
  std::unique_ptr<ScriptedKit> kit = make_scripted_kit();
  Visit visit{*kit};
};

}  // namespace kes::test
