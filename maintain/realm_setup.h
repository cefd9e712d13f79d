// What a maintenance run knows of its realm: the program directory, the
// sysop's settings of KESSAVAR.CFG, the league of INTERBBS.CFG with each
// realm's mailer address, and where the mailer's directories are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "league/league_table.h"
#include "maintain/bso.h"
#include "shell/settings.h"

namespace kes::maintain {

struct LeagueRealm {
  int number = 0;
  std::string name;     // harmless text
  std::string address;  // LinkWith as written
  std::optional<NodeAddress> node;
};

struct RealmSetup {
  std::string program_dir;  // ends with '/'
  std::string host_dir;     // BBSDir, ends with '/'; empty when not set
  std::string system_name;
  Settings settings;
  int own_realm = 0;  // 0 = a local game
  bool wagon_wheel = false;
  std::vector<LeagueRealm> realms;  // in file order, this realm's own entry too
  std::string league_file;          // INTERBBS.CFG as read (empty when missing)

  std::string program_file(const std::string& name) const { return program_dir + name; }
  std::string state_file(const std::string& name) const { return program_dir + "MAINT/" + name; }
  bool is_coordinator() const { return own_realm == 1; }
  const LeagueRealm* realm(int number) const;
  // The realm a bundle for `destination` goes to first: the hub, realm 1,
  // when the league exchanges through it; otherwise the destination itself.
  int route_to(int destination) const {
    return wagon_wheel && !is_coordinator() && destination != 1 ? 1 : destination;
  }
  Outbound outbound() const;
};

// Reads KESSAVAR.CFG and INTERBBS.CFG of `program_dir`.
RealmSetup read_realm_setup(const std::string& program_dir);

}  // namespace kes::maintain
