// The league listing of a full league (255 realms of 150 warriors, 38,250
// warriors) built from its BBSDATA and DESCDATA files, next to reading the
// same BBSDATA bytes once with plain reads. Target: the listing within 3
// times the plain read, and under 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "tests/support/league_fixture.h"
#include "tests/support/temp_dir.h"
#include "store/record_layout.h"

namespace {

constexpr int kRealms = 255;
constexpr int kWarriorsPerRealm = 150;
constexpr int kRounds = 15;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Takes a copy so the caller's order stays as it is; with kRounds = 15 it returns the element at
// index 7 after sorting.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every BBSDATA file opened, read whole and closed.
std::size_t plain_read(const kes::test::TempDir& dir, std::vector<char>& buffer) {
  std::size_t total = 0;
  for (int realm = 1; realm <= kRealms; ++realm) {
    const int fd = ::open(dir.file("BBSDATA." + std::to_string(realm)).c_str(), O_RDONLY);
    if (fd < 0) continue;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::size_t>(got);
    ::close(fd);
  }
  return total;
}

}  // namespace

int main() {
  kes::test::TempDir dir;
  kes::test::write_generated_league(dir, kRealms, kWarriorsPerRealm);
  auto kit = kes::make_scripted_kit();
  kes::Visit visit(*kit);
  visit.paths.program_dir = dir.path();
  visit.paths.host_dir = dir.path();
  visit.league.own_realm = 1;
  for (int realm = 1; realm <= kRealms; ++realm)
    visit.league.links.push_back(kes::RealmLink{"", static_cast<std::int16_t>(realm), ""});

  // The buffer holds 150 × 168 = 25,200 bytes; a longer file is read in several passes of the
  // loop.
  std::vector<char> buffer(kWarriorsPerRealm * 168);
  // Both the listing and the plain read run once untimed, so every round reads from a cache that
  // is already warm.
  kes::build_league_listing(visit, kes::ListingOrder::ByScore);  // warm the page cache
  std::size_t bytes_read = plain_read(dir, buffer);

  std::vector<double> read_times;
  std::vector<double> score_times;
  std::vector<double> realm_times;
  // Each round times the plain read, then the listing by score, then the listing by realm, in that
  // order, so none of them always runs on a colder cache than the others.
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    bytes_read = plain_read(dir, buffer);
    read_times.push_back(milliseconds_since(start));

    start = std::chrono::steady_clock::now();
    kes::build_league_listing(visit, kes::ListingOrder::ByScore);
    score_times.push_back(milliseconds_since(start));

    start = std::chrono::steady_clock::now();
    kes::build_league_listing(visit, kes::ListingOrder::ByRealm);
    realm_times.push_back(milliseconds_since(start));
  }
  // The listing is built again by score after the last round, which ends by realm, so the printed
  // size comes from a listing in score order.
  kes::build_league_listing(visit, kes::ListingOrder::ByScore);

  // The plain read's median is the divisor of both ratios below.
  const double read_ms = median(read_times);
  const double score_ms = median(score_times);
  std::printf("league listing: %d realms x %d warriors = %zu entries (%zu BBSDATA bytes)\n",
              kRealms, kWarriorsPerRealm, visit.listing.size(), bytes_read);
  std::printf("  plain read of the BBSDATA files: %8.3f ms (median of %d)\n", read_ms, kRounds);
  // The ratio is the listing's median over the read's median: 12 ms against 5 ms prints 2.40,
  // within the target of 3.
  std::printf("  listing by score:                %8.3f ms  = %.2f x the plain read (target <= 3, < 50 ms)\n",
              score_ms, score_ms / read_ms);
  std::printf("  listing by realm:                %8.3f ms  = %.2f x the plain read\n",
              median(realm_times), median(realm_times) / read_ms);
  return 0;
}
