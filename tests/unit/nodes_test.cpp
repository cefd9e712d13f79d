// The node files and their rules: the presence and action record layouts,
// the lookup's number rule, the queue a node takes over, the low hit-point
// warning and the lines of a telegram.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nodes/node_actions.h"
#include "nodes/node_records.h"
#include "nodes/presence.h"
#include "nodes/telegram.h"
#include "shell/background.h"
#include "store/open_retry.h"
#include "tests/support/demo_realm.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::LeagueRealm;

// ---------------------------------------------------------------- layouts

TEST(NodeRecords, ActionFieldsSitAtTheirOffsets) {
  // Every change gets a different negative value, -1 to -13. A field read at the wrong offset, at
  // the wrong width or without its sign then shows up as a mismatch.
  ActionRecord record;
  record.lines = {"first", "second", "third"};
  for (std::size_t i = 0; i < kActionChanges; ++i) record.changes[i] = -static_cast<std::int32_t>(i + 1);
  const auto bytes = encode_action(record);
  // Three text fields of 120 bytes take 360 bytes. The changes add 3×2, 3×4 and 7×2 bytes, which
  // is 32 more, for 392 in all.
  ASSERT_EQ(bytes.size(), 392u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 0), "first");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 120), "second");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 240), "third");
  struct Change {
    std::size_t index, offset, width;
  };
  // hit_points .. gems, as the record lays them out.
  const Change changes[] = {{0, 360, 2}, {1, 362, 2}, {2, 364, 2},  {3, 366, 4},  {4, 370, 4},
                            {5, 374, 4}, {6, 378, 2}, {7, 380, 2},  {8, 382, 2},  {9, 384, 2},
                            {10, 386, 2}, {11, 388, 2}, {12, 390, 2}};
  for (const Change& c : changes) {
    // Changes 3 to 5 are four bytes wide and all others two. The values are read little-endian and
    // signed.
    const std::int32_t value = c.width == 2 ? read_i16le(bytes.data() + c.offset) : read_i32le(bytes.data() + c.offset);
    EXPECT_EQ(value, record.changes[c.index]) << "change " << c.index;
  }
  EXPECT_EQ(decode_action(bytes), record);
}

TEST(NodeRecords, QueueKeepsWholeRecordsAndDropsATornTail) {
  ActionRecord a;
  a.lines[0] = "a";
  a.changes[4] = 100;
  ActionRecord b;
  b.lines = {"b1", "b2", "b3"};
  std::vector<Byte> queue;
  for (const ActionRecord& r : {a, b}) {
    const auto bytes = encode_action(r);
    queue.insert(queue.end(), bytes.begin(), bytes.end());
  }
  // The 100 extra bytes are fewer than one 392-byte record, so the decoder drops them as a torn
  // tail.
  queue.resize(queue.size() + 100, 'x');
  EXPECT_EQ(decode_action_queue(queue), (std::vector<ActionRecord>{a, b}));

  // Texts without their terminating zero end with the field.
  std::vector<Byte> unterminated(kActionRecordSize, 'z');
  // The third text field holds no zero byte, so its line is all 120 bytes of that field.
  EXPECT_EQ(decode_action_queue(unterminated).at(0).lines[2], std::string(120, 'z'));
}

TEST(NodeRecords, PresenceRecordFieldsAndAShortFile) {
  // The presence record is 63 bytes: the name at 0, the location at 21 and a 16-bit little-endian
  // account at 61.
  const PresenceRecord record{"Kaelen Ashford", "Kessavar: IBBS Gaming for VESK v3.00", 7};
  const auto bytes = encode_presence(record);
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Kaelen Ashford");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 21), record.location);
  EXPECT_EQ(read_i16le(bytes.data() + 61), 7);
  EXPECT_EQ(decode_presence(bytes), record);
  // A file shorter than the record gives what its bytes hold. Ten bytes give a cut name, and no
  // bytes give a default record.
  EXPECT_EQ(decode_presence(std::span(bytes).first(10)).name, "Kaelen Ash");
  EXPECT_EQ(decode_presence({}), PresenceRecord{});
}

// Changes are added without clamping. 32000+1000=33000 wraps in 16 bits to 33000−65536=−32536.
// 2147483000+1000 wraps in 32 bits to −2147483296. 3−5 gives −2 gems.
TEST(NodeRecords, ChangesAddWithoutLimitsAndWrapAt16Bits) {
  PlayerRecord p;
  p.hit_points = 32000;
  p.gold = 2147483000;
  p.gems = 3;
  StatChanges changes{};
  changes[0] = 1000;   // hit points past 32767
  changes[4] = 1000;   // gold past 2^31
  changes[12] = -5;    // gems below 0
  apply_changes(p, changes);
  EXPECT_EQ(p.hit_points, -32536);
  EXPECT_EQ(p.gold, -2147483296);
  EXPECT_EQ(p.gems, -2);
}

// The threshold is max hit points over level plus two. Hit points below it are low, and equal to
// it are not. With 0 of 0 at level 1, 0 is not below 0.
TEST(NodeRecords, WarningThresholdIsMaxOverLevelPlusTwo) {
  struct Case {
    std::int16_t hit_points, max_hit_points, level;
    bool low;
  };
  const Case cases[] = {
      {10, 100, 5, true},    // 100 / 7 = 14
      {13, 100, 5, true},
      {14, 100, 5, false},
      {49, 100, 0, true},    // 100 / 2 = 50
      {50, 100, 0, false},
      {0, 0, 1, false},
      {5, 100, -2, true},    // a broken level never divides by zero
      {100, 100, -9, false},
  };
  // A level of −2 would make the divisor zero. Even so, 5 of 100 comes back low and 100 of 100
  // does not.
  for (const Case& c : cases) {
    EXPECT_EQ(hit_points_low(c.hit_points, c.max_hit_points, c.level), c.low)
        << c.hit_points << " of " << c.max_hit_points << " at level " << c.level;
  }
}

// ---------------------------------------------------------------- texts

TEST(NodeTexts, Announcements) {
  // Each known keyword gives its own coloured line with the name put in. An unknown keyword gives
  // an empty line.
  const std::pair<const char*, const char*> cases[] = {
      {"LOGONNOW!", "`Bright Green`Bob `Dark Green`has arrived at `Bright green`Kessavar: IBBS Gaming for VESK v3.00!\n\r"},
      {"LOGOFFNOW!", "`Bright Green`Bob `Dark Green`has departed `Bright green`Kessavar: IBBS Gaming for VESK v3.00!\n\r"},
      {"DEAD!USER", "`Bright Green`Bob `Dark Green`has been `bright red`killed!!\n\r"},
      {"FAIRYALIVE", "`Bright Green`Bob `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r"},
      {"REVIVEUSER", "`Bright green`Bob `Dark Green`has been resurrected by Zoredar!\n\r"},
      {"SOMETHING", ""},
  };
  for (const auto& [keyword, line] : cases) EXPECT_EQ(announcement_line("Bob", keyword), line) << keyword;
  // A name with a percent sign is never read as a format.
  EXPECT_EQ(announcement_line("%s%n", "DEAD!USER"), "`Bright Green`%s%n `Dark Green`has been `bright red`killed!!\n\r");
}

// Later lines are indented by six blanks, as wide as "Bob : ". They close with the Dark Green
// code, empty lines stay empty, and with the flag false the typed lines come back unchanged.
TEST(NodeTexts, TelegramLinesLineUpUnderTheSendersName) {
  const std::array<std::string, 3> typed{"hello", "there", "friend"};
  EXPECT_EQ(telegram_lines("Bob", typed, true),
            (std::array<std::string, 3>{"`Bright Green`Bob`Dark Green` : hello\n\r",
                                        "      there`Dark Green`\n\r", "      friend`Dark Green`\n\r"}));
  EXPECT_EQ(telegram_lines("Bob", {"one", "", ""}, true),
            (std::array<std::string, 3>{"`Bright Green`Bob`Dark Green` : one\n\r", "", ""}));
  EXPECT_EQ(telegram_lines("Bob", typed, false), typed);
}

// ---------------------------------------------------------------- on a realm

// A realm of four nodes: this visit on node 1 (account 0, Kaelen Ashford),
// Sable Wren on node 2 and Varn Holloway on node 3; PLAYER.DAT holds them.
struct Nodes {
  // The graphics are set before the kit starts. Only nodes 2 and 3 get presence files here, so the
  // visit's own node 1 looks off line until a test calls `on_line` for it.
  explicit Nodes(Graphics graphics = Graphics::Ansi) : realm(2) {
    realm.kit->set_graphics(graphics);
    realm.kit->start();
    realm.visit.paths.node = "1";
    realm.visit.settings.total_nodes = 4;
    realm.make_host_accounts(3);
    const char* names[] = {"Kaelen Ashford", "Sable Wren", "Varn Holloway"};
    for (int account = 0; account < 3; ++account) {
      PlayerRecord warrior;
      warrior.name.set(names[account]);
      warrior.real_name.set(std::string(names[account]) + " Smith");
      warrior.account = static_cast<std::int16_t>(account);
      warrior.level = 5;
      warrior.hit_points = 100;
      warrior.max_hit_points = 100;
      warrior.gold = 10000;
      save_player_record(realm.visit, warrior, account, kModeHost);
    }
    // The visit's player is account 0, loaded back from the host file just written.
    load_player_record(realm.visit, realm.visit.player, 0, kModeHost);
    on_line(2, "Sable Wren", 1);
    on_line(3, "Varn Holloway", 2);
  }

  // This writes node `node`'s presence file as a 63-byte record naming the player and account.
  void on_line(int node, const std::string& name, int account) const {
    const auto bytes = encode_presence({name, "Kessavar: IBBS Gaming for VESK v3.00", static_cast<std::int16_t>(account)});
    realm.dir.write("ZOQ_IGMS." + std::to_string(node), std::string(bytes.begin(), bytes.end()));
  }

  ScriptedKit& kit() { return *realm.kit; }
  Visit& visit() { return realm.visit; }
  LeagueRealm realm;
};

// Only a plain run of digits is a node number, and it must name a node with a presence file. "4"
// is within four nodes but has none. A partial name asks for each match in node order, where Enter
// means yes and "n" goes on to the next match. "a" matches both names, so "n" refuses Sable Wren
// and "y" takes Varn Holloway.
TEST(FindTarget, NumbersAndNamesOnLine) {
  struct Case {
    const char* typed;
    const char* keys;
    int node;  // 0: not found
    const char* shown;
  };
  const Case cases[] = {
      {"2", "", 2, ""},
      {"3", "", 3, ""},
      {"4", "", 0, "4 is an Invalid Node Number!"},
      {"02", "", 0, "02 is an Invalid Name!"},  // a name, not node 2
      {"+2", "", 0, "+2 is an Invalid Name!"},
      {" 2", "", 0, " 2 is an Invalid Name!"},
      {"sable wren", "", 2, ""},
      {"VARN HOLLOWAY", "", 3, ""},
      {"wren", "y", 2, "Do you mean Sable Wren (Y/n) ?"},
      {"wren", "\r", 2, "Do you mean Sable Wren (Y/n) ?"},
      {"a", "ny", 3, "Do you mean Varn Holloway (Y/n) ?"},
      {"wren", "n", 0, "wren is an Invalid Name!"},
      {"Kaelen", "", 0, "Kaelen is an Invalid Name!"},  // node 1 (his own) has no presence file here
  };
  for (const Case& c : cases) {
    Nodes nodes;
    nodes.kit().type(c.keys);
    int node = 0;
    const bool found = find_target(nodes.visit(), c.typed, TargetScope::OnLine, &node);
    EXPECT_EQ(found, c.node != 0) << c.typed;
    EXPECT_EQ(node, c.node) << c.typed;
    // In this fixture node n holds account n−1, so a found target's account checks the node.
    if (found) {
      EXPECT_EQ(nodes.visit().opponent.account, c.node - 1) << c.typed;
    }
    EXPECT_NE(nodes.kit().screen().text_utf8().find(c.shown), std::string::npos)
        << c.typed << "\n" << nodes.kit().screen().text_utf8();
    EXPECT_EQ(nodes.kit().keys_left(), 0u) << c.typed;
  }
}

// In local scope a number is a player number counted from one, so "3" is account 2, Varn Holloway.
// "9" is past the three accounts, and "07" is read as a name.
TEST(FindTarget, LocalScopeTakesPlayerNumbersAndNames) {
  Nodes nodes;
  EXPECT_TRUE(find_target(nodes.visit(), "3", TargetScope::Local));
  EXPECT_EQ(nodes.visit().opponent.plain_name.view(), "Varn Holloway");
  EXPECT_TRUE(find_target(nodes.visit(), "sable wren", TargetScope::Local));
  EXPECT_EQ(nodes.visit().opponent.plain_name.view(), "Sable Wren");
  EXPECT_FALSE(find_target(nodes.visit(), "9", TargetScope::Local));
  EXPECT_NE(nodes.kit().output().find("9 is an Invalid Node Number!"), std::string::npos);
  EXPECT_FALSE(find_target(nodes.visit(), "07", TargetScope::Local));
  EXPECT_NE(nodes.kit().output().find("07 is an Invalid Name!"), std::string::npos);
}

// Nodes 1 to 3 have presence files and node 4 has none. The sender's own node 1 is skipped, so
// only queues 2 and 3 get exactly one record. Each record holds just the announcement line and no
// changes.
TEST(NodeActions, AnnouncementsReachEveryOtherNodeOnLine) {
  Nodes nodes;
  nodes.on_line(1, "Kaelen Ashford", 0);
  announce(nodes.visit(), "Kaelen Ashford", "LOGONNOW!");
  EXPECT_FALSE(nodes.realm.exists("ACTION.1"));  // never his own
  EXPECT_FALSE(nodes.realm.exists("ACTION.4"));  // nobody there
  for (const char* queue : {"ACTION.2", "ACTION.3"}) {
    const std::string bytes = nodes.realm.read(queue);
    ASSERT_EQ(bytes.size(), kActionRecordSize) << queue;
    const ActionRecord record = decode_action(std::span<const Byte, kActionRecordSize>(
        reinterpret_cast<const Byte*>(bytes.data()), kActionRecordSize));
    EXPECT_EQ(record.lines[0], announcement_line("Kaelen Ashford", "LOGONNOW!"));
    EXPECT_EQ(record.lines[1], "");
    EXPECT_EQ(record.changes, StatChanges{});
  }
}

// The presence file is named with the padded "02" while ACTION queues are looked up by plain node
// number. Once ZOQ_IGMS.2 is removed, no node 2 is found, so only node 3 gets a record and no
// ACTION.02 is made.
TEST(NodeActions, AZeroPaddedNodeIsNobodyToTheOthers) {
  Nodes nodes;
  nodes.visit().paths.node = "02";  // this visit started as node "02"
  ASSERT_TRUE(write_presence(nodes.visit()));
  EXPECT_TRUE(nodes.realm.exists("ZOQ_IGMS.02"));
  ::unlink(nodes.realm.dir.file("ZOQ_IGMS.2").c_str());
  announce(nodes.visit(), "Kaelen Ashford", "LOGONNOW!");
  EXPECT_TRUE(nodes.realm.exists("ACTION.3"));
  EXPECT_FALSE(nodes.realm.exists("ACTION.2"));
  EXPECT_FALSE(nodes.realm.exists("ACTION.02"));
}

// Records queued for this node (node 1).
void queue_for_node_1(Nodes& nodes, const std::vector<ActionRecord>& records) {
  // The records are joined in order into node 1's queue file.
  std::string bytes;
  for (const ActionRecord& r : records) {
    const auto encoded = encode_action(r);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  nodes.realm.dir.write("ACTION.1", bytes);
}

// Change 4 is gold and change 12 is gems, matching the slots that `apply_changes` adds into.
ActionRecord gift(const char* line, std::int32_t gold, std::int16_t gems) {
  ActionRecord record;
  record.lines[0] = line;
  record.changes[4] = gold;
  record.changes[12] = gems;
  return record;
}

// Each record waits for its own key. With one key typed, the second wait finds none and the kit
// throws. With two, the gold becomes 10000+100+50=10150, the gems 0+2+1=3, and both queue files
// are gone.
TEST(NodeActions, EachRecordWaitsForAKeyAndAllChangesAreSaved) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    Nodes nodes(graphics);
    queue_for_node_1(nodes, {gift("`Bright Green`first gift\n\r", 100, 2), gift("second gift\x1b[2J\n\r", 50, 1)});
    nodes.kit().type("x");
    EXPECT_THROW(check_node_actions(nodes.visit(), false), KitExited);  // no key for the second
    const std::string seen = nodes.kit().output();
    EXPECT_NE(seen.find("first gift"), std::string::npos);

    Nodes again(graphics);
    queue_for_node_1(again, {gift("`Bright Green`first gift\n\r", 100, 2), gift("second gift\x1b[2J\n\r", 50, 1)});
    again.kit().type("xx");
    check_node_actions(again.visit(), false);
    EXPECT_EQ(again.kit().keys_left(), 0u);
    const std::string output = again.kit().output();
    EXPECT_NE(output.find(graphics == Graphics::Ansi ? "Incoming Inter-IGM Announcement" : "INCOMING INTER-IGM ACTION!"),
              std::string::npos);
    // The escape byte in the record's text reaches the screen as a blank. The "[2J" after it stays
    // as plain text.
    EXPECT_NE(output.find("second gift \x5b" "2J"), std::string::npos) << "the escape reaches the line as a blank";
    EXPECT_EQ(output.find("second gift\x1b"), std::string::npos);
    EXPECT_FALSE(again.realm.exists("ACTION.1"));
    EXPECT_FALSE(again.realm.exists("ACTTEMP.1"));
    const std::string players = again.realm.read("host/PLAYER.DAT");
    EXPECT_EQ(test::host_number(players, 0, "gold"), 10150);
    EXPECT_EQ(test::host_number(players, 0, "gems"), 3);
    EXPECT_EQ(again.kit().attribute(), 2);
  }
}

// At level 5, 10 of 100 is below 100/7=14, so the heal question comes before the record. Y or
// Enter heals to the maximum of 100, N keeps 10, and 14 is not low, so no question is asked. The
// trailing "x" answers the record's own wait.
TEST(NodeActions, LowHitPointsOfferAQuickHealFirst) {
  struct Case {
    Graphics graphics;
    std::int16_t hit_points;
    const char* answer;  // "" when no question comes
    std::int16_t after;
  };
  const Case cases[] = {
      {Graphics::Ansi, 10, "Y", 100},  {Graphics::Ansi, 10, "\r", 100}, {Graphics::Ansi, 10, "N", 10},
      {Graphics::Plain, 10, "\r", 100}, {Graphics::Plain, 10, "n", 10},   {Graphics::Ansi, 14, "", 14},
  };
  for (const Case& c : cases) {
    Nodes nodes(c.graphics);
    nodes.visit().player.hit_points = c.hit_points;
    queue_for_node_1(nodes, {gift("news\n\r", 0, 0)});
    nodes.kit().type(std::string(c.answer) + "x");
    check_node_actions(nodes.visit(), false);
    const bool asked = nodes.kit().output().find("Do you want to Quick Heal") != std::string::npos;
    EXPECT_EQ(asked, *c.answer != '\0') << c.hit_points << " " << c.answer;
    EXPECT_EQ(nodes.visit().player.hit_points, c.after) << c.hit_points << " " << c.answer;
    EXPECT_EQ(test::host_number(nodes.realm.read("host/PLAYER.DAT"), 0, "hit_points"), c.after);
    EXPECT_EQ(nodes.kit().keys_left(), 0u);
  }
}

// While another handle holds ACTION.1 open for writing, the poll leaves the queue in place. It
// still deletes a stale ACTTEMP.1 without reading it. After the writer closes, the next poll takes
// the record and adds its one gold to 10000.
TEST(NodeActions, AQueueHeldByAWriterIsLeftForALaterPoll) {
  Nodes nodes;
  queue_for_node_1(nodes, {gift("later\n\r", 1, 0)});
  nodes.realm.dir.write("ACTTEMP.1", "left from an earlier run");
  FileHandle writer = open_handle_with_retry(nodes.kit(), nodes.realm.dir.file("ACTION.1"), O_WRONLY | O_APPEND);
  ASSERT_TRUE(writer);
  check_node_actions(nodes.visit(), false);
  EXPECT_TRUE(nodes.realm.exists("ACTION.1"));
  EXPECT_FALSE(nodes.realm.exists("ACTTEMP.1"));  // the leftover is gone, unread
  writer.close();
  nodes.kit().type("x");
  check_node_actions(nodes.visit(), false);
  EXPECT_FALSE(nodes.realm.exists("ACTION.1"));
  EXPECT_EQ(nodes.visit().player.gold, 10001);
}

}  // namespace
}  // namespace kes
