// Windows, saved screens, the popup menu and the edit field, seen on the
// scripted kit's screen.
#include <gtest/gtest.h>

#include <string>

#include "shell/doorkit/scripted_kit.h"

namespace kes {
namespace {

// Fills rows 1 to 24 with text and leaves row 25 empty. It ends with the cursor at row 3, column 7
// and attribute 0x0E, the state the window tests expect to get back.
std::unique_ptr<ScriptedKit> kit_with_text() {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->clear_screen();
  for (int row = 1; row <= 24; ++row) {
    kit->set_cursor(row, 1);
    // The backquoted colour names are tags, not text: row_text later starts with "Row 09:" and no
    // tag.
    kit->printf("`%s`Row %02d: the quick brown fox jumps over the lazy dog",
                row % 2 ? "bright green" : "cyan on blue", row);
  }
  kit->set_cursor(3, 7);
  kit->set_attribute(0x0E);
  return kit;
}

TEST(KitWindow, RemovedWindowGivesBackWhatWasUnder) {
  auto kit = kit_with_text();
  const std::vector<std::uint16_t> before = kit->screen().cells();
  // Eight frame characters. The checks below show the first at the top-left, the third at the
  // top-right, the fifth at the bottom-left, the sixth at the bottom-right, the seventh along the
  // bottom and the eighth down the right side.
  kit->setup().frame_chars = {218, 196, 183, 179, 212, 188, 205, 186};
  // Columns 5 to 75 and rows 10 to 13, as char_at(row, column) shows below; frame attribute 9,
  // title attribute 11, interior attribute 0.
  WindowHandle window = kit->window_create(5, 10, 75, 13, "Make your choice", 9, 11, 0);
  EXPECT_EQ(kit->screen().char_at(10, 5), 218);
  EXPECT_EQ(kit->screen().char_at(10, 75), 183);
  EXPECT_EQ(kit->screen().char_at(13, 5), 212);
  EXPECT_EQ(kit->screen().char_at(13, 75), 188);
  EXPECT_EQ(kit->screen().char_at(13, 6), 205);
  EXPECT_EQ(kit->screen().char_at(11, 75), 186);
  EXPECT_EQ(kit->screen().attr_at(10, 5), 9);
  EXPECT_NE(kit->screen().row_text(10).find(" Make your choice "), std::string::npos);
  EXPECT_EQ(kit->screen().attr_at(10, 40), 11);
  EXPECT_EQ(kit->screen().char_at(11, 6), ' ');
  EXPECT_EQ(kit->screen().attr_at(11, 6), 0);
  EXPECT_EQ(kit->screen().row_text(9).substr(0, 7), "Row 09:");  // outside is untouched

  // Writes inside the window after it is drawn; removing it must bring back the cells, the cursor
  // and the attribute from before it was created.
  kit->set_cursor(11, 7);
  kit->print("`cyan`Do you want to go on?");
  kit->window_remove(window);
  EXPECT_EQ(kit->screen().cells(), before);
  EXPECT_EQ(kit->screen().cursor_row(), 3);
  EXPECT_EQ(kit->screen().cursor_col(), 7);
  EXPECT_EQ(kit->attribute(), 0x0E);
}

TEST(KitWindow, RestoreRepaintsTheSavedScreen) {
  auto kit = kit_with_text();
  const ScreenSnapshot saved = kit->save_screen();
  const std::vector<std::uint16_t> before = kit->screen().cells();
  kit->clear_screen();
  kit->print("`bright white on red`something else entirely");
  // Throws away the output so far, so that after the restore output() holds the repaint alone.
  kit->take_output();
  kit->restore_screen(saved);
  EXPECT_EQ(kit->screen().cells(), before);
  EXPECT_EQ(kit->screen().cursor_row(), 3);
  EXPECT_EQ(kit->screen().cursor_col(), 7);
  EXPECT_EQ(kit->attribute(), 0x0E);

  // The repaint is what the caller gets: a fresh screen fed with it alone
  // shows the same text.
  VirtualScreen caller;
  // A fresh screen fed only the repaint must match every row. Row 2 is an even "cyan on blue" row,
  // and 0x13 is blue background 1 with cyan foreground 3.
  caller.feed(kit->output());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(caller.row_text(row), kit->screen().row_text(row));
  EXPECT_EQ(caller.attr_at(2, 1), 0x13);
}

// Ten characters from column 75 fit only in columns 75 to 79, and column 80 of row 25 stays
// unwritten, so the screen does not scroll and row 24 stays empty.
TEST(KitWindow, BottomRightCellIsNeverWritten) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->set_cursor(25, 75);
  kit->print("abcdefghij");
  EXPECT_EQ(kit->screen().row_text(25).substr(74), "abcde");
  EXPECT_EQ(kit->screen().row_text(24), "");  // nothing scrolled
  // A full-screen box still leaves the bottom-right cell blank; the bottom edge stops at column
  // 79.
  kit->draw_box(1, 1, 80, 25, 7);
  EXPECT_EQ(kit->screen().char_at(25, 79), 196);
  EXPECT_EQ(kit->screen().char_at(25, 80), ' ');
  EXPECT_EQ(kit->screen().char_at(1, 1), 218);
}

// Items are split at '|', and '^' marks each hot key. The result is the 1-based item, or 0 for
// Escape. From item 1, three Downs reach 4 and an Up goes back to 3. Up on the first item wraps to
// 4. 'x' is no hot key and is ignored.
TEST(KitWindow, PopupMenuChoices) {
  const std::string_view items =
      " /^S Save Message | /^A Abort Message | /^C Color Help | ^Down Arrow or <Tab> Next Line ";
  struct Case {
    const char* name;
    std::vector<int> keys;
    int choice;
  };
  const Case cases[] = {
      {"hot key", {'c'}, 3},
      {"hot key upper case", {'A'}, 2},
      {"Enter on the first", {kKeyEnter}, 1},
      {"arrows then Enter", {kKeyDown, kKeyDown, kKeyDown, kKeyUp, kKeyEnter}, 3},
      {"up wraps to the last", {kKeyUp, kKeyEnter}, 4},
      {"Escape", {'x', kKeyEscape}, 0},
  };
  for (const Case& c : cases) {
    auto kit = kit_with_text();
    const std::vector<std::uint16_t> before = kit->screen().cells();
    for (int key : c.keys) kit->type_key(key);
    EXPECT_EQ(kit->popup_menu("Kessavar Editor Help (Use NumPad or Arrow Keys)", items, 1, 1), c.choice)
        << c.name;
    // Closing the menu leaves every cell as it was before.
    EXPECT_EQ(kit->screen().cells(), before) << c.name;
  }
}

TEST(KitWindow, PopupMenuShowsItsItems) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->type_key(kKeyDown);
  kit->type_key(kKeyEscape);
  // Down moves the highlight, but Escape still returns 0.
  EXPECT_EQ(kit->popup_menu("Help", "^Save|^Quit", 2, 3), 0);
  const std::string out = kit->output();
  EXPECT_NE(out.find("ave"), std::string::npos);
  EXPECT_NE(out.find("uit"), std::string::npos);
  // The '^' markers are never sent, and the rest of each label is.
  EXPECT_EQ(out.find("^"), std::string::npos);
}

struct EditCase {
  const char* name;
  std::vector<int> keys;
  EditFieldOptions options;
  EditEnd end;
  std::string text;
};

TEST(KitWindow, EditFieldEndings) {
  // With nav, Tab and Down end as Next and Shift-Tab and Up as Previous. With cancel, Escape ends
  // as Cancelled and puts back the old text. Each ending is ignored under the other options.
  const EditFieldOptions nav{true, true, false};
  const EditFieldOptions cancel{false, false, true};
  const EditCase cases[] = {
      {"Enter accepts", {'a', 'b', kKeyEnter}, nav, EditEnd::Accepted, "oldab"},
      {"Tab is next", {'x', kKeyTab}, nav, EditEnd::Next, "oldx"},
      {"Down is next", {kKeyDown}, nav, EditEnd::Next, "old"},
      {"Shift-Tab is previous", {kKeyShiftTab}, nav, EditEnd::Previous, "old"},
      {"Up is previous", {kKeyBackspace, kKeyUp}, nav, EditEnd::Previous, "ol"},
      {"Escape cancels", {'z', kKeyEscape}, cancel, EditEnd::Cancelled, "old"},
      {"Escape ignored without the flag", {kKeyEscape, 'q', kKeyEnter}, nav, EditEnd::Accepted, "oldq"},
      {"Tab ignored without the flag", {'h', 'i', kKeyTab, kKeyDown, kKeyEnter}, cancel, EditEnd::Accepted, "hi"},
      {"editing in the middle", {kKeyLeft, kKeyLeft, 'X', kKeyRight, 127, kKeyEnter}, nav, EditEnd::Accepted, "oXd"},
  };
  for (const EditCase& c : cases) {
    auto kit = make_scripted_kit(Graphics::Ansi);
    for (int key : c.keys) kit->type_key(key);
    std::string text = "old";
    // The width is 10, at row 20 and column 12, with 3 as the normal attribute, 33 as the
    // highlight and 177 as the fill; the next test shows the role of each.
    EXPECT_EQ(kit->edit_field(text, field_template(10), 20, 12, 3, 33, static_cast<char>(177), c.options), c.end)
        << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(KitWindow, EditFieldKeepsToItsWidthAndDrawsItself) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  // Only five characters fit the template, so 'f' and 'g' are dropped; the nine leading spaces put
  // the field at column 10.
  kit->type("abcdefg\r");
  std::string text;
  EXPECT_EQ(kit->edit_field(text, field_template(5), 4, 10, 3, 33, static_cast<char>(176), {}),
            EditEnd::Accepted);
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(kit->screen().row_text(4), std::string(9, ' ') + "abcde");
  EXPECT_EQ(kit->screen().attr_at(4, 10), 3);  // drawn in the normal colour at the end
  // While editing the empty places showed the fill character in the highlight colour.
  EXPECT_NE(kit->output().find(std::string(5, static_cast<char>(176))), std::string::npos);

  auto digits = make_scripted_kit(Graphics::Ansi);
  digits->type("1a2\r");
  std::string number;
  // A template of '9's accepts digits only: "1a2" gives "12".
  digits->edit_field(number, field_template(4, '9'), 1, 1, 7, 7, ' ', {});
  EXPECT_EQ(number, "12");
}

// A Plain caller gets no window output at all, yet the popup menu still answers to its hot key
// 's'.
TEST(KitWindow, PlainCallersGetNoWindowsButKeepWorking) {
  auto kit = make_scripted_kit(Graphics::Plain);
  kit->print("hello");
  WindowHandle window = kit->window_create(5, 10, 75, 13, "Title", 9, 11, 0);
  kit->window_remove(window);
  EXPECT_EQ(kit->output(), "hello");
  kit->type("s");
  EXPECT_EQ(kit->popup_menu("Menu", "^Save|^Quit", 1, 1), 1);
}

}  // namespace
}  // namespace kes
