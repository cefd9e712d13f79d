// The daily counters of KESSAVAR.DAT, the maintenance date and the refresh
// of the caller's realm record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "store/daily_info.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::LeagueRealm;

// The stored block has 38 bytes. The used counters come first, one signed byte each (−1 is stored
// as 0xFF). The reserved bytes follow from offset 16, so reserved[19] lands at 35. host_day sits
// at 36–37, low byte first, so 0x1234 becomes 0x34, 0x12.
TEST(DailyBlock, LayoutOfTheStoredBlock) {
  DailyInfo daily;
  daily.used[kTraderBuy] = 2;
  daily.used[kTerroristRob] = -1;
  daily.reserved[19] = 0xAB;
  daily.host_day = 0x1234;
  const auto bytes = encode_daily_block(daily);
  std::array<std::uint8_t, kDailyBlockSize> expected{};
  expected[0] = 2;
  expected[15] = 0xFF;
  expected[35] = 0xAB;
  expected[36] = 0x34;
  expected[37] = 0x12;
  EXPECT_EQ(bytes, expected);
  const DailyInfo back = decode_daily_block(bytes);
  EXPECT_EQ(back.used, daily.used);
  EXPECT_EQ(back.reserved, daily.reserved);
  EXPECT_EQ(back.host_day, 0x1234);
}

// tm_year counts from 1900 and tm_mon from 0. So 2024, month 0, day 5 gives "01/05/24", and
// tm_year 100 (the year 2000) gives "00".
TEST(MaintenanceDate, TodayAsMonthDayYear) {
  std::tm date{};
  date.tm_year = 2024 - 1900;
  date.tm_mon = 0;
  date.tm_mday = 5;
  EXPECT_EQ(maintenance_date_text(date), "01/05/24");
  date.tm_year = 100;
  date.tm_mon = 11;
  date.tm_mday = 31;
  EXPECT_EQ(maintenance_date_text(date), "12/31/00");
}

// Only the first word after any leading blanks is compared, and it must match exactly. A
// four-digit year or an empty file does not match.
TEST(MaintenanceDate, FirstWordOfTheFile) {
  EXPECT_TRUE(maintenance_date_is("01/05/24", "01/05/24"));
  EXPECT_TRUE(maintenance_date_is("  01/05/24 maintained\r\n", "01/05/24"));
  EXPECT_FALSE(maintenance_date_is("01/04/24\r\n", "01/05/24"));
  EXPECT_FALSE(maintenance_date_is("01/05/2024", "01/05/24"));
  EXPECT_FALSE(maintenance_date_is("", "01/05/24"));
}

// Today's local date in the same MM/DD/YY form that maintenance_due looks for.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return maintenance_date_text(local);
}

// A file holding today's date means no maintenance is due, while any other date means it is due.
// Either way the file is left as it was.
TEST(MaintenanceDue, ByTheDateInMainDate) {
  LeagueRealm realm(1);
  realm.dir.write("MAINDATE.DAT", today() + "\r\n");
  EXPECT_FALSE(maintenance_due(realm.visit));
  realm.dir.write("MAINDATE.DAT", "01/01/80\r\n");
  EXPECT_TRUE(maintenance_due(realm.visit));
  EXPECT_EQ(realm.read("MAINDATE.DAT"), "01/01/80\r\n");  // never written here
}

// A missing MAINDATE.DAT counts as due. It is also logged, and a message is shown on screen row 1.
TEST(MaintenanceDue, MissingFileIsReportedAndDue) {
  LeagueRealm realm(1);
  EXPECT_TRUE(maintenance_due(realm.visit));
  EXPECT_NE(realm.kit->log_text().find("ERROR Opening: MAINDATE.DAT file"), std::string::npos);
  EXPECT_NE(realm.kit->screen().row_text(1).find("ERROR OPENING"), std::string::npos);
}

// ---- daily counters over visits ----

struct DailyFixture : ::testing::Test {
  // `realm` owns the shared directory; each visit reads and writes KESSAVAR.DAT inside it.
  DailyFixture() : realm(1) {}

  // A visit of `account` on host day `day`: read, use a service, write.
  DailyInfo visit(int account, int day, DailyService used) {
    // A new node for each visit means no counter survives in memory, so only the file carries
    // counts from one visit to the next.
    LeagueRealm node(1);
    node.visit.paths.program_dir = realm.dir.path();
    node.visit.player.account = static_cast<std::int16_t>(account);
    node.visit.player.host_day = static_cast<std::int16_t>(day);
    read_daily_info(node.visit);
    // The counters are copied as read, before this visit's use is added.
    const DailyInfo found = node.visit.daily;
    ++node.visit.daily.used[used];
    write_daily_info(node.visit);
    return found;
  }

  LeagueRealm realm;
};

// On host day 10 the FriarDonate count reads 0, then 1, then 2. On day 11 the block reads back as
// all zeros, host_day included, even though day 10's counts were on file.
TEST_F(DailyFixture, CountersSurviveTheSameHostDayAndStartAfreshOnTheNext) {
  EXPECT_EQ(visit(2, 10, kFriarDonate).used[kFriarDonate], 0);
  EXPECT_EQ(visit(2, 10, kFriarDonate).used[kFriarDonate], 1);
  const DailyInfo third = visit(2, 10, kConjurerSpy);
  EXPECT_EQ(third.used[kFriarDonate], 2);
  EXPECT_EQ(third.used[kConjurerSpy], 0);
  const DailyInfo next_day = visit(2, 11, kConjurerSpy);
  EXPECT_EQ(next_day.used, (std::array<std::int8_t, kDailyServiceCount>{}));
  EXPECT_EQ(next_day.host_day, 0);
}

// Account 0's block starts at offset 0 and account 1's at 38. file[0] is account 0's TraderBuy
// count and file[36] its host day 5. Offset 38 + 15 holds account 1's TerroristRob count of 2, and
// 38 + 36 its host day 7.
TEST_F(DailyFixture, BlocksOfOtherAccountsAreLeftAlone) {
  visit(0, 5, kTraderBuy);
  visit(1, 7, kTerroristRob);
  visit(1, 7, kTerroristRob);
  const std::string file = realm.read("KESSAVAR.DAT");
  ASSERT_EQ(file.size(), 2u * kDailyBlockSize);
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[36], 5);
  EXPECT_EQ(file[38 + 15], 2);
  EXPECT_EQ(file[38 + 36], 7);
}

// Writing account 9 grows the file from one block to ten (380 bytes). Blocks 1 to 8 are filled
// with zeros, and block 9 at offset 342 holds the count 1 and the host day 3.
TEST_F(DailyFixture, NewAccountPastTheEndStartsAtZeroAndExtendsTheFile) {
  visit(0, 3, kTraderBuy);
  EXPECT_EQ(realm.read("KESSAVAR.DAT").size(), 38u);
  const DailyInfo fresh = visit(9, 3, kTraderBuy);
  EXPECT_EQ(fresh.used[kTraderBuy], 0);
  const std::string file = realm.read("KESSAVAR.DAT");
  ASSERT_EQ(file.size(), 10u * kDailyBlockSize);
  EXPECT_EQ(file[9 * 38], 1);
  EXPECT_EQ(file[9 * 38 + 36], 3);
  EXPECT_EQ(file.substr(38, 8 * 38), std::string(8 * 38, '\0'));
}

// Without the file, the stale in-memory count 3 is reset to 0. Reading does not create the file.
TEST_F(DailyFixture, MissingFileReadsAsZero) {
  realm.visit.player.host_day = 4;
  realm.visit.daily.used[kTraderBuy] = 3;
  read_daily_info(realm.visit);
  EXPECT_EQ(realm.visit.daily.used[kTraderBuy], 0);
  EXPECT_FALSE(realm.exists("KESSAVAR.DAT"));
}

// A second descriptor holds an exclusive flock on the file. The read must then end the visit by
// throwing KitExited, with errorlevel 0 and no hang-up, and report the full path in the log and a
// message to the caller.
TEST_F(DailyFixture, LockedFileEndsTheVisit) {
  realm.dir.write("KESSAVAR.DAT", std::string(38, '\0'));
  const int holder = ::open(realm.dir.file("KESSAVAR.DAT").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  try {
    read_daily_info(realm.visit);
    // Reached only if read_daily_info returned normally.
    ADD_FAILURE() << "the visit went on";
  } catch (const KitExited& exited) {
    EXPECT_EQ(exited.errorlevel, 0);
    EXPECT_FALSE(exited.hang_up);
  }
  ::close(holder);
  EXPECT_NE(realm.kit->log_text().find("ERROR: Reading/Writing " + realm.dir.file("KESSAVAR.DAT")),
            std::string::npos);
  EXPECT_NE(realm.kit->output().find("ERROR: Reading/Writing Daily Info Data File"),
            std::string::npos);
}

// ---- refresh of the realm record ----

struct RefreshFixture : ::testing::Test {
  static constexpr int kRealm = 3;
  static constexpr int kAccount = 1;

  // Two host accounts exist. The same record for account 1 is saved both in realm 3's player file
  // and in the host file, so the two start out identical.
  RefreshFixture() : realm(kRealm) {
    realm.make_host_accounts(2);
    // The warrior as the realm data file knows him, with module data.
    PlayerRecord& player = realm.visit.player;
    player.account = kAccount;
    player.name.set("Bob");
    player.real_name.set("Bob Smith");
    player.game_wins = 1;
    player.item_number[0] = 14;
    player.item_count[0] = 2;
    std::snprintf(player.description[0].data(), kLineBytes, "A tall warrior.");
    std::snprintf(player.death_line.data(), kLineBytes, "Argh.");
    save_player_record(realm.visit, player, kAccount, realm_mode(kRealm));
    save_player_record(realm.visit, player, kAccount, kModeHost);
  }

  // The host account as the host game has it now.
  void host_account_becomes(const char* real_name, int game_wins) {
    // Only the host copy changes. The realm copy keeps Bob's inventory and descriptions for
    // refresh_realm_record to compare against.
    PlayerRecord host = realm.visit.player;
    host.real_name.set(real_name);
    host.game_wins = static_cast<std::int16_t>(game_wins);
    save_player_record(realm.visit, host, kAccount, kModeHost);
  }

  // The realm file's record, to check what refresh_realm_record wrote back.
  PlayerRecord stored_realm_record() {
    PlayerRecord stored;
    load_player_record(realm.visit, stored, kAccount, realm_mode(kRealm));
    return stored;
  }

  LeagueRealm realm;
};

// With the same real name and game wins, the record keeps its inventory and description, both in
// memory and on file.
TEST_F(RefreshFixture, SameWarriorKeepsEverything) {
  refresh_realm_record(realm.visit);
  EXPECT_EQ(realm.visit.player.item_number[0], 14);
  EXPECT_STREQ(realm.visit.player.description[0].data(), "A tall warrior.");
  EXPECT_EQ(stored_realm_record().item_number[0], 14);
}

// A different real name in the host account means a different person. The host's name is taken
// over, the realm number is set, and inventory, descriptions, death line and kill line are
// cleared. The result is saved to the realm file as well.
TEST_F(RefreshFixture, NewWarriorInTheAccountLosesInventoryAndDescriptions) {
  host_account_becomes("Carol Jones", 0);
  // Cleared first, so the test shows refresh sets the realm number itself.
  realm.visit.player.realm = 0;
  refresh_realm_record(realm.visit);
  const PlayerRecord& player = realm.visit.player;
  EXPECT_EQ(player.real_name.str(), "Carol Jones");
  EXPECT_EQ(player.realm, kRealm);
  EXPECT_EQ(player.item_number[0], 0);
  EXPECT_EQ(player.item_count[0], 0);
  EXPECT_STREQ(player.description[0].data(), "");
  EXPECT_STREQ(player.death_line.data(), "");
  EXPECT_STREQ(player.kill_line.data(), "");
  const PlayerRecord stored = stored_realm_record();
  EXPECT_EQ(stored.real_name.str(), "Carol Jones");
  EXPECT_EQ(stored.item_number[0], 0);
}

// "BOB SMITH" still matches "Bob Smith", so the inventory stays.
TEST_F(RefreshFixture, RealNameComparisonIgnoresCase) {
  host_account_becomes("BOB SMITH", 1);
  refresh_realm_record(realm.visit);
  EXPECT_EQ(realm.visit.player.item_number[0], 14);
}

// Game wins rising from 1 to 2 with the same name clears the inventory, in memory and on file, but
// keeps the descriptions.
TEST_F(RefreshFixture, WinnerOfTheHostGameLosesOnlyTheInventory) {
  host_account_becomes("Bob Smith", 2);
  refresh_realm_record(realm.visit);
  const PlayerRecord& player = realm.visit.player;
  EXPECT_EQ(player.item_number[0], 0);
  EXPECT_EQ(player.item_count[0], 0);
  EXPECT_STREQ(player.description[0].data(), "A tall warrior.");
  EXPECT_EQ(stored_realm_record().item_number[0], 0);
}

// Without host/PLAYER.DAT the in-memory record is left untouched, marker value 99 included.
TEST_F(RefreshFixture, NothingWithoutTheHostPlayerFile) {
  realm.dir.remove("host/PLAYER.DAT");
  realm.visit.player.item_number[0] = 99;
  refresh_realm_record(realm.visit);
  EXPECT_EQ(realm.visit.player.item_number[0], 99);
}

}  // namespace
}  // namespace kes
