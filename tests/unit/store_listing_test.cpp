// The local roster, the league listing (against a record-by-record
// reference build) and KESVAPLYR.LST.
#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>

#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "store/open_retry.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// Length byte, then the text, the same shape as a record's text field; no NUL is added.
void put_text(std::string& bytes, std::size_t offset, std::string_view text) {
  bytes[offset] = static_cast<char>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + 1 + i] = text[i];
}
// Low byte first; for example, 300 is written as 2C 01.
void put16(std::string& bytes, std::size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A 236-byte host record with only a name and the real name "Someone"; every other byte is zero.
std::string host_warrior(std::string_view name) {
  std::string bytes(236, '\0');
  put_text(bytes, 0, name);
  put_text(bytes, 21, "Someone");
  return bytes;
}

struct Score {
  int wins;
  int kills;
  int level;
};

// A realm record (168 bytes) at the documented offsets.
std::string realm_warrior(const std::string& name, Score score) {
  std::string bytes(168, '\0');
  put_text(bytes, 0, name);
  // The real name is "R" plus the name. Level, wins and kills go to the realm layout's offsets
  // 113, 156 and 166.
  put_text(bytes, 21, "R" + name);
  put16(bytes, 113, score.level);
  put16(bytes, 156, score.wins);
  put16(bytes, 166, score.kills);
  return bytes;
}

// The name becomes the first description line at 80. Byte 719 is 'R', the first letter of the real
// name that realm_warrior writes.
std::string description_of(const std::string& name) {
  std::string bytes(736, '\0');
  for (std::size_t i = 0; i < name.size(); ++i) bytes[80 + i] = name[i];
  bytes[719] = 'R';
  return bytes;
}

// kit is declared before visit because Visit's constructor takes *kit, and members are built in
// declaration order. attach points any Visit at the two temporary directories with own realm 2.
class League : public ::testing::Test {
 protected:
  League() : kit(make_scripted_kit()), visit(*kit) { attach(visit); }

  void attach(Visit& v) {
    v.paths.program_dir = program.path();
    v.paths.host_dir = host.path();
    v.league.own_realm = 2;
  }
  // Appends a link; realms are read in the order of the links.
  void add_realm(Visit& v, int number) { v.league.links.push_back(RealmLink{"", static_cast<std::int16_t>(number), ""}); }

  // Warrior i of realm n is named "W<n>_<i>", so account 2 of realm 5 is "W5_2". Its realm record
  // and description record go to BBSDATA.n and DESCDATA.n.
  void write_realm(int number, const std::vector<Score>& scores) {
    std::string warriors;
    std::string descriptions;
    for (std::size_t i = 0; i < scores.size(); ++i) {
      const std::string name = "W" + std::to_string(number) + "_" + std::to_string(i);
      warriors += realm_warrior(name, scores[i]);
      descriptions += description_of(name);
    }
    program.write("BBSDATA." + std::to_string(number), warriors);
    program.write("DESCDATA." + std::to_string(number), descriptions);
  }

  test::TempDir program;
  test::TempDir host;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

std::vector<std::pair<int, int>> realms_and_accounts(const std::vector<ListingEntry>& listing) {
  std::vector<std::pair<int, int>> out;
  for (const ListingEntry& e : listing) out.emplace_back(e.realm, e.account);
  return out;
}

// ---- the listing rules ----

TEST_F(League, ScoreTiesComeNewestFirst) {
  // With three equal scores, the later account comes first, so ties are listed newest first rather
  // than in file order.
  write_realm(5, {{3, 10, 5}, {3, 10, 5}, {3, 10, 5}});
  add_realm(visit, 5);
  build_league_listing(visit, ListingOrder::ByScore);
  EXPECT_EQ(realms_and_accounts(visit.listing),
            (std::vector<std::pair<int, int>>{{5, 2}, {5, 1}, {5, 0}}));
}

TEST_F(League, ScoreComparesWinsKillsAndLevelUnsigned) {
  // Wins are kept as a byte, kills as an unsigned 16-bit value and level as a byte, then compared
  // in that order. So 300 wins become 44 and -25536 kills become 40000. Account 5 comes first with
  // 255 wins. Among the 100-win accounts, 2 (40000 kills) leads, then 4 and 3 split by level, then
  // 0. Account 1 with 44 wins is last.
  write_realm(5, {
                     {100, 0, 1},      // 0
                     {300, 0, 1},      // 1: wins kept as a byte: 44
                     {100, -25536, 1}, // 2: kills 40000
                     {100, 30000, 1},  // 3
                     {100, 30000, 200},// 4
                     {255, 0, 0},      // 5
                 });
  add_realm(visit, 5);
  build_league_listing(visit, ListingOrder::ByScore);
  EXPECT_EQ(realms_and_accounts(visit.listing),
            (std::vector<std::pair<int, int>>{{5, 5}, {5, 2}, {5, 4}, {5, 3}, {5, 0}, {5, 1}}));
  EXPECT_EQ(visit.listing[1].player_kills, 40000);
  EXPECT_EQ(visit.listing[5].game_wins, 44);
}

TEST_F(League, ByRealmRunsFromTheHighestRealmDownNewestFirst) {
  // Realms are listed from the highest number down whatever the order of the links, and within a
  // realm the highest account comes first.
  write_realm(2, {{0, 0, 1}, {9, 9, 9}});
  write_realm(9, {{1, 1, 1}, {1, 1, 1}});
  write_realm(4, {{5, 5, 5}});
  for (int n : {2, 9, 4}) add_realm(visit, n);
  build_league_listing(visit, ListingOrder::ByRealm);
  EXPECT_EQ(realms_and_accounts(visit.listing),
            (std::vector<std::pair<int, int>>{{9, 1}, {9, 0}, {4, 0}, {2, 1}, {2, 0}}));
}

// ---- the fast build against the record-by-record one ----

bool does_not_rank_below(const ListingEntry& x, const ListingEntry& e, ListingOrder order) {
  // Equal entries count as not ranking below. Each new entry is therefore inserted ahead of its
  // equals, which is where the newest-first order of ties comes from.
  if (order == ListingOrder::ByRealm) return x.realm >= e.realm;
  if (x.game_wins != e.game_wins) return x.game_wins > e.game_wins;
  if (x.player_kills != e.player_kills) return x.player_kills > e.player_kills;
  return x.level >= e.level;
}

// Every warrior loaded in turn into the opponent slot and inserted before
// the first entry it does not rank below.
std::vector<ListingEntry> reference_listing(Visit& visit, ListingOrder order) {
  // A linked list, so each insertion before an existing entry costs no moves.
  std::list<ListingEntry> list;
  for (const RealmLink& link : visit.league.links) {
    const std::string path = visit.program_file("BBSDATA." + std::to_string(link.link_number));
    // A realm with no player file is skipped. A partial last record is not counted, because the
    // size is divided by 168 and rounded down.
    if (!file_exists(path)) continue;
    const long count = static_cast<long>(test::read_file(path).size() / 168);
    for (long account = 0; account < count; ++account) {
      // A failed load ends only this realm, as when its description file is missing or ends early;
      // later realms are still read.
      if (load_player_record(visit, visit.opponent, static_cast<int>(account),
                             realm_mode(link.link_number)) == -1)
        break;
      const PlayerRecord& r = visit.opponent;
      // Narrowed the way the listing keeps them: realm, wins and level to a byte, kills to
      // unsigned 16 bits.
      const ListingEntry entry{static_cast<std::uint8_t>(r.realm),
                               static_cast<std::uint8_t>(r.game_wins),
                               static_cast<std::uint16_t>(r.player_kills),
                               static_cast<std::uint8_t>(r.level), r.account};
      auto at = list.begin();
      while (at != list.end() && !does_not_rank_below(entry, *at, order)) ++at;
      list.insert(at, entry);
    }
  }
  return {list.begin(), list.end()};
}

// Encodes the realm and description records and appends account, realm and plain name. Two slots
// compare equal only when both builds leave the same warrior in the opponent slot.
std::string slot_bytes(const PlayerRecord& r) {
  std::vector<Byte> realm(kRealmRecordSize);
  std::vector<Byte> side(kDescriptionRecordSize);
  encode_record(kRealmLayout, r, realm);
  encode_record(kDescriptionLayout, r, side);
  return std::string(realm.begin(), realm.end()) + std::string(side.begin(), side.end()) + "|" +
         std::to_string(r.account) + "|" + std::to_string(r.realm) + "|" + r.plain_name.str();
}

// Eight realms with random scores, some files then damaged. For each order and each choice of last
// realm, the fast build must match the reference on the listing, the warrior left in the opponent
// slot, the current day and the printed output.
TEST_F(League, FastBuildMatchesTheRecordByRecordBuild) {
  std::mt19937 random(4242);
  const int realms[] = {2, 7, 11, 3, 250, 6, 19, 8};
  for (int n : realms) {
    std::vector<Score> scores(5 + random() % 40);
    // Few distinct values are used (wins 0 to 3, kills 0, 20000 or 40000, level 0 to 2), so ties
    // are common and their order gets tested.
    for (Score& s : scores)
      s = {static_cast<int>(random() % 4), static_cast<int>(random() % 3) * 20000,
           static_cast<int>(random() % 3)};
    write_realm(n, scores);
  }
  program.remove("BBSDATA.11");                                // no warriors there yet
  program.remove("DESCDATA.3");                                // ends realm 3 at once
  program.append("BBSDATA.6", std::string(50, 'x'));           // a partial last record
  // Keeps three whole description records plus 100 bytes, so realm 19's fourth warrior has no
  // complete side record.
  program.write("DESCDATA.19", program.read("DESCDATA.19").substr(0, 736 * 3 + 100));
  std::string other_warriors = program.read("DESCDATA.250");  // side records of others
  // Every third description record, from the first, gets 'Q' at byte 719 instead of the 'R' that
  // its realm record's real name begins with.
  for (std::size_t at = 719; at < other_warriors.size(); at += 3 * 736) other_warriors[at] = 'Q';
  program.write("DESCDATA.250", other_warriors);
  // Day 7 as a 16-bit little-endian value; both builds must read the same day.
  program.write("CURRENT.DAY", std::string("\x07\x00", 2));
  for (int n : realms) add_realm(visit, n);
  add_realm(visit, 7);  // a realm listed twice is listed twice
  const std::vector<RealmLink> links = visit.league.links;

  for (ListingOrder order : {ListingOrder::ByScore, ListingOrder::ByRealm}) {
    // The last realm listed: an ordinary one, one without a description
    // file, one whose description file ends early.
    for (int last_realm : {7, 3, 19}) {
      // The reference gets its own kit and Visit, so its output and opponent slot stay apart from
      // the fast build's.
      auto reference_kit = make_scripted_kit();
      Visit reference(*reference_kit);
      attach(reference);
      reference.league.links = links;
      // Only the last link changes, so the warrior left in the opponent slot comes from an
      // ordinary realm, a realm with no description file, or one whose file ends early.
      reference.league.links.back().link_number = static_cast<std::int16_t>(last_realm);
      visit.league.links = reference.league.links;
      // Drops output from earlier runs, so only this build's output is compared.
      kit->take_output();

      build_league_listing(visit, order);
      const auto expected = reference_listing(reference, order);

      ASSERT_EQ(visit.listing.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(visit.listing[i].realm, expected[i].realm) << i;
        EXPECT_EQ(visit.listing[i].account, expected[i].account) << i;
        EXPECT_EQ(visit.listing[i].game_wins, expected[i].game_wins) << i;
        EXPECT_EQ(visit.listing[i].player_kills, expected[i].player_kills) << i;
        EXPECT_EQ(visit.listing[i].level, expected[i].level) << i;
      }
      EXPECT_EQ(slot_bytes(visit.opponent), slot_bytes(reference.opponent));
      EXPECT_EQ(visit.current_day, reference.current_day);
      EXPECT_EQ(kit->output(), reference_kit->output());
    }
  }
}

// ---- KESVAPLYR.LST ----

TEST_F(League, ListingFileIsBuiltWhenMissingAndReadBackInFileOrder) {
  // Each warrior takes 11 bytes in the file, written in listing order. So the second warrior, with
  // the higher score, is written first.
  write_realm(5, {{1, 2, 3}, {4, 5, 6}});
  add_realm(visit, 5);
  load_or_create_listing_file(visit);
  const std::string file = program.read("KESVAPLYR.LST");
  ASSERT_EQ(file.size(), 22u);
  const std::string first("\x05\x04\x05\x00\x06\x01\x00\x0b\x00\x00\x00", 11);
  const std::string last("\x05\x01\x02\x00\x03\x00\x00\x00\x00\x00\x00", 11);
  EXPECT_EQ(file, first + last);

  // An existing file is read as it is (whole records only), not rebuilt.
  program.write("KESVAPLYR.LST", last + first + "\x09\x09");
  // The two trailing bytes do not form a whole record and are dropped. Entries keep the order of
  // the file, account 0 before 1, and are not sorted again.
  load_or_create_listing_file(visit);
  EXPECT_EQ(realms_and_accounts(visit.listing),
            (std::vector<std::pair<int, int>>{{5, 0}, {5, 1}}));
  EXPECT_EQ(visit.listing[1].player_kills, 5);
  EXPECT_EQ(visit.listing[1].level, 6);
}

// ---- the local roster ----

TEST_F(League, RosterListsNamedWarriorsOfBothFiles) {
  // Source 0 is PLAYER.DAT and 1 is NPC.DAT. Account 0 of PLAYER.DAT is listed though named "X",
  // but "x" at account 2 and NPC.DAT's "X" at account 0 are left out. Names are listed without
  // colour codes, and passing false drops the NPC.DAT entries.
  host.write("PLAYER.DAT", host_warrior("X") + host_warrior("`2Bob`0") + host_warrior("x") +
                               host_warrior("Cy"));
  program.write("NPC.DAT", host_warrior("X") + host_warrior("Grunt"));
  build_local_roster(visit, true);
  std::vector<std::tuple<std::string, int, int>> got;
  for (const RosterEntry& e : visit.roster) got.emplace_back(e.plain_name, e.source, e.account);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, int>>{
                     {"X", 0, 0}, {"Bob", 0, 1}, {"Cy", 0, 3}, {"Grunt", 1, 1}}));

  build_local_roster(visit, false);
  EXPECT_EQ(visit.roster.size(), 3u);
}

// File sizes are not multiples of the record sizes. PLAYER.DAT holds 3 whole records plus 17
// bytes, so accounts 0 to 2 load and 3 returns -1. Realm 4 has five loadable accounts. The league
// listing gives 5 entries, but the existing listing file of 4 records plus 7 bytes is read back as
// 4 entries rather than rebuilt.
TEST_F(League, GarbageFilesGiveWholeRecordsAndClampedTexts) {
  std::mt19937 random(99);
  auto garbage = [&random](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  host.write("PLAYER.DAT", garbage(236 * 3 + 17));
  program.write("PLAYERS.INV", garbage(720 + 5));
  program.write("NPC.DAT", garbage(100));
  program.write("BBSDATA.4", garbage(168 * 5 + 1));
  program.write("DESCDATA.4", garbage(736 * 2 + 3));
  program.write("KESVAPLYR.LST", garbage(11 * 4 + 7));
  add_realm(visit, 4);

  build_local_roster(visit, true);
  ASSERT_EQ(visit.roster.size(), 3u);  // record 0 always; the others unless named "X"
  for (const RosterEntry& e : visit.roster) EXPECT_LE(e.plain_name.size(), 20u);
  for (int account = 0; account <= 3; ++account) {
    const int result = load_player_record(visit, visit.opponent, account, kModeHost);
    EXPECT_EQ(result, account < 3 ? 0 : -1) << account;
    EXPECT_LE(visit.opponent.name.length(), 20u);
    EXPECT_LE(visit.opponent.real_name.length(), 50u);
  }
  for (int account = 0; account <= 5; ++account)
    EXPECT_EQ(load_player_record(visit, visit.opponent, account, realm_mode(4)),
              account < 5 ? 0 : -1);
  build_league_listing(visit, ListingOrder::ByScore);
  EXPECT_EQ(visit.listing.size(), 5u);
  load_or_create_listing_file(visit);
  EXPECT_EQ(visit.listing.size(), 4u);
}

TEST_F(League, RosterIsEmptyWithoutThePlayerFile) {
  // Without PLAYER.DAT the roster stays empty, even though NPC.DAT holds a warrior.
  program.write("NPC.DAT", host_warrior("Grunt"));
  build_local_roster(visit, true);
  EXPECT_TRUE(visit.roster.empty());
}

}  // namespace
}  // namespace kes
