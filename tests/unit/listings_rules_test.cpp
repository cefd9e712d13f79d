// The magistrate from the vote table, the alliance flags, the realm totals
// and their ranking; and the screens that no menu of the visit reaches yet
// (the living-only listing, the participating realms, the is-ally check),
// driven through the scripted kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "league/league_table.h"
#include "mail/listings.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"
#include "town/alliances.h"

namespace kes {
namespace {

// Every slot starts as kNoVote, so voters missing from the pairs count as not voting; each pair
// writes its chosen account into the voter's slot, and a later pair for the same voter overwrites
// an earlier one.
VoteTable votes_with(std::vector<std::pair<int, int>> votes) {
  VoteTable table;
  table.fill(kNoVote);
  for (const auto& [voter, chosen] : votes) table[static_cast<std::size_t>(voter)] = static_cast<std::uint8_t>(chosen);
  return table;
}

// Each case carries its rule in `what`, which is streamed into the failure message so a failing
// row names itself.
TEST(Magistrate, FromTheVotes) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> votes;
    int magistrate;
  };
  // In the tie cases each candidate has one vote, so the lower account wins: 4 over 9, and 0 over
  // 12. Account 0 is also the answer when nobody voted, so a result of 0 alone does not show
  // whether anyone voted. In "most votes", 9 gets two votes against one for 4.
  const Case cases[] = {
      {"no votes at all", {}, 0},
      {"one vote", {{3, 7}}, 7},
      {"a tie goes to the lower account", {{0, 9}, {1, 4}}, 4},
      {"a tie with account 0", {{5, 0}, {6, 12}}, 0},
      {"most votes", {{0, 9}, {1, 4}, {2, 9}}, 9},
      {"a vote for oneself counts", {{149, 149}}, 149},
      {"bytes from 150 to 254 are no account", {{0, 150}, {1, 200}, {2, 254}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(magistrate_of(votes_with(c.votes)), c.magistrate) << c.what;
}

// A slot holding 1 flips to 0, and any other value flips to 1, as the 7 in slot 3 shows. Slot 256
// is the last one that flips; 257 changes nothing. Vote slots run from 0 to 149 only.
TEST(Magistrate, AlliancesFlipBetweenWarAndAlly) {
  AllyTable allies{};
  allies[3] = 7;  // not 1: war, as written by somebody else
  flip_alliance(allies, 1);
  flip_alliance(allies, 3);
  flip_alliance(allies, 256);
  EXPECT_EQ(allies[1], 1);
  EXPECT_EQ(allies[3], 1);
  EXPECT_EQ(allies[256], 1);
  flip_alliance(allies, 1);
  flip_alliance(allies, 257);  // beyond the table: nothing
  EXPECT_EQ(allies[1], 0);
  EXPECT_TRUE(has_vote_slot(0));
  EXPECT_TRUE(has_vote_slot(149));
  EXPECT_FALSE(has_vote_slot(150));
}

// Gives `count` identical entries for one realm, so a realm's totals are count times the
// per-warrior wins and kills.
std::vector<ListingEntry> warriors_of(int realm, int count, int wins, int kills) {
  std::vector<ListingEntry> entries(static_cast<std::size_t>(count));
  for (ListingEntry& e : entries) {
    e.realm = static_cast<std::uint8_t>(realm);
    e.game_wins = static_cast<std::uint8_t>(wins);
    e.player_kills = static_cast<std::uint16_t>(kills);
  }
  return entries;
}

// The links keep the order of `numbers`, which the tie test relies on. Each has an empty address
// and the name "Realm n".
std::vector<RealmLink> links_of(std::vector<int> numbers) {
  std::vector<RealmLink> links;
  for (int n : numbers) links.push_back(RealmLink{"", static_cast<std::int16_t>(n), "Realm " + std::to_string(n)});
  return links;
}

// Totals traced: realm 1 has 2×3 = 6 wins and 2×10 = 20 kills; realm 2 has 3×1 = 3 wins and 3×30 =
// 90 kills; realm 3 has 6 and 20. Realm 2 ranks below both despite its 90 kills, so the expected
// order puts wins before kills.
TEST(RealmScores, TotalsAveragesAndRanks) {
  std::vector<ListingEntry> listing = warriors_of(1, 2, 3, 10);    // 6 wins, 20 kills
  for (const ListingEntry& e : warriors_of(2, 3, 1, 30)) listing.push_back(e);  // 3, 90
  for (const ListingEntry& e : warriors_of(3, 1, 6, 20)) listing.push_back(e);  // 6, 20
  const auto links = links_of({1, 2, 3, 4});

  const std::vector<RealmScore> totals = realm_scores(links, listing, false);
  ASSERT_EQ(totals.size(), 4u);
  // Realms 1 and 3 tie on wins and kills; more players ranks higher.
  EXPECT_EQ(totals[0].realm, 1);
  EXPECT_EQ(totals[0].wins, 6);
  EXPECT_EQ(totals[0].kills, 20);
  EXPECT_EQ(totals[0].players, 2);
  EXPECT_EQ(totals[1].realm, 3);
  EXPECT_EQ(totals[2].realm, 2);
  EXPECT_EQ(totals[2].kills, 90);
  EXPECT_EQ(totals[3].realm, 4);  // no warriors
  EXPECT_EQ(totals[3].players, 0);

  // Averages divide by players: realm 3 has 6/1 = 6 wins, realm 1 has 6/2 = 3 wins and 20/2 = 10
  // kills, and realm 2 has 3/3 = 1 win and 90/3 = 30 kills. Realm 4 has no players and comes out
  // at 0.
  const std::vector<RealmScore> averages = realm_scores(links, listing, true);
  EXPECT_EQ(averages[0].realm, 3);  // 6 wins each
  EXPECT_EQ(averages[1].realm, 1);  // 3 wins, 10 kills
  EXPECT_EQ(averages[1].wins, 3);
  EXPECT_EQ(averages[2].realm, 2);  // 1 win, 30 kills
  EXPECT_EQ(averages[2].kills, 30);
  EXPECT_EQ(averages[3].wins, 0);
}

// With an empty listing every score is zero, so the expected 5, 2, 9 order is just the input order
// kept for ties.
TEST(RealmScores, TiesKeepTheOrderOfTheLeagueTable) {
  const std::vector<ListingEntry> listing;
  const std::vector<RealmScore> scores = realm_scores(links_of({5, 2, 9}), listing, false);
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_EQ(scores[0].realm, 5);
  EXPECT_EQ(scores[1].realm, 2);
  EXPECT_EQ(scores[2].realm, 9);
}

// The player count wraps at 256, so 256 players read as 0 and the averages fall to 0. Total wins
// of 256 must fit a wider type. Kills wrap at 16 bits: 256×300 = 76800, which becomes 76800 −
// 65536 = 11264.
TEST(RealmScores, SumsWrapAsTheirWidths) {
  // 256 warriors count as 0 players, and their averages are 0.
  const std::vector<ListingEntry> listing = warriors_of(1, 256, 1, 300);
  const std::vector<RealmScore> averages = realm_scores(links_of({1}), listing, true);
  EXPECT_EQ(averages[0].players, 0);
  EXPECT_EQ(averages[0].wins, 0);
  EXPECT_EQ(averages[0].kills, 0);
  const std::vector<RealmScore> totals = realm_scores(links_of({1}), listing, false);
  EXPECT_EQ(totals[0].wins, 256);
  EXPECT_EQ(totals[0].kills, static_cast<std::uint16_t>(256 * 300));
}

// ---------------------------------------------------------------- screens

std::string encoded(std::span<const RecordField> layout, std::size_t size, const PlayerRecord& record) {
  // The buffer starts zero-filled, so bytes that the layout does not cover stay zero in the
  // written file.
  std::string bytes(size, '\0');
  encode_record(layout, record, std::span<Byte>(reinterpret_cast<Byte*>(bytes.data()), size));
  return bytes;
}

// The kit is declared before the visit, so it is built first and the visit can take a reference to
// it. Both directories point at the temp dir, and realm 2 ("Home") is the caller's own.
struct LeagueDoor {
  LeagueDoor() : kit(make_scripted_kit(Graphics::Ansi)), visit(*kit) {
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.league.own_realm = 2;
    visit.settings.poll_time = 0;
    for (int n : {1, 2}) {
      visit.league.links.push_back(RealmLink{"", static_cast<std::int16_t>(n), n == 1 ? "North Keep" : "Home"});
    }
  }

  // These are the fields the listing screens read; every other record field keeps its default.
  struct Warrior {
    std::string name;
    int wins;
    bool dead;
    int hit_points;
  };
  // Record i of BBSDATA and record i of DESCDATA come from the same warrior, so both files must be
  // written from one loop in the same order.
  void write_realm(int realm, const std::vector<Warrior>& warriors) const {
    std::string records;
    std::string descriptions;
    for (const Warrior& w : warriors) {
      PlayerRecord r;
      r.name.set(w.name);
      r.game_wins = static_cast<std::int16_t>(w.wins);
      r.dead = w.dead ? kDeadMarker : 0;
      r.hit_points = static_cast<std::int16_t>(w.hit_points);
      records += encoded(kRealmLayout, kRealmRecordSize, r);
      descriptions += encoded(kDescriptionLayout, kDescriptionRecordSize, r);
    }
    dir.write("BBSDATA." + std::to_string(realm), records);
    dir.write("DESCDATA." + std::to_string(realm), descriptions);
  }

  std::string screen() const { return kit->screen().text_utf8(); }

  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

// The listing built from both realms holds 4 + 1 = 5 entries. The living-only view drops the
// caller's own realm 2, the dead, and warriors at 0 hit points, and it numbers the rest from 1.
// The full view ranks by wins: Home Hero (9), Alive One (5), then Dead One (4) at place 3.
TEST(LivingOnlyListing, ShowsLivingWarriorsOfOtherRealmsOnly) {
  LeagueDoor door;
  door.write_realm(1, {{"Alive One", 5, false, 10}, {"Dead One", 4, true, 0},
                       {"No Hit Points", 3, false, 0}, {"Alive Two", 2, false, 1}});
  door.write_realm(2, {{"Home Hero", 9, false, 50}});
  build_league_listing(door.visit, ListingOrder::ByScore);
  ASSERT_EQ(door.visit.listing.size(), 5u);

  list_league_players(door.visit, kEveryRealm, true);
  const std::string living = door.screen();
  EXPECT_NE(living.find("  1   Alive One"), std::string::npos) << living;
  EXPECT_NE(living.find("  2   Alive Two"), std::string::npos) << living;
  EXPECT_EQ(living.find("Dead One"), std::string::npos);
  EXPECT_EQ(living.find("No Hit Points"), std::string::npos);
  EXPECT_EQ(living.find("Home Hero"), std::string::npos);

  list_league_players(door.visit, kEveryRealm, false);
  const std::string all = door.screen();
  EXPECT_NE(all.find("  1   Home Hero"), std::string::npos) << all;
  EXPECT_NE(all.find("  3   Dead One"), std::string::npos) << all;
}

// Own realm 9 matches no link, so realm 2 is listed under its league-table name. The typed space
// answers the screen's key wait. North Keep's wins are 4 + 2 = 6. Kills are 0 because the records
// leave them at their default.
TEST(ParticipatingRealms, TotalsOnTheScreenAndAListingByScoreAfterwards) {
  LeagueDoor door;
  door.write_realm(1, {{"North A", 4, false, 10}, {"North B", 2, false, 10}});
  door.write_realm(2, {{"Home A", 1, false, 10}});
  door.visit.league.own_realm = 9;  // realm 2 then goes by its name in the league table
  door.kit->type(" ");
  list_participating_realms(door.visit, false);
  const std::string shown = door.screen();
  EXPECT_NE(shown.find("  Rank  BBS Name                  Players   Total Wins   Total Kills"),
            std::string::npos) << shown;
  EXPECT_NE(shown.find("    1   North Keep                    2          6          0"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("    2   Home                          1          1          0"), std::string::npos)
      << shown;
  ASSERT_EQ(door.visit.listing.size(), 3u);
  EXPECT_EQ(door.visit.listing[0].game_wins, 4);  // by score again

  // With own realm 0 only the not-set-up message appears, and the earlier listing is left as it
  // was.
  door.visit.league.own_realm = 0;
  list_participating_realms(door.visit, true);
  const std::string local = door.screen();
  EXPECT_NE(local.find("This Tournament Game has NOT been setup for Inter-BBS"), std::string::npos);
  EXPECT_EQ(local.find("North Keep"), std::string::npos);
  EXPECT_EQ(door.visit.listing[0].game_wins, 4);
}

// The table file name ends in the own realm (2). A missing table is written as 257 zero bytes, all
// war, and the directory count confirms no other file appears.
TEST(IsAlly, AMissingTableIsCreatedAllWarAndNothingElseChanges) {
  LeagueDoor door;
  EXPECT_FALSE(is_ally(door.visit, 1));
  EXPECT_EQ(door.dir.read("ALLYINFO.2"), std::string(257, '\0'));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(door.dir.path())) ++files;
  EXPECT_EQ(files, 1u);

  // Only the byte value 1 means ally: the 2 in slot 3 does not. Indices outside 0 to 256 answer
  // false without reading past the table.
  std::string allies(257, '\0');
  allies[1] = 1;
  allies[256] = 1;
  allies[3] = 2;
  door.dir.write("ALLYINFO.2", allies);
  EXPECT_TRUE(is_ally(door.visit, 1));
  EXPECT_TRUE(is_ally(door.visit, 256));
  EXPECT_FALSE(is_ally(door.visit, 3));
  EXPECT_FALSE(is_ally(door.visit, 257));
  EXPECT_FALSE(is_ally(door.visit, -1));
}

}  // namespace
}  // namespace kes
