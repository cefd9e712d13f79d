// The league hub's maintenance run: 254 bundles in the inbound, one from each
// other realm of a league of 255 realms with 150 warriors each, carrying their
// warriors and descriptions and 10,000 records for the hub's warriors between
// them. Target: under 2 s, and within 3 x of copying the same bytes.
//
// Measured on a day of a running league (the days before brought the same,
// so the hub holds every realm's files already), and on the league's first
// day, when the hub makes them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "maintain/bundle.h"
#include "maintain/maintenance.h"
#include "shell/doorkit/file_text.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRealms = 255;
constexpr int kWarriors = 150;
constexpr int kRecords = 10000;
constexpr int kRuns = 3;
constexpr const char* kLeague = "BENCH";

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Hub {
  kes::test::TempDir dir;
  std::size_t inbound_bytes = 0;

  std::string program_dir() const { return dir.file("kessavar/"); }
  std::string inbound() const { return dir.file("inbound/"); }

  Hub() {
    dir.make_dir("kessavar/OUT");
    dir.make_dir("inbound");
    dir.make_dir("outbound");
    dir.make_dir("copy");
    dir.write("kessavar/KESSAVAR.CFG", "ThisBBSAddress 1:100/1\nLEAGUE " + std::string(kLeague) + "\nBBSDir " +
                                           dir.file("vesk/") + "\nNETMAILDIR " + dir.file("outbound") +
                                           "\nINBOUNDDIR " + inbound() + "\nEraseOnReceive Yes\nEraseOnSend Yes\n");
    std::string league = "Use_Wagon_Wheel TRUE\n";
    for (int realm = 1; realm <= kRealms; ++realm) {
      league += "LinkWith 1:100/" + std::to_string(realm) + "\nLinkName Realm " + std::to_string(realm) +
                "\nLinkNumber " + std::to_string(realm) + "\n";
    }
    dir.write("kessavar/INTERBBS.CFG", league);
    dir.write("vesk/PLAYER.DAT", std::string(kes::kWarriorRecordSize * kWarriors, '\0'));
    dir.write("vesk/LOGNOW.TXT", "");
    dir.write("kessavar/BBSDATA.1", std::string(kes::kRealmRecordSize * kWarriors, '\1'));
    dir.write("kessavar/DESCDATA.1", std::string(kes::kDescriptionRecordSize * kWarriors, '\1'));
  }

  // One bundle from every other realm, the records spread over them.
  void fill_inbound(std::uint32_t day) {
    inbound_bytes = 0;
    int record = 0;
    for (int origin = 2; origin <= kRealms; ++origin) {
      kes::maintain::Bundle bundle;
      bundle.header.league = kLeague;
      bundle.header.origin = static_cast<std::uint16_t>(origin);
      bundle.header.destination = 1;
      bundle.header.sequence = day;
      std::string records;
      const int upto = kRecords * (origin - 1) / (kRealms - 1);
      for (; record < upto; ++record) {
        kes::LeagueMessage message;
        message.from_realm = static_cast<std::int16_t>(origin);
        message.from_account = static_cast<std::int16_t>(record % kWarriors);
        message.to_realm = 1;
        message.to_account = static_cast<std::int16_t>((record * 7) % kWarriors);
        message.action = kes::kActionMail;
        message.gold_delta = record;
        message.text = "A letter from far away, number " + std::to_string(record) + ", to be read by the fire.";
        records += kes::encode_outbound_record(message);
      }
      bundle.sections.push_back({kes::maintain::SectionKind::Records, "", records});
      const std::string n = std::to_string(origin);
      bundle.sections.push_back({kes::maintain::SectionKind::File, "BBSDATA." + n,
                                 std::string(kes::kRealmRecordSize * kWarriors, static_cast<char>(origin))});
      bundle.sections.push_back({kes::maintain::SectionKind::File, "DESCDATA." + n,
                                 std::string(kes::kDescriptionRecordSize * kWarriors, static_cast<char>(origin))});
      const std::string bytes = kes::maintain::encode_bundle(bundle);
      inbound_bytes += bytes.size();
      kes::write_file_replacing(inbound() + kes::maintain::bundle_file_name(kLeague, origin, 1, day), bytes);
    }
  }
};

// The same bytes read and written once, file by file.
double copy_ms(const Hub& hub) {
  const auto start = std::chrono::steady_clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(hub.inbound())) {
    const auto bytes = kes::read_file_text(entry.path().string());
    kes::write_file_replacing(hub.dir.file("copy/" + entry.path().filename().string()), bytes.value_or(""));
  }
  return ms_since(start);
}


struct Figures {
  std::vector<double> runs, copies;
};

// Copies the day's inbound, then runs the hub over it.
bool measure_day(Hub& hub, std::uint32_t day, const kes::maintain::RunClock& clock, Figures& figures) {
  hub.fill_inbound(day);
  figures.copies.push_back(copy_ms(hub));
  const auto start = std::chrono::steady_clock::now();
  const kes::maintain::RunSummary summary = kes::maintain::run_maintenance(hub.program_dir(), clock);
  figures.runs.push_back(ms_since(start));
  int applied = 0, records = 0;
  for (const auto& [realm, traffic] : summary.traffic) {
    applied += traffic.bundles_in;
    records += traffic.records_in;
  }
  if (applied != kRealms - 1 || records != kRecords || !summary.refused.empty()) {
    std::printf("  ERROR: applied %d bundles with %d records, %zu refused\n", applied, records, summary.refused.size());
    return false;
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void print_figures(const char* what, const Figures& figures) {
  const double run = median(figures.runs);
  const double copy = median(figures.copies);
  std::printf("  %s\n", what);
  std::printf("    hub run        best %7.1f ms  median %7.1f ms  worst %7.1f ms\n",
              *std::min_element(figures.runs.begin(), figures.runs.end()), run,
              *std::max_element(figures.runs.begin(), figures.runs.end()));
  std::printf("    copying bytes  best %7.1f ms  median %7.1f ms  worst %7.1f ms\n",
              *std::min_element(figures.copies.begin(), figures.copies.end()), copy,
              *std::max_element(figures.copies.begin(), figures.copies.end()));
  std::printf("    run / copy (medians): %.2f x  %s\n", run / copy,
              run < 2000 && run < 3 * copy ? "met" : "MISSED");
}

}  // namespace

int main() {
  std::printf("bench_maintain_hub: the hub's run over %d inbound bundles, %d realms x %d warriors, %d records\n"
              "  (target < 2000 ms and < 3 x copying the same bytes)\n",
              kRealms - 1, kRealms, kWarriors, kRecords);
  kes::maintain::RunClock clock = kes::maintain::clock_now();
  Figures first_day, later_day;
  std::size_t bytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    Hub hub;
    // A first run sends the hub's own files, so that the measured runs are
    // the days' receiving.
    kes::maintain::run_maintenance(hub.program_dir(), clock);
    // The second day makes the spares that the realm files are exchanged
    // with from then on.
    Figures unmeasured;
    if (!measure_day(hub, 1, clock, first_day) || !measure_day(hub, 2, clock, unmeasured) ||
        !measure_day(hub, 3, clock, later_day)) {
      return 1;
    }
    bytes = hub.inbound_bytes;
  }
  std::printf("  inbound: %.1f MB a day\n", static_cast<double>(bytes) / 1e6);
  print_figures("a day of a running league:", later_day);
  print_figures("the league's first day (the hub makes every realm's files):", first_day);
  return 0;
}
