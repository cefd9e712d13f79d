// Callers on several nodes of the demo realm at once, each a real program
// on its own pseudo-terminal: who is on line, the arrivals and departures
// announced to the others, and telegrams by node number and by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

constexpr std::string_view kMainMenu = "ourney back";
constexpr std::string_view kIncoming = "Incoming Inter-IGM Announcement";
constexpr int kSable = 3;   // Sable Wren
constexpr int kMirela = 1;  // Mirela Thorn

// Types `keys` once the program waits for them, then waits for `text`: on
// the screen when it was not there before (it may have colour changes
// inside), else in what the program writes after the keys.
testing::AssertionResult choose(PtySession& door, std::string_view keys, std::string_view text) {
  const auto mark = door.raw_size();
  const bool shown_before = door.screen_contains(text);
  type_when_waiting(door, keys);
  return shown_before ? door.wait_for_after(mark, text) : door.wait_for(text);
}

// Starts a visit and waits for its main menu.
std::unique_ptr<PtySession> start_visit(const LaunchOptions& options) {
  auto door = std::make_unique<PtySession>(options);
  EXPECT_TRUE(door->wait_for(kMainMenu));
  return door;
}

constexpr std::string_view kPlainIncoming = "INCOMING INTER-IGM ACTION!";

bool shows_announcement(const VirtualScreen& screen, std::string_view text) {
  const std::string shown = screen.text_utf8();
  return shown.find(text) != std::string::npos &&
         (shown.find(kIncoming) != std::string::npos || shown.find(kPlainIncoming) != std::string::npos);
}

// Waits for the announcement with `text` and puts it away with a key.
testing::AssertionResult take_announcement(PtySession& door, std::string_view text) {
  if (auto r = door.wait_until([&](const VirtualScreen& screen) { return shows_announcement(screen, text); },
                               "the announcement \"" + std::string(text) + "\"");
      !r)
    return r;
  type_when_waiting(door, " ");
  return door.wait_until(
      [](const VirtualScreen& screen) {
        const std::string text = screen.text_utf8();
        return text.find(kIncoming) == std::string::npos && text.find(kPlainIncoming) == std::string::npos &&
               text.find(kMainMenu) != std::string::npos;
      },
      "the announcement put away");
}

// The columns at which `first` and `second` start on two rows that follow
// each other; -1 when they are not there.
std::pair<int, int> columns_on_following_rows(const PtySession& door, std::string_view first,
                                              std::string_view second) {
  for (int row = 1; row < 25; ++row) {
    const std::string upper = door.row(row);
    const std::string lower = door.row(row + 1);
    const auto a = upper.find(first);
    const auto b = lower.find(second);
    if (a != std::string::npos && b != std::string::npos) return {static_cast<int>(a), static_cast<int>(b)};
  }
  return {-1, -1};
}

testing::AssertionResult journey_back(PtySession& door) {
  type_when_waiting(door, "j");
  if (door.wait_exit() != 0) return testing::AssertionFailure() << "the visit did not end with errorlevel 0";
  return testing::AssertionSuccess();
}

TEST(Nodes, ArrivalTelegramsAndDepartureOnThreeNodes) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  auto kaelen = start_visit(realm.visit());
  auto sable = start_visit(realm.visit_on(2, kSable));

  // Kaelen hears of Sable; Sable never hears of herself.
  ASSERT_TRUE(take_announcement(*kaelen, "Sable Wren has arrived at Kessavar: IBBS Gaming"));
  EXPECT_FALSE(realm.program_has("ACTION.2"));
  auto mirela = start_visit(realm.visit_on(3, kMirela));
  ASSERT_TRUE(take_announcement(*sable, "Mirela Thorn has arrived"));
  ASSERT_TRUE(take_announcement(*kaelen, "Mirela Thorn has arrived"));
  EXPECT_FALSE(realm.program_has("ACTION.3"));

  // Who is on line, as Mirela sees it.
  ASSERT_TRUE(choose(*mirela, "o", "Press any key to continue"));
  const std::string list = mirela->screen_text();
  EXPECT_NE(list.find("Node   1 : Kaelen Ashford at Kessavar: IBBS Gaming for VESK v3.00"), std::string::npos) << list;
  EXPECT_NE(list.find("Node   2 : Sable Wren at Kessavar: IBBS Gaming for VESK v3.00"), std::string::npos) << list;
  EXPECT_NE(list.find("Node   3 : Mirela Thorn at"), std::string::npos) << list;
  EXPECT_NE(list.find("Node   4 : Nobody"), std::string::npos) << list;
  // The arena's non-player warriors, the dead one left out.
  EXPECT_NE(list.find("Quenoran : Grey Watcher at Quenora's Arena of Warriors."), std::string::npos) << list;
  EXPECT_NE(list.find("Quenoran : Tamsin Coldbrook at"), std::string::npos) << list;
  EXPECT_EQ(list.find("Old Harrow"), std::string::npos) << list;
  ASSERT_TRUE(choose(*mirela, " ", kMainMenu));

  // From node 2 to node 3 by number ...
  ASSERT_TRUE(choose(*sable, "n", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*sable, "3\r", "Telegram to Node 3. Blank line to quit."));
  sable->type("Meet me at the trader\r");
  ASSERT_TRUE(choose(*sable, "\r", kMainMenu));
  ASSERT_TRUE(take_announcement(*mirela, "Sable Wren : Meet me at the trader"));
  EXPECT_EQ(mirela->raw_output().find("Mirela Thorn has arrived"), std::string::npos);

  // ... and by a confirmed part of a name, two lines this time.
  ASSERT_TRUE(choose(*sable, "n", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*sable, "thorn\r", "Do you mean Mirela Thorn (Y/n) ?"));
  ASSERT_TRUE(choose(*sable, "y", "Telegram to Node 3. Blank line to quit."));
  sable->type("Bring gold\r");
  type_when_waiting(*sable, "and gems\r");
  ASSERT_TRUE(choose(*sable, "\r", kMainMenu));
  ASSERT_TRUE(mirela->wait_until(
      [](const VirtualScreen& screen) { return shows_announcement(screen, "Sable Wren : Bring gold") &&
                                               shows_announcement(screen, "and gems"); },
      "the second telegram"));
  // The second line starts under the text of the first.
  const auto [gold_column, gems_column] = columns_on_following_rows(*mirela, "Bring gold", "and gems");
  EXPECT_NE(gold_column, -1) << mirela->dump();
  EXPECT_EQ(gold_column, gems_column) << mirela->dump();
  ASSERT_TRUE(take_announcement(*mirela, "and gems"));

  // An unknown node is refused and the question comes again; Q leaves.
  ASSERT_TRUE(choose(*sable, "n", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*sable, "4\r", "4 is an Invalid Node Number!"));
  ASSERT_TRUE(choose(*sable, " ", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*sable, "q\r", kMainMenu));

  // Mirela leaves: the others hear of it and her node files are gone.
  ASSERT_TRUE(journey_back(*mirela));
  EXPECT_FALSE(realm.program_has("ZOQ_IGMS.3"));
  EXPECT_FALSE(realm.program_has("ACTION.3"));
  ASSERT_TRUE(take_announcement(*sable, "Mirela Thorn has departed"));
  ASSERT_TRUE(take_announcement(*kaelen, "Mirela Thorn has departed"));
  ASSERT_TRUE(journey_back(*sable));
  ASSERT_TRUE(take_announcement(*kaelen, "Sable Wren has departed"));
  ASSERT_TRUE(journey_back(*kaelen));
}

TEST(Nodes, ANodeStartedAsZeroTwoStaysInvisible) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  // Sable's node is "02": her files are not those the others look for.
  auto sable = start_visit(realm.visit_on(2, kSable, "02"));
  EXPECT_TRUE(realm.program_has("ZOQ_IGMS.02"));
  EXPECT_FALSE(realm.program_has("ZOQ_IGMS.2"));
  auto kaelen = start_visit(realm.visit());

  // The others list node 2 as empty and cannot reach it.
  ASSERT_TRUE(choose(*kaelen, "o", "Press any key to continue"));
  EXPECT_TRUE(kaelen->shows("Node   2 : Nobody")) << kaelen->dump();
  ASSERT_TRUE(choose(*kaelen, " ", kMainMenu));
  ASSERT_TRUE(choose(*kaelen, "n", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*kaelen, "2\r", "2 is an Invalid Node Number!"));
  ASSERT_TRUE(choose(*kaelen, " ", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*kaelen, "sable\r", "sable is an Invalid Name!"));
  ASSERT_TRUE(choose(*kaelen, " ", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*kaelen, "\r", kMainMenu));
  // Kaelen's arrival and departure reach nobody.
  ASSERT_TRUE(journey_back(*kaelen));
  for (const char* queue : {"ACTION.2", "ACTION.02"}) EXPECT_FALSE(realm.program_has(queue)) << queue;
  EXPECT_EQ(sable->raw_output().find("Kaelen Ashford has"), std::string::npos);
  ASSERT_TRUE(journey_back(*sable));
  EXPECT_FALSE(realm.program_has("ZOQ_IGMS.02"));
}

TEST(Nodes, APlainCallerTelegramsWithTheLineComposer) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  auto kaelen = start_visit(realm.visit());
  auto sable = start_visit(realm.visit_on(2, kSable, "", true));
  ASSERT_TRUE(take_announcement(*kaelen, "Sable Wren has arrived"));

  ASSERT_TRUE(choose(*sable, "n", "Send a Telegram to which node"));
  ASSERT_TRUE(choose(*sable, "Kaelen Ashford\r", "You may enter three lines of chat at a time."));
  ASSERT_TRUE(choose(*sable, "Hail\r", " 2 - "));
  ASSERT_TRUE(choose(*sable, "\r", kMainMenu));
  ASSERT_TRUE(kaelen->wait_until([](const VirtualScreen& screen) { return shows_announcement(screen, "Hail"); },
                                 "the telegram"));
  // As typed, without the sender's name.
  EXPECT_FALSE(kaelen->screen_contains("Sable Wren : Hail")) << kaelen->dump();
  ASSERT_TRUE(take_announcement(*kaelen, "Hail"));
  ASSERT_TRUE(journey_back(*sable));
  ASSERT_TRUE(take_announcement(*kaelen, "Sable Wren has departed"));
  ASSERT_TRUE(journey_back(*kaelen));
}

}  // namespace
}  // namespace kes::test
