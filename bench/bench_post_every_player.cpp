// A post to every player of a realm whose PLAYER.DAT holds 10,000 accounts:
// one local record appended to each <account>.MSG through the open with
// retry. Target: under 200 ms per post.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "league/league_message.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kAccounts = 10000;
constexpr int kHostRecordBytes = 236;
constexpr int kOwnRealm = 1;
constexpr int kRuns = 5;

void fill_message(kes::Visit& visit) {
  kes::LeagueMessage& m = visit.message;
  m = kes::LeagueMessage{};
  m.to_realm = kOwnRealm;
  m.to_account = kes::kEveryone;
  m.from_realm = kOwnRealm;
  m.from_account = 0;
  m.action = kes::kActionMail;
  m.text = "The tavern is open all night.\r\nEveryone is welcome.\r\n";
}

double post_once_ms(kes::Visit& visit) {
  fill_message(visit);
  const auto start = std::chrono::steady_clock::now();
  kes::post_message(visit);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void print_figures(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-44s best %7.1f ms  median %7.1f ms  worst %7.1f ms  (%.1f us per account)\n",
              what, ms.front(), ms[ms.size() / 2], ms.back(), ms[ms.size() / 2] * 1000.0 / kAccounts);
}

}  // namespace

int main() {
  kes::test::TempDir realm;
  realm.make_dir("host");
  realm.write("host/PLAYER.DAT", std::string(static_cast<std::size_t>(kHostRecordBytes) * kAccounts, '\0'));
  auto kit = kes::make_scripted_kit();
  kes::Visit visit(*kit);
  visit.paths.program_dir = realm.path();
  visit.paths.host_dir = realm.file("host/");
  visit.league.own_realm = kOwnRealm;
  visit.player.account = 0;

  std::printf("bench_post_every_player: post to every player, %d accounts (target < 200 ms)\n",
              kAccounts);
  std::vector<double> creating;
  std::vector<double> appending;
  for (int run = 0; run < kRuns; ++run) {
    for (int account = 1; account < kAccounts; ++account) {
      std::remove(realm.file(std::to_string(account) + ".MSG").c_str());
    }
    creating.push_back(post_once_ms(visit));
    appending.push_back(post_once_ms(visit));
  }
  print_figures("message files created by the post:", creating);
  print_figures("message files already there (append):", appending);
  const std::string sample = realm.read("9999.MSG");
  std::printf("  9999.MSG holds %zu bytes after the last run\n", sample.size());
  return 0;
}
