// The league side of a test realm: the BBSDATA and DESCDATA files of the
// realms, as the maintenance program would bring them in, and the league
// file INTERBBS.CFG.
//
//   RealmFixture realm;
//   write_league_file(realm, {{1, "North Keep"}, {2, "Test Realm"}}, 2);
//   write_realm_warriors(realm, 1, {{.name = "Gorrik", .wins = 3}, ...});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/realm_fixture.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

struct LeagueWarrior {
  std::string name = "Nobody";
  std::int16_t level = 1;
  std::int16_t wins = 0;
  std::int16_t kills = 0;
  std::int16_t hit_points = 20;
  bool dead = false;
  std::string real_name = {};  // empty: "Caller of <name>"
};

struct LeagueRealm {
  int number = 0;
  std::string name;
};

// INTERBBS.CFG with the realms in this order, realm `own` being this BBS,
// and ThisBBSAddress in KESSAVAR.CFG (with `extra_config` lines) to match.
void write_league_file(const RealmFixture& realm, const std::vector<LeagueRealm>& realms, int own,
                       const std::string& extra_config = "");
// BBSDATA.<number> and DESCDATA.<number> holding these warriors as accounts 0, 1, ...
void write_realm_warriors(const RealmFixture& realm, int number,
                          const std::vector<LeagueWarrior>& warriors);
// Warriors named <stem>1, <stem>2, ... with falling wins, so that the
// listing ranks them in that order.
std::vector<LeagueWarrior> numbered_warriors(const std::string& stem, int count, int top_wins);

// A full league for the benchmarks: BBSDATA.<n> and DESCDATA.<n> of realms
// 1 to `realms` in `dir`, each with `warriors` warriors named
// Warrior<realm>_<account> with wins, kills and level drawn from a fixed
// sequence, and CURRENT.DAY.
void write_generated_league(const TempDir& dir, int realms, int warriors);

}  // namespace kes::test
