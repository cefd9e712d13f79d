// The main and town menus: what the caller sees, and where each key leads.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "tests/support/menu_texts.h"
#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/menus.h"
#include "shell/visit.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

struct Door {
  explicit Door(Graphics graphics) : kit(make_scripted_kit(graphics)), visit(*kit) {
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.player.plain_name.set("Kaelen Ashford");
  }
  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}


TEST(MainMenu, ShowsItsTextsToAnsiAndPlainCallers) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    SCOPED_TRACE(graphics == Graphics::Ansi ? "ansi" : "plain");
    Door door(graphics);
    door.kit->type("J");
    main_menu(door.visit);
    const VirtualScreen& screen = door.kit->screen();
    for (int r = 1; r <= static_cast<int>(test::kMainMenuRows.size()); ++r) {
      EXPECT_EQ(screen.row_utf8(r), test::kMainMenuRows[r - 1]) << "row " << r;
    }
    EXPECT_EQ(door.kit->keys_left(), 0u);
  }
}

TEST(MainMenu, ColoursOfAChoice) {
  Door door(Graphics::Ansi);
  door.kit->type("J");
  main_menu(door.visit);
  const VirtualScreen& screen = door.kit->screen();
  EXPECT_EQ(screen.attr_at(6, 1), 10);   // bright green key
  EXPECT_EQ(screen.attr_at(6, 2), 2);    // green text
  EXPECT_EQ(screen.attr_at(1, 1), 2);    // dark green story
  EXPECT_EQ(screen.attr_at(21, 2), 2);
}

TEST(TownMenu, ShowsItsTextsToAnsiAndPlainCallers) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    SCOPED_TRACE(graphics == Graphics::Ansi ? "ansi" : "plain");
    Door door(graphics);
    door.kit->type("W");
    town_menu(door.visit);
    const VirtualScreen& screen = door.kit->screen();
    for (int r = 1; r <= static_cast<int>(test::kTownMenuRows.size()); ++r) {
      EXPECT_EQ(screen.row_utf8(r), test::kTownMenuRows[r - 1]) << "row " << r;
    }
    // The terrorist's line keeps its blank at the end.
    EXPECT_NE(strip_escape_sequences(door.kit->output()).find("F)ind a terrorist \n\r"), std::string::npos);
  }
}

TEST(MainMenu, KeysLeadWhereTheyShould) {
  struct Case {
    const char* keys;
    int main_drawings;
    int town_drawings;
  };
  const Case cases[] = {
      {"J", 1, 0},
      {"j", 1, 0},               // the key wait upper-cases
      {"\rJ", 2, 0},             // Enter shows the main menu again
      {"\nJ", 2, 0},
      {"fqJ", 2, 0},             // find an enemy, quit at the chooser
      {"c\rJ", 2, 0},            // the inventory, left with Enter
      {"tnJ", 2, 0},             // the trader, left with N)evermind
      {"sqJ", 2, 0},             // a letter, quit at its first question
      {"V\rJ", 2, 1},            // Enter leaves the town
      {"v\nJ", 2, 1},            // so does a line feed
      {"vwJ", 2, 1},
      {"VX\rJ", 2, 2},           // X unknown
      {"VTQWJ", 2, 2},           // the scribe, quit at once
      {"VLW\rJ", 2, 3},          // the war effort (a W)alk back of its own), left at once
      {"VAW\rJ", 2, 3},          // the alliances (a W)alk back of their own), left at once
      {"VGW\rJ", 2, 3},          // the church, the same
      {"VFW\rJ", 2, 3},          // the terrorist
      {"VVW\rJ", 2, 3},          // the conjurer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Door door(Graphics::Ansi);
    door.kit->type(c.keys);
    main_menu(door.visit);
    const std::string shown = strip_escape_sequences(door.kit->output());
    EXPECT_EQ(count(shown, "J)ourney back"), c.main_drawings);
    EXPECT_EQ(count(shown, "W)alk back"), c.town_drawings);
    EXPECT_EQ(door.kit->keys_left(), 0u);
  }
}

TEST(MainMenu, YourInformationAndTheBank) {
  Door door(Graphics::Ansi);
  door.kit->type("Yx");   // the information screen ends with a pause
  door.kit->type("BR");   // the courier, and straight back
  door.kit->type("J");
  main_menu(door.visit);
  const std::string shown = strip_escape_sequences(door.kit->output());
  EXPECT_EQ(count(shown, "Kaelen Ashford's (Male) Information"), 1);
  EXPECT_EQ(count(shown, "approaches.  She introduces herself as Darezare"), 1);
  EXPECT_EQ(count(shown, "J)ourney back"), 3);
}

// Every key of a menu once, and every key named on the menu's screen.
TEST(MenuTables, KeysAreUniqueAndMatchTheirTexts) {
  const struct {
    std::span<const MenuChoice> choices;
    const std::vector<std::string>& rows;
    char leave;  // the menu loop's own key
  } menus[] = {
      {main_menu_choices(), test::kMainMenuRows, 'J'},
      {town_menu_choices(), test::kTownMenuRows, 'W'},
  };
  for (const auto& menu : menus) {
    std::set<char> keys;
    for (const MenuChoice& choice : menu.choices) {
      EXPECT_TRUE(keys.insert(choice.key).second) << choice.key;
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(choice.key))) << choice.key;
    }
    std::set<char> named;
    for (const std::string& row : menu.rows) {
      if (row.size() > 1 && row[1] == ')') named.insert(row[0]);
    }
    named.erase(menu.leave);
    EXPECT_EQ(keys, named);
  }
}

}  // namespace
}  // namespace kes
