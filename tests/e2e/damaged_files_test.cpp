// Damaged files of every kind that a visit reads, met by the real program
// through the pseudo-terminal: the caller reads a clear message, the visit
// goes on or ends as it must, and no file but those every visit writes is
// changed (the damaged one stays as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "store/record_layout.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_files.h"
#include "tests/support/run_tool.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = ")ourney back";

// What every visit of the demo's first warrior writes.
const std::set<std::string> kVisitWrites = {
    "vesk/INFO.1",          "vesk/PLAYER.DAT",      "kessavar/PLAYERS.INV", "kessavar/BBSDATA.2",
    "kessavar/DESCDATA.2",  "kessavar/KESSAVAR.DAT", "kessavar/CURRENT.DAY", "kessavar/KESSA001.LOG",
    "kessavar/KESVAPLYR.LST",
};

using Damage = std::function<void(const DemoRealm&)>;

std::string cut(const std::string& bytes, std::size_t size) { return bytes.substr(0, std::min(size, bytes.size())); }

// Writes `bytes` over the realm's file `name` (below the realm's directory).
Damage write_over(std::string name, std::string bytes) {
  return [name, bytes](const DemoRealm& realm) { realm.dir.write("realm/" + name, bytes); };
}

// Cuts the realm's file `name` to `size` bytes.
Damage cut_to(std::string name, std::size_t size) {
  return [name, size](const DemoRealm& realm) {
    realm.dir.write("realm/" + name, cut(realm.dir.read("realm/" + name), size));
  };
}

// Bytes no text file of a sysop holds: control characters, CP437 art,
// an escape sequence, a NUL and a line of 70,000 characters.
std::string junk_text() {
  std::string junk = "\x01\x02\x1b[2J\x1b[31m\xff\xfe\xb0\xb1\xdb";
  junk += '\0';
  junk += "\r\n;;;\n   \t\n=\n";
  junk += std::string(70000, 'x') + "\n";
  junk += "LinkWith\nLinkNumber 999999999999\nLinkNumber -5\nTotal_Nodes 99999999999\nPOLLTIME -1\n";
  return junk;
}

// One whole letter to account 0, then one that breaks off inside its text.
std::string letter_then_a_cut_one() {
  LeagueMessage letter;
  letter.sender_name = "Ysolde Vane";
  letter.from_realm = 3;
  letter.from_account = 1;
  letter.to_account = 0;
  letter.to_realm = 2;
  letter.text = "This is a letter that arrived whole.\r\n";
  const std::string whole = encode_local_record(letter);
  letter.text = "And this one was cut off by a full disk.\r\n";
  const std::string cut_one = encode_local_record(letter);
  return whole + cut_one.substr(0, cut_one.size() - 12);
}

struct Case {
  const char* what;
  Damage damage;
  // Typed at the main menu, one step a key string, each followed by what
  // shows then; empty: the visit does not reach the main menu.
  std::vector<std::pair<std::string, std::string>> steps;
  const char* message;            // what the caller reads about the damage ("" for none)
  std::optional<int> ends_with;   // the visit ends before the main menu with this errorlevel
  std::set<std::string> also_writes = {};  // beyond what every visit writes
  // Typed before the main menu (letters waiting at the start), as `steps`.
  std::vector<std::pair<std::string, std::string>> before_menu = {};
};

void run_case(const Case& c) {
  SCOPED_TRACE(c.what);
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  c.damage(realm);
  const Files before = files_of(realm.root());
  PtySession door(realm.visit());
  if (c.ends_with) {
    EXPECT_EQ(door.wait_exit(), *c.ends_with);
    if (*c.message != '\0') {
      EXPECT_TRUE(door.wait_for(c.message));
    }
  } else {
    for (const auto& [keys, shown] : c.before_menu) {
      ASSERT_TRUE(door.wait_for(shown));
      type_when_waiting(door, keys);
    }
    ASSERT_TRUE(door.wait_for(kMainMenu));
    for (const auto& [keys, shown] : c.steps) {
      const auto mark = type_when_waiting(door, keys);
      ASSERT_TRUE(door.wait_for_after(mark, shown)) << keys;
    }
    if (*c.message != '\0') {
      EXPECT_TRUE(door.wait_for(c.message));
    }
    // Back to the main menu (Enter, a key for a pause), then journey back.
    for (int tries = 0; tries < 4 && !door.screen_contains(kMainMenu); ++tries) {
      const auto mark = type_when_waiting(door, "\r");
      (void)door.wait_for_after(mark, kMainMenu, std::chrono::milliseconds(3000));
    }
    type_when_waiting(door, "j");
    EXPECT_EQ(door.wait_exit(), 0);
  }
  const Files after = files_of(realm.root());
  std::vector<std::string> unexpected;
  for (const std::string& name : changed_files(before, after)) {
    if (!kVisitWrites.count(name) && !c.also_writes.count(name)) unexpected.push_back(name);
  }
  EXPECT_EQ(unexpected, std::vector<std::string>{});
  EXPECT_EQ(locked_files(realm.root()), std::vector<std::string>{});
  EXPECT_FALSE(after.count("kessavar/ZOQ_IGMS.1"));
}

TEST(DamagedFiles, TheCallerIsToldAndNothingElseChanges) {
  const std::vector<std::pair<std::string, std::string>> to_menu;
  const Case cases[] = {
      {"nothing damaged", [](const DemoRealm&) {}, {{"y", "Press any key"}}, "", {}},
      // The host's node files.
      {"INFO.1 of junk", write_over("vesk/INFO.1", junk_text()), {}, "is not a node information file", 1},
      // Minutes left are on the fifth line: none are left.
      {"INFO.1 cut after two lines", cut_to("vesk/INFO.1", 4), {}, "Your time for this visit is used up.", 4},
      {"NODE1.DAT of junk", write_over("vesk/NODE1.DAT", "a\nb\nc\nPORT zz\xff\n" + junk_text()), {}, "", {}},
      // The configuration files: junk lines are passed over.
      {"KESSAVAR.CFG with junk",
       [](const DemoRealm& realm) {
         realm.dir.write("realm/kessavar/KESSAVAR.CFG", junk_text() + realm.program_file("KESSAVAR.CFG"));
       },
       {{"y", "Press any key"}}, "", {}},
      // No realm of the league is this one: a local game, whose warriors
      // the program keeps in the files of realm 0.
      {"INTERBBS.CFG of junk", write_over("kessavar/INTERBBS.CFG", junk_text()), {{"l", "to continue"}}, "", {},
       {"kessavar/BBSDATA.0", "kessavar/DESCDATA.0"}},
      // Warrior records.
      {"PLAYER.DAT cut inside the caller's record", cut_to("vesk/PLAYER.DAT", 100), {},
       "0 is an Invalid Account Number!", 1},
      {"PLAYERS.INV cut inside the caller's record", cut_to("kessavar/PLAYERS.INV", 300), {{"c", "Press"}}, "", {}},
      {"BBSDATA.3 cut inside a record", cut_to("kessavar/BBSDATA.3", kRealmRecordSize * 3 + 50),
       {{"l", "to continue"}}, "", {}},
      {"DESCDATA.3 of junk", write_over("kessavar/DESCDATA.3", junk_text()), {{"l", "to continue"}}, "", {}},
      // Item files.
      {"TREASURE.DAT cut after its count", cut_to("kessavar/TREASURE.DAT", 2), {{"t", "evermind"}, {"b", "nevermind"}},
       "Sold", {}},
      {"the caller's letters, the second cut short", write_over("kessavar/0.MSG", letter_then_a_cut_one()), {}, "",
       {}, {"kessavar/0.MSG (removed)"}, {{" ", "a letter that arrived whole"}}},
      {"SPECIAL.DAT cut inside the first record", cut_to("kessavar/SPECIAL.DAT", 40), {{"c", "Press"}},
       "IS NOT IN", {}},
      // The screens: the main menu's art from a damaged library.
      {"a screen library of junk",
       [](const DemoRealm& realm) {
         realm.dir.remove("realm/kessavar/KESVA001.ANS");
         realm.dir.write("realm/kessavar/KESSANS.ART", "@#" + junk_text() + "@#\n@#\xff\n" + junk_text());
       },
       {{"y", "Press any key"}}, "", {}},
  };
  for (const Case& c : cases) run_case(c);
}

}  // namespace
}  // namespace kes::test
