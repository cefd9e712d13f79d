// A message file of 1,000 records read and applied: event letters, mail and
// plain messages from warriors of two realms, every screen sent to the
// scripted terminal, every pause answered at once. Target: under 200 ms
// apart from the output itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "shell/background.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kRuns = 5;
constexpr int kSenders = 20;
const char* const kCodes[] = {"CLEAN", "ROB", "DONATE", "MIRACLE4", "POISON", "HOPE", "SPOILS"};

std::string encoded(std::span<const kes::RecordField> layout, std::size_t size, const kes::PlayerRecord& record) {
  std::string bytes(size, '\0');
  kes::encode_record(layout, record, std::span<kes::Byte>(reinterpret_cast<kes::Byte*>(bytes.data()), size));
  return bytes;
}

// The message file, and the keys that answer every pause and question.
std::pair<std::string, std::string> message_file() {
  std::string bytes;
  std::string keys;
  for (int i = 0; i < kRecords; ++i) {
    kes::LeagueMessage m;
    // Realms alternate by record, so i = 0 comes from realm 1 and i = 1 from realm 2, and each
    // realm sends 500 of the 1,000 records.
    m.from_realm = static_cast<std::int16_t>(1 + i % 2);
    // Accounts cycle 0 to 19, the same range that make_realm writes for each realm, so every
    // sender named by a record has a BBSDATA and DESCDATA entry.
    m.from_account = static_cast<std::int16_t>(i % kSenders);
    // The three kinds take turns: each kind gets 333 or 334 of the records, and each kind adds its
    // own run of keys to the script.
    switch (i % 3) {
      case 0:
        // Every third record takes the next code in turn: i = 0 takes CLEAN, i = 3 takes ROB, and
        // i = 21 wraps back to CLEAN, since (21 / 3) % 7 is 0.
        m.text = kCodes[(i / 3) % std::size(kCodes)];
        m.hit_points_delta = 5;
        m.bank_delta = 3;
        m.gold_delta = 10;
        keys += "  ";
        break;
      case 1:
        m.action = kes::kActionMail;
        m.text = "Meet me at the crossroads at dawn.\r\nBring gems.\r\n";
        m.gems_delta = 1;
        // Mail takes two spaces and an n, one key more than the event letters and two more than
        // plain messages.
        keys += "  n";
        break;
      default:
        m.text = "A plain word from afar.\r\n";
        keys += " ";
        break;
    }
    // Records are joined back to back into one string, which is written whole as the message file.
    bytes += kes::encode_local_record(m);
  }
  return {bytes, keys};
}

// Writes two realms, 1 and 2, each with kSenders sender records in BBSDATA and the matching
// description records in DESCDATA.
void make_realm(const kes::test::TempDir& dir) {
  for (int realm = 1; realm <= 2; ++realm) {
    std::string records;
    std::string descriptions;
    for (int account = 0; account < kSenders; ++account) {
      kes::PlayerRecord sender;
      sender.name.set("Sender" + std::to_string(realm) + "_" + std::to_string(account));
      sender.realm = static_cast<std::int16_t>(realm);
      records += encoded(kes::kRealmLayout, kes::kRealmRecordSize, sender);
      descriptions += encoded(kes::kDescriptionLayout, kes::kDescriptionRecordSize, sender);
    }
    dir.write("BBSDATA." + std::to_string(realm), records);
    dir.write("DESCDATA." + std::to_string(realm), descriptions);
  }
}

}  // namespace

int main() {
  kes::test::TempDir dir;
  make_realm(dir);
  const auto [file, keys] = message_file();
  std::printf("bench_incoming_messages: %d records read and applied (target < 200 ms)\n", kRecords);
  std::vector<double> ms;
  std::size_t output_bytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto kit = kes::make_scripted_kit(kes::Graphics::Ansi);
    kit->start();
    kes::Visit visit(*kit);
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.league.own_realm = 2;
    // Both sending realms are linked, and realm 2 is the reader's own.
    visit.league.links = {{"1:9/1", 1, "North Keep"}, {"1:9/2", 2, "Test Realm"}};
    visit.player.name.set("Reader");
    visit.player.plain_name.set("Reader");
    visit.player.hit_points = 100;
    visit.player.max_hit_points = 100;
    visit.player.bank_gold = 100000;
    visit.player.level = 5;
    visit.player.realm = 2;
    visit.warrior_loaded = true;
    // The message file is written again before every run, so each run reads the same 1,000 records
    // whatever the run before did with the file.
    dir.write("0.MSG", file);
    // The whole key script is queued before the clock starts, so no pause inside the timed call
    // waits for input.
    kit->type(keys);
    const auto start = std::chrono::steady_clock::now();
    kes::read_incoming_messages(visit);
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    output_bytes = kit->output().size();
    // Keys left over mean fewer pauses were met than the script expects for the three record
    // kinds.
    if (kit->keys_left() != 0) std::printf("  (%zu keys left: a record was not read)\n", kit->keys_left());
  }
  // After sorting the kRuns = 5 times, front is the best, ms[2] the median and back the worst.
  std::sort(ms.begin(), ms.end());
  std::printf("  read and applied, with the scripted terminal:   best %7.1f ms  median %7.1f ms  worst %7.1f ms\n",
              ms.front(), ms[ms.size() / 2], ms.back());
  // The median is spread over kRecords: a 150 ms median gives 150 µs per record.
  std::printf("  %zu bytes of screens sent per run (%.1f us per record)\n", output_bytes,
              ms[ms.size() / 2] * 1000.0 / kRecords);
  return 0;
}
