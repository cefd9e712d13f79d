// The line editor of plain-text callers, as scripts of keys and the lines
// they give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mail/composer.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"

namespace kes {
namespace {

constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlK[] = "\x0b";
constexpr char kCtrlZ[] = "\x1a";
constexpr char kEscape[] = "\x1b";
constexpr char kDelete[] = "\x7f";

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Builds a plain-graphics scripted kit, starts it, then queues the whole key script, so the editor
// reads only what the constructor typed. kit is declared before visit, so it is built first and
// visit can take *kit.
struct Editor {
  explicit Editor(std::string_view keys) : kit(make_scripted_kit(Graphics::Plain)), visit(*kit) {
    kit->start();
    kit->type(keys);
  }
  // The defaults are a 70-wide, 15-line editor that Ctrl-C may abort; lines gathers each finished
  // line with its CR LF, and the tests expect the count returned to match it, or 0 after an abort.
  int run(int width = 70, int max_lines = 15, bool may_abort = true) {
    return line_editor(visit, width, max_lines, lines, may_abort);
  }
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
  std::vector<std::string> lines;
};

TEST(LineEditor, KeyScriptsAndTheLinesTheyGive) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> lines;  // each with its line end, as posted
    // The cases show a line holds width minus 6 characters: 64 at the default 70 and 74 at 80,
    // while a width of 200 acts as 80.
    int width = 70;
  };
  const std::string x60 = repeat('x', 60);
  const Case cases[] = {
      {"a line ended with Enter, then Ctrl-Z on the empty next line", std::string("hello world\r") + kCtrlZ,
       {"hello world\r\n", "\r\n"}},
      {"Ctrl-Z ends a line that has text; that line ends in CR LF too", std::string("hi there") + kCtrlZ,
       {"hi there\r\n"}},
      {"Ctrl-K saves", std::string("a b") + kCtrlK, {"a b\r\n"}},
      {"Escape saves", std::string("a b") + kEscape, {"a b\r\n"}},
      {"64 characters stay on the line", x60 + " abc" + kCtrlZ, {x60 + " abc\r\n"}},
      {"the space that would be the 65th sends its word to the next line", x60 + " abc " + kCtrlZ,
       {x60 + " ", "abc \r\n"}},
      {"a letter that would be the 65th sends its word to the next line", x60 + " abcde" + kCtrlZ,
       {x60 + " ", "abcde\r\n"}},
      {"a comma ends a word", repeat('x', 63) + ",y," + kCtrlZ, {repeat('x', 63) + ",", "y,\r\n"}},
      {"a word longer than a line leaves a blank line behind it", repeat('w', 65) + kCtrlZ,
       {" ", repeat('w', 65), "\r\n"}},
      {"Tab to the next multiple of 8", std::string("ab\tc") + kCtrlZ, {"ab      c\r\n"}},
      {"Tab on a tab stop moves a whole stop", std::string("abcdefgh\ti") + kCtrlZ, {"abcdefgh        i\r\n"}},
      {"Backspace takes from the word, then from the line", std::string("ab cd\b\b\bx") + kCtrlZ, {"abx\r\n"}},
      {"Backspace never goes back into the line before", std::string("ab\r\b\b\bc") + kCtrlZ, {"ab\r\n", "c\r\n"}},
      {"Delete erases the line and the word", std::string("ab cd") + kDelete + "z" + kCtrlZ, {"z\r\n"}},
      {"other control keys are ignored", std::string("a\x01\x02\x07\x1c\x1f" "b") + kCtrlZ, {"ab\r\n"}},
      {"a width beyond 80 is 80", repeat('y', 74) + kCtrlZ, {repeat('y', 74) + "\r\n"}, 200},
      {"a width of 80 wraps the 75th", repeat('y', 70) + " yyyy" + kCtrlZ, {repeat('y', 70) + " ", "yyyy\r\n"}, 80},
  };
  // Each case gets a fresh Editor, so no key or line carries over; the count returned, the lines
  // and the message text must all agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(c.keys);
    EXPECT_EQ(editor.run(c.width), static_cast<int>(c.lines.size()));
    EXPECT_EQ(editor.lines, c.lines);
    std::string text;
    // The message text is the lines joined in order, line ends included.
    for (const std::string& line : c.lines) text += line;
    EXPECT_EQ(editor.visit.message.text, text);
  }
}

TEST(LineEditor, CtrlCAbortsAtOnce) {
  Editor editor(std::string("first line\rsecond") + kCtrlC + "more" + kCtrlZ);
  // Text left in the message before the run shows that an abort clears it, not only the lines
  // typed.
  editor.visit.message.text = "left over";
  EXPECT_EQ(editor.run(), 0);
  EXPECT_TRUE(editor.lines.empty());
  EXPECT_TRUE(editor.visit.message.text.empty());
  EXPECT_EQ(editor.kit->keys_left(), 5u);  // "more" and Ctrl-Z are not read
}

TEST(LineEditor, TheFifteenthLineEndsTheLetter) {
  std::string fifteen;
  for (int i = 1; i <= 15; ++i) fifteen += "line\r";
  {
    Editor editor(fifteen + "not read");
    EXPECT_EQ(editor.run(), 15);
    EXPECT_EQ(editor.lines, std::vector<std::string>(15, "line\r\n"));
    // The fifteenth Enter ends the letter, so the eight bytes of "not read" stay in the kit.
    EXPECT_EQ(editor.kit->keys_left(), 8u);
  }
  {
    // A word wrapping off the last line is dropped; the line keeps its end.
    std::string keys;
    for (int i = 1; i <= 14; ++i) keys += "\r";
    // The fifteenth line gets 60 x's, a space and "abcd": the "d" is the 65th character, which
    // would wrap "abcd" onto a sixteenth line, so the word is dropped and the editor stops before
    // " efgh".
    keys += repeat('x', 60) + " abcd efgh";
    Editor editor(keys);
    EXPECT_EQ(editor.run(), 15);
    ASSERT_EQ(editor.lines.size(), 15u);
    EXPECT_EQ(editor.lines[14], repeat('x', 60) + " \r\n");
    EXPECT_EQ(editor.kit->keys_left(), 5u);  // " efgh"
  }
  {
    Editor editor(std::string("a\rb\rc\r"));
    // max_lines sets the limit: with 3, the third Enter ends the letter.
    EXPECT_EQ(editor.run(70, 3), 3);
  }
}

TEST(LineEditor, ShowsNumberedLinesAndMovesWrappedWordsOnScreen) {
  const std::string x60 = repeat('x', 60);
  Editor editor(x60 + " abc def\rnext\b\b\b\bnew" + kCtrlZ);
  EXPECT_EQ(editor.run(), 3);
  const VirtualScreen& screen = editor.kit->screen();
  EXPECT_EQ(screen.row_text(1), "");
  EXPECT_EQ(screen.row_text(2), " 1: " + x60);
  EXPECT_EQ(screen.row_text(3), " 2: abc def");
  EXPECT_EQ(screen.row_text(4), " 3: new");
}

// A transfer is paid for: Ctrl-C is refused with a notice, the line is shown
// again and editing goes on where it was.
TEST(LineEditor, TransferRefusesCtrlC) {
  Editor editor(std::string("first\rsec") + kCtrlC + "ond" + kCtrlZ);
  // With may_abort false, Ctrl-C is refused and "sec" is shown again after its number, so "ond"
  // finishes it as "second".
  EXPECT_EQ(editor.run(70, 15, false), 2);
  EXPECT_EQ(editor.lines, (std::vector<std::string>{"first\r\n", "second\r\n"}));
  const std::string shown = editor.kit->screen().text_utf8();
  EXPECT_NE(shown.find("\"You cannot abort the transfer, the deal has already been made.\""), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Use Ctrl-Z to save your message\n 2: second"), std::string::npos) << shown;
}

// Whatever the caller types, the letter holds no control byte but the line
// ends the editor puts in.
TEST(LineEditor, TypedTextCarriesNoControlBytes) {
  std::string keys;
  for (int c = 1; c < 32; ++c) {
    // Every control byte from 1 to 31 but the eight skipped is typed, each followed by an "a", so
    // the 31 a's and the three bytes added next make one 34-character line.
    if (c != 3 && c != 8 && c != 9 && c != 10 && c != 11 && c != 13 && c != 26 && c != 27) keys += static_cast<char>(c);
    keys += "a";
  }
  keys += "\x9b\x80z";
  keys += kCtrlZ;
  Editor editor(keys);
  ASSERT_EQ(editor.run(), 1);
  const std::string& text = editor.visit.message.text;
  ASSERT_GE(text.size(), 2u);
  // The last two bytes are the line end the editor adds; every byte before them must be 32 or
  // more, while bytes above 127 pass through as typed.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    EXPECT_GE(static_cast<unsigned char>(text[i]), 32) << i;
  }
  EXPECT_EQ(text.substr(text.size() - 5), "\x9b\x80z\r\n");
}

}  // namespace
}  // namespace kes
