/*
 * Builds the league-side files a test realm needs. Each LeagueWarrior becomes a PlayerRecord,
 * which is encoded into a fixed-size record with the realm layout and again with the description
 * layout. The records are joined so that account n sits at n times the record size.
 * write_league_file writes INTERBBS.CFG and the own address through the RealmFixture, and
 * write_realm_warriors writes one realm's two data files. write_generated_league fills a bare
 * TempDir the same way on every run, for benchmarks.
 */
#include "tests/support/league_fixture.h"

#include <span>

#include "store/record_layout.h"

namespace kes::test {

namespace {

// Realm 3 gets "1:9/3"; write_league_file uses this one form for the link lines and for
// ThisBBSAddress, so the own realm's address matches its LinkWith entry.
std::string address_of(int number) { return "1:9/" + std::to_string(number); }

// The string starts as `size` zero bytes, so any byte encode_record leaves untouched stays zero.
std::string encoded(std::span<const RecordField> layout, std::size_t size, const PlayerRecord& record) {
  std::string bytes(size, '\0');
  encode_record(layout, record, std::span<Byte>(reinterpret_cast<Byte*>(bytes.data()), size));
  return bytes;
}

PlayerRecord record_of(const LeagueWarrior& warrior, int realm) {
  PlayerRecord record;
  record.name.set(warrior.name);
  record.real_name.set(warrior.real_name.empty() ? "Caller of " + warrior.name : warrior.real_name);
  record.level = warrior.level;
  record.game_wins = warrior.wins;
  record.player_kills = warrior.kills;
  // A dead warrior keeps its max hit points but has none left, and its dead field holds
  // kDeadMarker rather than a plain 1.
  record.hit_points = warrior.dead ? 0 : warrior.hit_points;
  record.max_hit_points = warrior.hit_points;
  record.dead = warrior.dead ? kDeadMarker : 0;
  record.realm = static_cast<std::int16_t>(realm);
  record.married_to = -1;
  return record;
}

}  // namespace

void write_league_file(const RealmFixture& realm, const std::vector<LeagueRealm>& realms, int own,
                       const std::string& extra_config) {
  std::string league;
  // Each realm becomes three lines, LinkWith, LinkName and LinkNumber, in the order the vector
  // gives.
  for (const LeagueRealm& r : realms) {
    league += "LinkWith " + address_of(r.number) + "\nLinkName " + r.name + "\nLinkNumber " +
              std::to_string(r.number) + "\n";
  }
  realm.write_program_file("INTERBBS.CFG", league);
  realm.write_config("ThisBBSAddress " + address_of(own) + "\n" + extra_config);
}

void write_realm_warriors(const RealmFixture& realm, int number,
                          const std::vector<LeagueWarrior>& warriors) {
  std::string records;
  std::string descriptions;
  for (const LeagueWarrior& warrior : warriors) {
    const PlayerRecord record = record_of(warrior, number);
    records += encoded(kRealmLayout, kRealmRecordSize, record);
    descriptions += encoded(kDescriptionLayout, kDescriptionRecordSize, record);
  }
  realm.write_program_file("BBSDATA." + std::to_string(number), records);
  realm.write_program_file("DESCDATA." + std::to_string(number), descriptions);
}

void write_generated_league(const TempDir& dir, int realms, int warriors) {
  unsigned seed = 1;
  // A fixed linear congruential step from seed 1 that returns 15 bits, so every run writes the
  // same league.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int realm = 1; realm <= realms; ++realm) {
    std::string records;
    std::string descriptions;
    for (int i = 0; i < warriors; ++i) {
      PlayerRecord warrior;
      const std::string name = "Warrior" + std::to_string(realm) + "_" + std::to_string(i);
      warrior.name.set(name);
      warrior.real_name.set("Real " + name);
      // Levels fall in 1 to 12, wins in 0 to 3 and kills in 0 to 299, while hit points stay 20 for
      // every warrior.
      warrior.level = static_cast<std::int16_t>(1 + next() % 12);
      warrior.game_wins = static_cast<std::int16_t>(next() % 4);
      warrior.player_kills = static_cast<std::int16_t>(next() % 300);
      warrior.hit_points = 20;
      records += encoded(kRealmLayout, kRealmRecordSize, warrior);
      descriptions += encoded(kDescriptionLayout, kDescriptionRecordSize, warrior);
    }
    dir.write("BBSDATA." + std::to_string(realm), records);
    dir.write("DESCDATA." + std::to_string(realm), descriptions);
  }
  dir.write("CURRENT.DAY", std::string("\x01\x00", 2));
}

// With count 3 and top_wins 10, the warriors are <stem>1 to <stem>3, with levels 1, 2 and 3 and
// wins 9, 8 and 7.
std::vector<LeagueWarrior> numbered_warriors(const std::string& stem, int count, int top_wins) {
  std::vector<LeagueWarrior> warriors;
  for (int i = 1; i <= count; ++i) {
    warriors.push_back(LeagueWarrior{.name = stem + std::to_string(i),
                                     .level = static_cast<std::int16_t>(i),
                                     .wins = static_cast<std::int16_t>(top_wins - i)});
  }
  return warriors;
}

}  // namespace kes::test
