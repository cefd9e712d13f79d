// Loading and saving warriors through the real files, with fixtures written
// byte by byte at the documented offsets.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/player_store.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// ---- fixtures at the documented offsets ----

void put_text(std::string& bytes, std::size_t offset, std::size_t capacity,
              std::string_view text) {
  // Writes a length byte followed by at most `capacity` characters. The length byte keeps the full
  // size even beyond capacity. For example, "Ann" at offset 0 gives 3, then 'A', 'n', 'n' in bytes
  // 1–3.
  bytes[offset] = static_cast<char>(text.size());
  for (std::size_t i = 0; i < text.size() && i < capacity; ++i) bytes[offset + 1 + i] = text[i];
}
// Little-endian; for example, 258 becomes 0x02, 0x01, matching the CURRENT.DAY bytes below.
void put16(std::string& bytes, std::size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& bytes, std::size_t offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Reads a signed little-endian 16-bit value, so bytes 0xFF, 0xFF give -1.
int get16(const std::string& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                   (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

struct Texts {
  // Offset of the length byte; the text follows it, so each field spans capacity + 1 bytes.
  std::size_t offset;
  std::size_t capacity;
};
constexpr Texts kWarriorTexts[] = {{0, 20}, {21, 50}, {82, 20}, {131, 20}, {173, 5}, {182, 25}};
constexpr Texts kRealmTexts[] = {{0, 20}, {21, 50}, {78, 20}, {115, 20}};

// Noise in every byte, valid texts (letters that never spell "npc").
std::string noisy(std::size_t size, std::span<const Texts> texts, unsigned seed) {
  // A fixed seed repeats the same fixture on every run. Texts use only 'a' to 'm' and are 1 to
  // capacity characters long.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (const Texts& t : texts) {
    std::string text;
    const std::size_t length = 1 + random() % t.capacity;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 13);
    put_text(bytes, t.offset, t.capacity, text);
  }
  return bytes;
}

// A save leaves a zero right after each text that is shorter than its capacity. The expected image
// gets that byte inside the record at `base`, for example base 236 for account 1, while every
// other byte keeps its noise.
std::string with_text_ends(std::string bytes, std::size_t base, std::span<const Texts> texts) {
  for (const Texts& t : texts) {
    const std::size_t length = static_cast<unsigned char>(bytes[base + t.offset]);
    if (length < t.capacity) bytes[base + t.offset + 1 + length] = '\0';
  }
  return bytes;
}

// A warrior record (236 bytes) with the fields the tests look at.
std::string warrior(std::string_view name, std::string_view real_name, int host_day = 0) {
  // The real name's first character lands at byte 22, which the side files' check byte is compared
  // with.
  std::string bytes(236, '\0');
  put_text(bytes, 0, 20, name);
  put_text(bytes, 21, 50, real_name);
  put16(bytes, 171, host_day);
  return bytes;
}

// A realm record (168 bytes).
std::string realm_warrior(std::string_view name, std::string_view real_name, int level = 1,
                          int wins = 0, int kills = 0) {
  // Level, wins and kills are 16-bit fields at 113, 156 and 166.
  std::string bytes(168, '\0');
  put_text(bytes, 0, 20, name);
  put_text(bytes, 21, 50, real_name);
  put16(bytes, 113, level);
  put16(bytes, 156, wins);
  put16(bytes, 166, kills);
  return bytes;
}

// An inventory record (720 bytes) belonging to the warrior whose real name
// starts with `check`.
std::string inventory(char check, std::string_view first_line = "", int first_item = 0) {
  // The item number is at 0 and its count at 2, and the first text line starts at 80. Byte 719
  // must equal the first letter of the warrior's real name for the record to be used.
  std::string bytes(720, '\0');
  put16(bytes, 0, first_item);
  put16(bytes, 2, first_item ? 1 : 0);
  for (std::size_t i = 0; i < first_line.size(); ++i) bytes[80 + i] = first_line[i];
  bytes[719] = check;
  return bytes;
}

std::string description(char check, std::string_view first_line = "") {
  // Same check byte at 719 as an inventory record; the extra bytes extend the record to 736.
  std::string bytes(736, '\0');
  for (std::size_t i = 0; i < first_line.size(); ++i) bytes[80 + i] = first_line[i];
  bytes[719] = check;
  put16(bytes, 732, 77);  // record_day
  return bytes;
}

// What the caller saw, without the terminal's control sequences.
std::string shown_text(const ScriptedKit& kit) {
  std::string text;
  const std::string raw = kit.output();
  // Drops each ESC [ sequence up to and including its final byte, a character from '@' to '~'. The
  // loop's own ++i skips that final byte after the continue. Everything else, including \n\r, is
  // kept.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    text += raw[i];
  }
  return text;
}

class StoreFiles : public ::testing::Test {
 protected:
  // Program and host files live in separate temporary directories. Realm 3 is the own realm, which
  // the realm tests below treat differently from realm 8 or 9.
  StoreFiles() : kit(make_scripted_kit()), visit(*kit) {
    visit.paths.program_dir = program.path();
    visit.paths.host_dir = host.path();
    visit.league.own_realm = 3;
  }

  test::TempDir program;
  test::TempDir host;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

// ---- round trips ----

TEST_F(StoreFiles, HostRecordSurvivesLoadAndSaveByteForByte) {
  std::string players;
  std::string inventories;
  for (unsigned account = 0; account < 3; ++account) {
    std::string record = noisy(236, kWarriorTexts, 10 + account);
    players += record;
    std::string side = noisy(720, {}, 20 + account);
    // Byte 22 is the first character of the real name, so every inventory record matches its
    // warrior.
    side[719] = record[22];  // first character of real_name
    inventories += side;
  }
  host.write("PLAYER.DAT", players);
  program.write("PLAYERS.INV", inventories);
  // Bytes 0x2a, 0x01 read as day 0x12a (298).
  program.write("CURRENT.DAY", std::string("\x2a\x01", 2));

  ASSERT_EQ(load_player_record(visit, visit.player, 1, kModeHost), 0);
  EXPECT_EQ(visit.current_day, 0x12a);
  EXPECT_EQ(visit.player.realm, 3);
  save_player_record(visit, visit.player, 1, kModeHost);

  // Only account 1's record, at base 236, gains zeros after its texts; the other two records come
  // back exactly as written.
  EXPECT_EQ(host.read("PLAYER.DAT"), with_text_ends(players, 236, kWarriorTexts));
  EXPECT_EQ(program.read("PLAYERS.INV"), inventories);
  EXPECT_EQ(program.read("CURRENT.DAY"), std::string("\x2a\x01", 2));
}

// Gold is a 32-bit field at 109, and item 19's count is at 4*19+2 = 78 in the inventory, so items
// take four bytes each.
TEST_F(StoreFiles, ChangedFieldsAreTheOnlyOtherBytesASaveTouches) {
  const std::string record = noisy(236, kWarriorTexts, 5);
  std::string side = noisy(720, {}, 6);
  side[719] = record[22];
  host.write("PLAYER.DAT", record);
  program.write("PLAYERS.INV", side);
  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  visit.player.gold = 123456;
  visit.player.item_count[19] = 9;
  save_player_record(visit, visit.player, 0, kModeHost);

  std::string expected = with_text_ends(record, 0, kWarriorTexts);
  put32(expected, 109, 123456);
  EXPECT_EQ(host.read("PLAYER.DAT"), expected);
  put16(side, 4 * 19 + 2, 9);
  EXPECT_EQ(program.read("PLAYERS.INV"), side);
}

TEST_F(StoreFiles, RealmRecordSurvivesLoadAndSaveByteForByte) {
  std::string warriors;
  std::string descriptions;
  for (unsigned account = 0; account < 3; ++account) {
    std::string record = noisy(168, kRealmTexts, 30 + account);
    warriors += record;
    std::string side = noisy(736, {}, 40 + account);
    side[719] = record[22];
    descriptions += side;
  }
  program.write("BBSDATA.7", warriors);
  program.write("DESCDATA.7", descriptions);

  // Realm mode 7 selects BBSDATA.7 and DESCDATA.7, and account 2's records begin at 336 and 1472.
  ASSERT_EQ(load_player_record(visit, visit.opponent, 2, realm_mode(7)), 0);
  EXPECT_EQ(visit.opponent.realm, 7);
  EXPECT_EQ(visit.opponent.account, 2);
  save_player_record(visit, visit.opponent, 2, realm_mode(7));

  EXPECT_EQ(program.read("BBSDATA.7"), with_text_ends(warriors, 2 * 168, kRealmTexts));
  EXPECT_EQ(program.read("DESCDATA.7"), descriptions);
}

TEST_F(StoreFiles, SaveToARealmFileCreatesItAndItsDescriptions) {
  host.write("PLAYER.DAT", warrior("Ann", "Ann Smith", 40));
  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  visit.player.level = 12;
  // Saving to slot 2 of a missing realm file creates it three records long, 3*168 bytes, with a
  // 3*736-byte description file beside it.
  save_player_record(visit, visit.player, 2, realm_mode(3));

  const std::string realm = program.read("BBSDATA.3");
  ASSERT_EQ(realm.size(), 3u * 168);
  EXPECT_EQ(realm.substr(2 * 168 + 1, 3), "Ann");
  EXPECT_EQ(get16(realm, 2 * 168 + 113), 12);
  const std::string side = program.read("DESCDATA.3");
  ASSERT_EQ(side.size(), 3u * 736);
  EXPECT_EQ(side[2 * 736 + 719], 'A');
  EXPECT_EQ(get16(side, 2 * 736 + 734), 40);  // day_seen of a new warrior is host_day
  EXPECT_EQ(visit.player.realm, 3);
}

// ---- the rules of a load ----

TEST_F(StoreFiles, ColourCodedNameGivesThePlainName) {
  // The name keeps its backquote codes, and plain_name has them removed.
  host.write("PLAYER.DAT", warrior("`2Bob`0", "Bob Jones"));
  ASSERT_EQ(load_player_record(visit, visit.opponent, 0, kModeHost), 0);
  EXPECT_EQ(visit.opponent.name.str(), "`2Bob`0");
  EXPECT_EQ(visit.opponent.plain_name.str(), "Bob");
}

TEST_F(StoreFiles, MissingInventoryFileGivesALonelyWarrior) {
  // Without PLAYERS.INV, the warrior's items, including an item_number set before the load, are
  // reset. Default lines are set, day_seen comes from host_day 17, and nothing is shown.
  host.write("PLAYER.DAT", warrior("Ann", "Ann Smith", 17));
  visit.player.item_number[0] = 5;
  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  EXPECT_EQ(line_text(visit.player.description[0]), "A lonely Warrior");
  EXPECT_EQ(visit.player.item_number[0], 0);
  EXPECT_EQ(line_text(visit.player.death_line), "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!");
  EXPECT_EQ(line_text(visit.player.kill_line), "YES!, I knew I would conquer you.");
  EXPECT_EQ(visit.player.day_seen, 17);
  EXPECT_EQ(shown_text(*kit), "");
}

TEST_F(StoreFiles, ReusedAccountStartsAfreshAndLosesTheOldMessages) {
  // Slot 1 of the inventory carries check byte 'O', but Nina's name starts with 'N'. The slot is
  // treated as belonging to an earlier warrior, so it is replaced with defaults and 1.MSG is
  // deleted. This default description differs from the missing-file case in case and punctuation.
  host.write("PLAYER.DAT", warrior("Old", "Olaf") + warrior("New", "Nina", 9));
  program.write("PLAYERS.INV", inventory('O', "old one") + inventory('O', "old two", 44));
  program.write("1.MSG", "old mail");
  program.write("0.MSG", "kept mail");

  ASSERT_EQ(load_player_record(visit, visit.player, 1, kModeHost), 0);
  EXPECT_EQ(line_text(visit.player.description[0]), "A lonely warrior.");
  EXPECT_EQ(visit.player.item_number[0], 0);
  EXPECT_EQ(visit.player.day_seen, 9);
  EXPECT_FALSE(program.exists("1.MSG"));
  EXPECT_TRUE(program.exists("0.MSG"));

  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  EXPECT_EQ(line_text(visit.player.description[0]), "old one");
}

TEST_F(StoreFiles, WarriorNewToTheModuleKeepsMessagesWaitingForHim) {
  host.write("PLAYER.DAT", warrior("Old", "Olaf") + warrior("New", "Nina"));
  // An inventory too short to reach account 1 also gives defaults, but unlike a mismatched check
  // byte it keeps 1.MSG.
  program.write("PLAYERS.INV", inventory('O', "old one"));  // nothing for account 1 yet
  program.write("1.MSG", "league mail");
  ASSERT_EQ(load_player_record(visit, visit.player, 1, kModeHost), 0);
  EXPECT_EQ(line_text(visit.player.description[0]), "A lonely warrior.");
  EXPECT_TRUE(program.exists("1.MSG"));
}

TEST_F(StoreFiles, InvalidAccountIsRefused) {
  host.write("PLAYER.DAT", warrior("Ann", "Ann") + warrior("Bea", "Bea"));
  // With two records, accounts 2, 5 and -1 all return -1 and print the same notice, and the record
  // passed in keeps its old name.
  for (int account : {2, 5, -1}) {
    kit->take_output();
    visit.opponent.name.set("before");
    EXPECT_EQ(load_player_record(visit, visit.opponent, account, kModeHost), -1) << account;
    EXPECT_EQ(shown_text(*kit), std::to_string(account) +
                                    " is an Invalid Account Number! List players for account "
                                    "numbers.\n\r");
    EXPECT_EQ(visit.opponent.name.str(), "before");
  }
}

TEST_F(StoreFiles, TruncatedFilesGiveWholeRecordsOnly) {
  // The second record is only 100 of 236 bytes, so account 1 is refused while account 0 loads.
  host.write("PLAYER.DAT", warrior("Ann", "Ann") + warrior("Bea", "Bea").substr(0, 100));
  EXPECT_EQ(load_player_record(visit, visit.opponent, 0, kModeHost), 0);
  EXPECT_EQ(visit.opponent.plain_name.str(), "Ann");
  EXPECT_EQ(load_player_record(visit, visit.opponent, 1, kModeHost), -1);

  program.write("BBSDATA.8", realm_warrior("Cid", "Cid"));
  // A 500-byte description file cannot hold one 736-byte record, so account 0 gets the default
  // description.
  program.write("DESCDATA.8", description('C', "tall").substr(0, 500));
  EXPECT_EQ(load_player_record(visit, visit.opponent, 0, realm_mode(8)), 0);
  EXPECT_EQ(line_text(visit.opponent.description[0]), "A lonely warrior.");
}

TEST_F(StoreFiles, OwnRealmFileMayNotHoldTheWarriorYet) {
  visit.player.name.set("Kept");
  // In the own realm, both a missing file and an account past its end return 0 silently. The
  // record keeps its data apart from the account and realm, which are set.
  EXPECT_EQ(load_player_record(visit, visit.player, 4, realm_mode(3)), 0);  // no BBSDATA.3
  program.write("BBSDATA.3", realm_warrior("Ann", "Ann"));
  program.write("DESCDATA.3", description('A'));
  EXPECT_EQ(load_player_record(visit, visit.player, 4, realm_mode(3)), 0);  // beyond its end
  EXPECT_EQ(visit.player.name.str(), "Kept");
  EXPECT_EQ(visit.player.account, 4);
  EXPECT_EQ(visit.player.realm, 3);
  EXPECT_EQ(shown_text(*kit), "");
  EXPECT_EQ(kit->log_text(), "");
}

TEST_F(StoreFiles, MissingFilesOfOtherRealmsAreReported) {
  // For realm 9, which is not the own realm, a missing BBSDATA.9 is shown and logged yet still
  // returns 0. A missing DESCDATA.9 after a good BBSDATA.9 returns -1.
  EXPECT_EQ(load_player_record(visit, visit.opponent, 0, realm_mode(9)), 0);
  const std::string path = program.file("BBSDATA.9");
  EXPECT_EQ(shown_text(*kit), "ERROR OPENING " + path + "\n\r");
  EXPECT_NE(kit->log_text().find("ERROR Opening: " + path), std::string::npos);

  kit->take_output();
  program.write("BBSDATA.9", realm_warrior("Ann", "Ann"));
  EXPECT_EQ(load_player_record(visit, visit.opponent, 0, realm_mode(9)), -1);  // no DESCDATA.9
  EXPECT_EQ(shown_text(*kit), "ERROR OPENING " + program.file("DESCDATA.9") + "\n\r");
}

TEST_F(StoreFiles, DescriptionOfAnotherWarriorIsNotUsed) {
  program.write("BBSDATA.8", realm_warrior("Cid", "Cid"));
  // Check byte 'X' does not match Cid's 'C', so the default description is used.
  program.write("DESCDATA.8", description('X', "not Cid's"));
  ASSERT_EQ(load_player_record(visit, visit.opponent, 0, realm_mode(8)), 0);
  EXPECT_EQ(line_text(visit.opponent.description[0]), "A lonely warrior.");
  EXPECT_EQ(visit.opponent.realm, 8);
}

TEST_F(StoreFiles, GameDayIsZeroWithoutItsFileAndWrittenBackOnSave) {
  // A missing CURRENT.DAY resets the day to 0, overwriting 55; saving 258 writes 0x02, 0x01.
  visit.current_day = 55;
  host.write("PLAYER.DAT", warrior("Ann", "Ann"));
  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  EXPECT_EQ(visit.current_day, 0);
  visit.current_day = 258;
  save_player_record(visit, visit.player, 0, kModeHost);
  EXPECT_EQ(program.read("CURRENT.DAY"), std::string("\x02\x01", 2));
}

TEST_F(StoreFiles, SaveNeverTurnsTheGameDayBack) {
  host.write("PLAYER.DAT", warrior("Ann", "Ann"));
  program.write("CURRENT.DAY", std::string("\x05\x00", 2));
  ASSERT_EQ(load_player_record(visit, visit.player, 0, kModeHost), 0);
  EXPECT_EQ(visit.current_day, 5);
  // The save keeps the file's later day 6 rather than writing 5 back, and adopts 6 into visit.
  program.write("CURRENT.DAY", std::string("\x06\x00", 2));  // the maintenance run moved on
  save_player_record(visit, visit.player, 0, kModeHost);
  EXPECT_EQ(program.read("CURRENT.DAY"), std::string("\x06\x00", 2));
  EXPECT_EQ(visit.current_day, 6);
}

// ---- the non-player guard ----

TEST_F(StoreFiles, NonPlayersAreNeverWrittenToThePlayerFile) {
  // Joe's real name holds "Npc", and the log shows his flag as 0, yet the save is stopped. Both
  // files stay untouched and a report naming the caller and opponent is logged.
  const std::string original = warrior("Joe", "Joe Npcman") + warrior("Sam", "Sam");
  host.write("PLAYER.DAT", original);
  visit.player.real_name.set("Pat Caller");
  visit.player.name.set("`2Pat");
  visit.opponent.real_name.set("Opp Real");
  visit.opponent.name.set("Opp");
  // The program name appears in the logged report.
  kit->setup().program_name = "KESSAVAR.EXE";

  PlayerRecord joe;
  ASSERT_EQ(load_player_record(visit, joe, 0, kModeHost), 0);
  joe.gold = 999;
  save_player_record(visit, joe, 0, kModeHost);
  EXPECT_EQ(host.read("PLAYER.DAT"), original);
  EXPECT_FALSE(program.exists("PLAYERS.INV"));
  EXPECT_EQ(kit->log_text(),
            "ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped\n"
            "Please include a copy of this log file with the information below\n"
            "Program: KESSAVAR.EXE\n"
            "Account->NPC: 0 Account->Real Name: Joe Npcman\n"
            "Account->Name: Joe\n"
            "Player->Real Name: Pat Caller  Player->Name: `2Pat\n"
            "Opponent->Real Name: Opp Real  Opponent->Name: Opp\n");

  PlayerRecord sam;
  ASSERT_EQ(load_player_record(visit, sam, 1, kModeHost), 0);
  // Setting the flag on an ordinary warrior stops the save as well.
  sam.is_npc = 1;
  save_player_record(visit, sam, 1, kModeHost);
  EXPECT_EQ(host.read("PLAYER.DAT"), original);
  // The same warrior may still go to his own non-player file.
  save_player_record(visit, joe, 0, kModeNpc);
  // The NPC mode writes NPC.DAT, where the name's text begins after its length byte.
  EXPECT_EQ(program.read("NPC.DAT").substr(1, 3), "Joe");
}

}  // namespace
}  // namespace kes
