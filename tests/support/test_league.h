// A league of three realms in one temporary directory, for the maintenance
// program: realm<n>/kessavar/ (program directory), realm<n>/vesk/ (host),
// realm<n>/outbound/ (the mailer's outbound, NETMAILDIR) and
// realm<n>/inbound/ (its secure inbound, INBOUNDDIR). Each realm has a few
// warriors in PLAYER.DAT and its own BBSDATA.<n> and DESCDATA.<n>, and the
// built maintenance program as MAINTAIN.EXE.
#pragma once

#include <cstdint>
#include <string>

#include "league/league_message.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

constexpr const char* kTestLeague = "KESTEST";
constexpr int kTestLeagueAccounts = 4;

class TestLeague {
 public:
  // `wagon_wheel`: every realm exchanges through realm 1.
  explicit TestLeague(bool wagon_wheel = false, const std::string& extra_config = "");

  const TempDir& dir() const { return dir_; }
  std::string program_dir(int realm) const;
  std::string program_file(int realm, const std::string& name) const { return program_dir(realm) + name; }
  std::string host_file(int realm, const std::string& name) const;
  std::string outbound(int realm) const;
  std::string inbound(int realm) const;
  std::string read(int realm, const std::string& name) const;
  void write(int realm, const std::string& name, const std::string& bytes) const;

  // Appends one outbound record to realm `from`'s OUT/KESVAMSG.DAT.
  void post(int from, const LeagueMessage& message) const;
  // Rewrites INTERBBS.CFG of `realm` with `extra` lines at the end.
  void write_league_file(int realm, const std::string& extra = "") const;

  // The mailer, by hand: every file realm `from` lists for realm `to` in
  // its outbound goes to `to`'s inbound; files marked "^" are deleted.
  // Returns how many files went.
  int carry(int from, int to) const;

 private:
  TempDir dir_;
  bool wagon_wheel_;
};

// A message of the test league with the given addressing and text.
LeagueMessage league_message(int from_realm, int from_account, int to_realm, int to_account,
                             const std::string& text);

}  // namespace kes::test
