// The duplicate-player check of a visit's start over a full league (255
// realms of 150 warriors, 38,250 warriors) in which the caller plays on no
// other realm, so that every warrior of the other realms is looked at.
// Target: under 100 ms, so that no caller waits for the check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_checks.h"
#include "store/player_store.h"
#include "tests/support/league_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRealms = 255;
constexpr int kWarriorsPerRealm = 150;
constexpr int kRounds = 5;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  kes::test::TempDir dir;
  kes::test::write_generated_league(dir, kRealms, kWarriorsPerRealm);
  dir.make_dir("host");
  auto kit = kes::make_scripted_kit();
  kit->caller().name = "Nobody Elsewhere";
  kes::Visit visit(*kit);
  visit.paths.program_dir = dir.path();
  visit.paths.host_dir = dir.file("host/");
  visit.league.own_realm = 1;
  for (int realm = 1; realm <= kRealms; ++realm)
    visit.league.links.push_back(kes::RealmLink{"", static_cast<std::int16_t>(realm), ""});
  kes::build_league_listing(visit, kes::ListingOrder::ByRealm);
  visit.player.realm = 1;
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    kes::league_checks(visit);
    times.push_back(milliseconds_since(start));
  }
  std::sort(times.begin(), times.end());
  std::printf("league checks, duplicates over %zu listed warriors: median %.1f ms (best %.1f, worst %.1f)\n",
              visit.listing.size(), times[times.size() / 2], times.front(), times.back());
  return 0;
}
