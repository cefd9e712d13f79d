// Writing mail in the demo realm through the real program: the records it
// leaves in OUT/KESVAMSG.DAT and the local message files, byte for byte, and
// what the caller sees of the editors.
#include <gtest/gtest.h>

#include <string>

#include "store/bytes.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"

namespace kes::test {
namespace {

// Seeing this text on screen is taken to mean the caller is back at the main menu and the program
// waits for a choice.
constexpr std::string_view kMainMenu = ")ourney back";
// The visiting caller's account; every record built below names it as the sender, and a mail to
// everybody leaves this account without a message file.
constexpr int kCaller = 0;   // Kaelen Ashford
// The caller's own realm, written as the sender's realm in both record layouts; a mail to a
// warrior of this realm goes to a local file, not outbound.
constexpr int kOwnRealm = 2;  // Lantern Hollow
// Accounts 0 to 4; a message file is looked for under each of these numbers.
constexpr int kAccounts = 5;

// Gives the two-byte little-endian form that the record fields use, so -5 becomes 0xFB 0xFF; the
// value is cast to int16 first, so it must lie in -32768..32767 to come through unchanged.
std::string le16(int value) {
  std::string bytes(2, '\0');
  write_i16le(reinterpret_cast<Byte*>(bytes.data()), static_cast<std::int16_t>(value));
  return bytes;
}

// The full-screen editor saves all 15 lines, each blank one as a bare CRLF; one typed line of 19
// characters gives 21 + 14 × 2 = 49 bytes of text.
std::string fifteen_lines(std::initializer_list<std::string> typed) {
  std::string text;
  int count = 0;
  for (const std::string& line : typed) {
    text += line + "\r\n";
    ++count;
  }
  // Lines beyond 15 are kept, and no padding is added after them.
  for (; count < 15; ++count) text += "\r\n";
  return text;
}

// A mail with no value fields, as the outbound file holds it.
std::string outbound_mail(int to_realm, int to_account, const std::string& text) {
  // Outbound layout: recipient realm, recipient account, sender account, sender realm, a 0x01
  // byte, '*', then the text length and the text; -5 in a recipient field addresses ALL.
  return le16(to_realm) + le16(to_account) + le16(kCaller) + le16(kOwnRealm) + "\x01" "*" +
         le16(static_cast<int>(text.size())) + text;
}

// The same mail as a local message file holds it.
std::string local_mail(const std::string& text) {
  // A local file belongs to one account, so its record has no recipient fields; 30 zero bytes sit
  // where the outbound record has its '*'.
  return le16(kCaller) + le16(kOwnRealm) + "\x01" + std::string(30, '\0') + le16(static_cast<int>(text.size())) +
         text;
}

void type_and_wait(PtySession& door, std::string_view keys, std::string_view shown) {
  // The mark is taken before the keys go out, so the wait matches only output that follows them
  // and not the same text already on screen.
  const auto mark = type_when_waiting(door, keys);
  ASSERT_TRUE(door.wait_for_after(mark, shown));
}

// The full-screen editor's line `line` is being edited (its field is
// highlighted) and shows `text`; no popup covers it.
testing::AssertionResult editing(PtySession& door, int line, std::string_view text = "") {
  const int row = line + 8;
  return door.wait_until(
      [&](const VirtualScreen& screen) {
        // Attribute 0x21 at column 5 marks the field being edited; the popup test keeps a line
        // drawn under the help screen from counting as edited.
        return screen.attr_at(row, 5) == 0x21 && screen.row_utf8(row).find(text) != std::string::npos &&
               !screen.contains("Kessavar Editor Help");
      },
      "editing line " + std::to_string(line) + " showing \"" + std::string(text) + "\"");
}

void type_and_edit(PtySession& door, std::string_view keys, int line, std::string_view text = "") {
  type_when_waiting(door, keys);
  ASSERT_TRUE(editing(door, line, text));
}

std::string outbound_file(const DemoRealm& realm) {
  // A missing outbound file reads as empty, so a test that expects nothing posted compares against
  // "".
  return realm.program_has("OUT/KESVAMSG.DAT") ? realm.program_file("OUT/KESVAMSG.DAT") : std::string();
}

bool any_message_file(const DemoRealm& realm) {
  for (int account = 0; account < kAccounts; ++account) {
    if (realm.program_has(std::to_string(account) + ".MSG")) return true;
  }
  return false;
}

void journey_back(PtySession& door) {
  // Main-menu key that ends the visit; the program must then exit with status 0.
  type_when_waiting(door, "j");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(MailVisit, ToARealmAndToEverybody) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));

  type_and_wait(door, "s", "Send to a ");
  type_and_wait(door, "b", "Do you want to view the list of BBSs (");
  type_and_wait(door, "y", "Press any key to continue");
  EXPECT_TRUE(door.shows("3) - Duskmoor Reach"));
  type_and_wait(door, " ", "Enter the number of the BBS");
  type_and_edit(door, "3\r", 1);
  EXPECT_NE(door.row(7).find("To: ALL on Duskmoor Reach"), std::string::npos) << door.dump();
  type_and_edit(door, "Greetings, Duskmoor!\r", 2);
  type_and_wait(door, "/S\r", kMainMenu);
  // BBS 3 with ALL accounts; its realm is not the caller's own, so no local file is written.
  const std::string to_realm = outbound_mail(3, -5, fifteen_lines({"Greetings, Duskmoor!"}));
  EXPECT_EQ(outbound_file(realm), to_realm);
  EXPECT_FALSE(any_message_file(realm));

  type_and_wait(door, "s", "Send to a ");
  type_and_edit(door, "a", 1);
  EXPECT_NE(door.row(7).find("To: ALL on ALL BBSs"), std::string::npos) << door.dump();
  type_and_wait(door, "Hear ye, all realms", "realms");
  type_and_wait(door, "\r/s\r", kMainMenu);
  const std::string text = fifteen_lines({"Hear ye, all realms"});
  // The second mail is appended after the first; a mail to everybody goes outbound with -5 in both
  // recipient fields and also into local files.
  EXPECT_EQ(outbound_file(realm), to_realm + outbound_mail(-5, -5, text));
  EXPECT_FALSE(realm.program_has("0.MSG"));  // not to the writer himself
  // Each other account of the realm gets exactly one local record with the same text.
  for (int account = 1; account < kAccounts; ++account) {
    EXPECT_EQ(realm.program_file(std::to_string(account) + ".MSG"), local_mail(text)) << account;
  }
  journey_back(door);
}

// The league lookup finds the warrior by a part of his name.
TEST(MailVisit, ToAWarriorOfAnotherRealmAndOfThisOne) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));

  type_and_wait(door, "s", "Send to a ");
  type_and_wait(door, "p", "Do you want to view the list of players (");
  type_and_wait(door, "n", "Enter the name of the person you want to send mail to:");
  // "varn" is only part of the name; the lookup offers the full name for confirmation.
  type_and_wait(door, "varn\r", "Do you mean ");
  EXPECT_TRUE(door.shows("Do you mean Varn the Grim on Duskmoor Reach")) << door.dump();
  type_and_edit(door, "y", 1);
  EXPECT_NE(door.row(7).find("To: Varn the Grim on Duskmoor Reach"), std::string::npos) << door.dump();
  type_and_edit(door, "Your blade is dull.\r", 2);
  type_and_wait(door, "/S\r", kMainMenu);
  // Varn the Grim is account 0 on realm 3.
  const std::string to_varn = outbound_mail(3, 0, fifteen_lines({"Your blade is dull."}));
  EXPECT_EQ(outbound_file(realm), to_varn);
  EXPECT_FALSE(any_message_file(realm));

  type_and_wait(door, "s", "Send to a ");
  type_and_wait(door, "\r", "Do you want to view the list of players (");  // Enter: a player
  type_and_wait(door, "y", "to cancel");  // the demo league lists over several pages
  EXPECT_TRUE(door.shows("Mirela Thorn")) << door.dump();
  type_and_wait(door, " ", "Press any key to continue");
  type_and_wait(door, " ", "Enter the name of the person you want to send mail to:");
  type_and_wait(door, "MIRELA\r", "Do you mean ");
  type_and_edit(door, "y", 1);
  EXPECT_NE(door.row(7).find("To: Mirela Thorn on Lantern Hollow"), std::string::npos) << door.dump();
  type_and_edit(door, "Home soon.\r", 2);
  type_and_wait(door, "/S\r", kMainMenu);
  // Mirela is on the caller's own realm, so the outbound file keeps only the mail to Varn and her
  // mail lands in 1.MSG.
  EXPECT_EQ(outbound_file(realm), to_varn);
  EXPECT_EQ(realm.program_file("1.MSG"), local_mail(fifteen_lines({"Home soon."})));
  journey_back(door);
}

TEST(MailVisit, ARealmNumberBeyondTheLeagueIsRefusedLikeZero) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  // Both numbers bring the caller straight back to the main menu without opening an editor, and
  // nothing is posted.
  for (const char* number : {"4\r", "0\r"}) {
    type_and_wait(door, "s", "Send to a ");
    type_and_wait(door, "b", "Do you want to view the list of BBSs (");
    type_and_wait(door, "n", "Enter the number of the BBS");
    type_and_wait(door, number, kMainMenu);
  }
  EXPECT_EQ(outbound_file(realm), "");
  journey_back(door);
}

TEST(MailVisit, APlainCallerWritesWithTheLineEditor) {
  DemoRealm realm({.plain = true});
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_and_wait(door, "s", "Send to a ");
  type_and_wait(door, "a", " 1: ");
  EXPECT_TRUE(door.shows("Use Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)"));
  EXPECT_TRUE(door.shows("To: ALL on ALL BBSs"));
  const std::string first(60, 'w');
  type_and_wait(door, first + " over the edge\r", " 3: ");
  EXPECT_TRUE(door.shows(" 2: over the edge")) << door.dump();
  type_and_wait(door, "last", "last");
  type_and_wait(door, "\x1a", kMainMenu);
  // The wrap shows only on screen: the saved text keeps the typed line whole, and the line editor
  // saves just the typed lines, unpadded to 15.
  const std::string text = first + " over the edge\r\nlast\r\n";
  EXPECT_EQ(outbound_file(realm), outbound_mail(-5, -5, text));
  // Account 3 is checked as one of the local copies of a mail to everybody.
  EXPECT_EQ(realm.program_file("3.MSG"), local_mail(text));
  journey_back(door);
}

TEST(MailVisit, SlashCommandsTheHelpPopupAndAbort) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_and_wait(door, "s", "Send to a ");
  type_and_edit(door, "a", 1);
  type_and_edit(door, "A line to keep\r", 2);

  type_and_wait(door, "/C\r", "Press any key to continue");
  std::string rule;
  // The box rule is 27 box-drawing characters on each side of the title.
  for (int i = 0; i < 27; ++i) rule += "─";
  EXPECT_EQ(door.row(2).find("  ┌" + rule + " Color Help Screen " + rule), 0u) << door.dump();
  EXPECT_EQ(door.row(4).find("  │  following color names in back-quotes (e.g. `red`) within your message. "), 0u)
      << door.dump();
  type_and_edit(door, " ", 2, " 2- ░░░");
  EXPECT_NE(door.row(9).find(" 1- A line to keep"), std::string::npos) << door.dump();

  type_and_wait(door, "/?\r", "Kessavar Editor Help (Use NumPad or Arrow Keys)");
  EXPECT_TRUE(door.wait_for("/S Save Message"));
  EXPECT_TRUE(door.wait_for("Up Arrow or <Shift-Tab> Previous Line"));
  type_and_edit(door, "\x1b", 2, " 2- ░░░");  // cancelled: back on line 2

  type_and_wait(door, "/q\r", "- /q");
  ASSERT_TRUE(editing(door, 2, " 2- ░░░"));  // no command: the line is emptied
  // /A abandons the mail: nothing goes outbound and no message file appears.
  type_and_wait(door, "/A\r", kMainMenu);
  EXPECT_EQ(outbound_file(realm), "");
  EXPECT_FALSE(any_message_file(realm));
  journey_back(door);
}

// An Escape or a whole escape sequence typed into a letter never reaches
// its text, and so never reaches another caller's terminal.
TEST(MailVisit, EscapeTypedIntoALetterStaysOut) {
  DemoRealm realm;
  ASSERT_TRUE(realm.made);
  PtySession door(realm.visit());
  ASSERT_TRUE(door.wait_for(kMainMenu));
  type_and_wait(door, "s", "Send to a ");
  type_and_edit(door, "a", 1);
  type_and_wait(door, "one", "one");
  // A lone Escape changes nothing on the line; "one" is still shown.
  type_and_wait(door, "\x1b", "one");
  // A screen-clear sequence, then an OSC title sequence ended by BEL: the BEL does not appear in
  // the saved text either.
  type_and_edit(door, "\x1b[2J\x1b]0;title\x07two\r", 2);
  type_and_wait(door, "/S\r", kMainMenu);
  // The Escape of an unknown sequence is dropped; what follows it is text.
  EXPECT_EQ(outbound_file(realm), outbound_mail(-5, -5, fifteen_lines({"one]0;titletwo"})));
  journey_back(door);
}

// After a hang-up the caller's record must be saved as off-line with his gold unchanged in both
// player files, and his node file must be gone.
void expect_saved(const DemoRealm& realm) {
  const std::string players = realm.host_file("PLAYER.DAT");
  EXPECT_EQ(host_number(players, kCaller, "on_now"), 0);
  EXPECT_EQ(host_number(players, kCaller, "gold"), 5000);
  EXPECT_EQ(realm_number(realm.program_file("BBSDATA.2"), kCaller, "gold"), 5000);
  EXPECT_FALSE(realm.program_has("ZOQ_IGMS.1"));
}

TEST(MailVisit, HangUpWhileComposingPostsNothing) {
  // Runs once with each editor, each time in a fresh demo realm.
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "line editor" : "full-screen editor");
    DemoRealm realm({.plain = plain});
    ASSERT_TRUE(realm.made);
    PtySession door(realm.visit());
    ASSERT_TRUE(door.wait_for(kMainMenu));
    type_and_wait(door, "s", "Send to a ");
    if (plain) {
      type_and_wait(door, "a", " 1: ");
    } else {
      type_and_edit(door, "a", 1);
    }
    if (plain) {
      type_and_wait(door, "A first line\r", " 2: ");
    } else {
      type_and_edit(door, "A first line\r", 2);
    }
    type_and_wait(door, "and half", "half");
    // The line "and half" is still unfinished when the line drops.
    door.hang_up();
    // Only that the program ended is checked; no exit code is required after a hang-up.
    ASSERT_TRUE(door.wait_exit_status());
    EXPECT_EQ(outbound_file(realm), "");
    EXPECT_FALSE(any_message_file(realm));
    expect_saved(realm);
  }
}

}  // namespace
}  // namespace kes::test
