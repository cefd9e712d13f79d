// The mail composer on a scripted line: the letters it posts, byte for byte,
// for the questions answered and the editor commands typed.
#include <gtest/gtest.h>

#include <string>

#include "league/league_message.h"
#include "mail/composer.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::bare_outbound_record;
using test::LeagueRealm;
using test::local_record;

constexpr int kOwnRealm = 2;
constexpr int kFarRealm = 3;
// Cursor-down and cursor-up as an ANSI terminal sends them. A lone escape cancels popups.
const std::string kDown = "\x1b[B";
const std::string kUp = "\x1b[A";
const std::string kEscape = "\x1b";
constexpr char kCtrlZ[] = "\x1a";

// Each typed line gets a CR LF, then `rest` lines pad the text to kEditorLines lines. This matches
// a full-screen letter, which always carries every editor line.
std::string lines_of(std::initializer_list<std::string> typed, std::string rest = "") {
  std::string text;
  int count = 0;
  for (const std::string& line : typed) {
    text += line + "\r\n";
    ++count;
  }
  for (; count < kEditorLines; ++count) text += rest + "\r\n";
  return text;
}

// A realm of three, the caller Kaelen on account 0 of realm 2.
struct Mailroom {
  // PLAYER.DAT gets three empty records, so accounts 0 to 2 exist; the caller is account 0 of
  // realm 2.
  explicit Mailroom(Graphics graphics) : realm(kOwnRealm) {
    realm.kit->set_graphics(graphics);
    realm.kit->start();
    realm.add_link(1, "Ironwood Keep");
    realm.add_link(kOwnRealm, "Lantern Hollow");
    realm.add_link(kFarRealm, "Duskmoor Reach");
    realm.make_host_accounts(3);
    Visit& visit = realm.visit;
    visit.player.account = 0;
    visit.player.realm = kOwnRealm;
    visit.player.plain_name.set("Kaelen Ashford");
  }

  Visit& visit() { return realm.visit; }
  ScriptedKit& kit() { return *realm.kit; }

  // A mail from Varn of the far realm, as the incoming-message reader sets
  // the block up before the caller answers it.
  void received_mail(const std::string& text) {
    // Gold and an item are set on purpose: a reply that posts a bare record proves the composer
    // cleared them.
    LeagueMessage& m = visit().message;
    m = LeagueMessage{};
    m.action = kActionMail;
    m.gold_delta = 500;
    m.item_number = 3;
    m.item_count = 1;
    m.text = text;
    m.to_realm = kFarRealm;
    m.to_account = 1;
    m.target_account = 1;
    m.from_account = 0;
    m.from_realm = kOwnRealm;
    visit().opponent.plain_name.set("Varn the Grim");
  }

  void compose(MailMode mode, const std::string& keys) {
    // Keys are queued before compose_mail runs, which reads them from the script in order.
    kit().type(keys);
    compose_mail(visit(), mode);
  }

  // An absent outbound file reads as "". Local mail is one file per account, named by account
  // number, for accounts 0 to 2.
  std::string outbound() const { return realm.exists("OUT/KESVAMSG.DAT") ? realm.read("OUT/KESVAMSG.DAT") : ""; }
  bool any_local_file() const { return realm.exists("0.MSG") || realm.exists("1.MSG") || realm.exists("2.MSG"); }

  LeagueRealm realm;
};

// Mixing in Mailroom lets TEST_F bodies call its members directly.
struct Composer : ::testing::Test, Mailroom {
  Composer() : Mailroom(Graphics::Ansi) {}
};

struct PlainComposer : ::testing::Test, Mailroom {
  PlainComposer() : Mailroom(Graphics::Plain) {}
};

// "n" declines quoting, and "/S" on a line saves. Screen row 7 shows the recipient.
TEST_F(Composer, ReplyWithoutQuotingStartsEmptyAndClearsTheStatChanges) {
  received_mail("Well met, friend.\r\nThe road is long.\r\n");
  compose(MailMode::Reply, "n" "Thanks for the letter\r" "/S\r");
  EXPECT_EQ(outbound(), bare_outbound_record(kFarRealm, 1, 0, kOwnRealm, kActionMail,
                                             lines_of({"Thanks for the letter"})));
  EXPECT_FALSE(any_local_file());
  EXPECT_EQ(kit().keys_left(), 0u);
  EXPECT_NE(kit().screen().row_text(7).find("To: Varn the Grim on Duskmoor Reach"), std::string::npos)
      << kit().screen().row_text(7);
}

TEST_F(Composer, ReplyQuotingTheOriginalSendsFromTheHelpPopupOnLine15) {
  received_mail("Well met, friend.\r\nThe road is long.\r\n");
  std::string keys = "y" + kDown + kDown + "\b" + "Fine words.\r";
  for (int line = 4; line < 15; ++line) keys += "\t";
  keys += "\r";  // Enter on line 15 opens the help popup
  keys += "s";
  compose(MailMode::Reply, keys);
  EXPECT_EQ(outbound(), bare_outbound_record(kFarRealm, 1, 0, kOwnRealm, kActionMail,
                                             lines_of({">Well met, friend.", ">The road is long.", "Fine words."}, ">")));
  EXPECT_NE(kit().output().find("Kessavar Editor Help (Use NumPad or Arrow Keys)"), std::string::npos);
  EXPECT_EQ(kit().keys_left(), 0u);
}

// Sending to all posts one outbound record to kEveryone and a local record for accounts 1 and 2,
// skipping the caller on account 0.
TEST_F(Composer, ToEverybodyAnOutboundRecordAndEveryLocalPlayerButTheCaller) {
  compose(MailMode::New, "a" "Hear ye\r" "/s\r");
  const std::string text = lines_of({"Hear ye"});
  EXPECT_EQ(outbound(), bare_outbound_record(kEveryone, kEveryone, 0, kOwnRealm, kActionMail, text));
  EXPECT_FALSE(realm.exists("0.MSG"));
  EXPECT_EQ(realm.read("1.MSG"), local_record(0, kOwnRealm, kActionMail, text));
  EXPECT_EQ(realm.read("2.MSG"), local_record(0, kOwnRealm, kActionMail, text));
  EXPECT_NE(kit().screen().row_text(7).find("To: ALL on ALL BBSs"), std::string::npos)
      << kit().screen().row_text(7);
}

// "b" picks a realm by its position in the league list. A fresh Mailroom per case keeps files from
// earlier cases out. A refused number, 0, an empty answer and "q" all post nothing. The caller's
// own realm gets local mail instead of an outbound record.
TEST_F(Composer, ToARealmByItsNumberInTheList) {
  struct Case {
    const char* name;
    std::string keys;
    int to_realm;  // 0: nothing posted
  };
  const Case cases[] = {
      {"the third realm", "b" "n" "3\r" "hi\r" "/S\r", kFarRealm},
      {"the list first", "b" "y" " " "1\r" "hi\r" "/S\r", 1},
      {"this realm's own number reaches its players", "b" "\r" "2\r" "hi\r" "/S\r", kOwnRealm},
      {"0 quits", "b" "n" "0\r", 0},
      {"nothing typed quits", "b" "n" "\r", 0},
      {"a number beyond the realms is refused like 0", "b" "n" "4\r", 0},
      {"a number beyond 32 bits is refused like 0", "b" "n" "99999999999999999999\r", 0},
      {"Q at the list question quits", "b" "q", 0},
      {"Q at the first question quits", "q", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mailroom fresh(Graphics::Ansi);
    fresh.compose(MailMode::New, c.keys);
    EXPECT_EQ(fresh.kit().keys_left(), 0u);
    if (c.to_realm == 0) {
      EXPECT_EQ(fresh.outbound(), "");
      EXPECT_FALSE(fresh.any_local_file());
    } else if (c.to_realm == kOwnRealm) {
      EXPECT_EQ(fresh.outbound(), "");
      EXPECT_EQ(fresh.realm.read("1.MSG"), local_record(0, kOwnRealm, kActionMail, lines_of({"hi"})));
    } else {
      EXPECT_EQ(fresh.outbound(), bare_outbound_record(c.to_realm, kEveryone, 0, kOwnRealm, kActionMail,
                                                       lines_of({"hi"})));
    }
  }
}

TEST_F(Composer, SlashCommandsAndTheHelpPopup) {
  const std::string keys = std::string("a") +
                           "/C\r" " " +           // colour help, any key; the line is empty again
                           "/x\r" +               // no command: the line is emptied
                           "/?\r" + kEscape +     // the popup, cancelled
                           "/?\r" "c" " " +       // the popup's colour help
                           "first\r" +            // line 2
                           "second" + kUp +       // back to line 1
                           kDown + kDown +        // line 3 (line 2 was left as "second")
                           "/D\r" "/u\r" +        // down to 4, up to 3
                           "third\r" "/S\r";
  compose(MailMode::New, keys);
  EXPECT_EQ(kit().keys_left(), 0u);
  EXPECT_EQ(outbound(), bare_outbound_record(kEveryone, kEveryone, 0, kOwnRealm, kActionMail,
                                             lines_of({"first", "second", "third"})));
  const std::string output = kit().output();
  std::size_t helps = 0;
  // Counts every "Color Help Screen" in the output: one from /C and one from the popup.
  for (std::size_t at = output.find("Color Help Screen"); at != std::string::npos;
       at = output.find("Color Help Screen", at + 1)) {
    ++helps;
  }
  EXPECT_EQ(helps, 2u);
  EXPECT_EQ(kit().colour_delimiter(), '`');
}

TEST_F(Composer, AbortAndQuitPostNothing) {
  // "/a" abandons the letter, posting neither outbound nor local mail.
  compose(MailMode::New, "a" "half a letter\r" "/a\r");
  EXPECT_EQ(kit().keys_left(), 0u);
  EXPECT_EQ(outbound(), "");
  EXPECT_FALSE(any_local_file());
}

// The line drops in the middle of a letter: nothing is posted.
TEST_F(Composer, HangUpWhileWritingPostsNothing) {
  // The script runs out mid-line, so the session exits. The hook must fire exactly once and
  // nothing may be posted.
  int exits = 0;
  kit().set_before_exit([&] { ++exits; });
  EXPECT_THROW(compose(MailMode::New, "a" "half a letter\r" "and no"), KitExited);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(outbound(), "");
  EXPECT_FALSE(any_local_file());
}

// The plain line editor saves on Ctrl-Z. Unlike the full-screen editor, it posts only the typed
// lines, with no padding.
TEST_F(PlainComposer, TheLineEditorWritesTheLetter) {
  compose(MailMode::New, std::string("a") + "Hear ye, hear ye\r" + "all of you" + kCtrlZ);
  const std::string text = "Hear ye, hear ye\r\nall of you\r\n";
  EXPECT_EQ(outbound(), bare_outbound_record(kEveryone, kEveryone, 0, kOwnRealm, kActionMail, text));
  const std::string shown = kit().screen().text_utf8();
  EXPECT_NE(shown.find("Use Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)\n"
                       "To: ALL on ALL BBSs\n\n\n 1: Hear ye, hear ye\n 2: all of you"),
            std::string::npos)
      << shown;
}

TEST_F(PlainComposer, AReplyQuotesNothingWithoutTheFullScreenEditor) {
  received_mail("Well met.\r\n");
  // Even with "y" to quoting, the plain editor starts empty, so only "Thanks" is sent.
  compose(MailMode::Reply, std::string("y") + "Thanks" + kCtrlZ);
  EXPECT_EQ(outbound(), bare_outbound_record(kFarRealm, 1, 0, kOwnRealm, kActionMail, "Thanks\r\n"));
}

TEST_F(PlainComposer, CtrlCAbandonsTheLetter) {
  // \x03 is Ctrl-C, which abandons the letter.
  compose(MailMode::New, "a" "Hear ye\r\x03");
  EXPECT_EQ(outbound(), "");
  EXPECT_FALSE(any_local_file());
}

// Text from another realm reaches this caller's terminal without its
// control bytes, and the reply carries none of them on.
TEST_F(Composer, EscapeSequencesFromOtherRealmsReachNoTerminal) {
  received_mail("Hi\x1b[?1049h there\x1b]2;pwned\x07\r\nline2\r\n");
  visit().opponent.plain_name.set("Evil\x1b[?25lName");
  realm.visit.league.links[2].link_name = "Dusk\x1b]0;x\x07moor";
  compose(MailMode::Reply, "y" + kDown + kDown + "\b" + "typed \x1b" + "x" + "\r" + "\b/S\r");
  const std::string output = kit().output();
  for (const char* hostile : {"\x1b[?1049h", "\x1b]", "\x1b[?25l", "\x07"}) {
    EXPECT_EQ(output.find(hostile), std::string::npos) << hostile;
  }
  EXPECT_EQ(outbound(), bare_outbound_record(kFarRealm, 1, 0, kOwnRealm, kActionMail,
                                             lines_of({">Hi [?1049h there ]2;pwned ", ">line2", "typed x", ""}, ">")));
  EXPECT_NE(kit().screen().row_text(7).find("To: Evil [?25lName on Dusk ]0;x moor"), std::string::npos)
      << kit().screen().row_text(7);
}

// Each buffer is ">" plus up to 70 characters: a longer line goes on in the next buffer. A CR LF
// or LF CR pair is one break, while a lone CR or LF becomes a blank. A zero byte ends the text,
// and ESC and DEL become blanks.
TEST(QuoteLines, CutAtLineBreaksIntoFifteenBuffers) {
  struct Case {
    const char* name;
    std::string original;
    std::vector<std::string> first;  // the first lines; the rest hold ">"
  };
  const std::string seventy(70, 's');
  const Case cases[] = {
      {"CR LF and LF CR both break", "one\r\ntwo\n\rthree", {">one", ">two", ">three"}},
      {"a lone CR or LF is a blank", "a\rb\nc", {">a b c"}},
      {"an empty text", "", {">"}},
      {"a line that fills the buffer", seventy + "\r\nnext", {">" + seventy, ">next"}},
      {"a longer line goes on in the next buffer", seventy + "tail\r\nnext", {">" + seventy, ">tail", ">next"}},
      {"the text ends at a zero byte", std::string("ab\0cd", 5), {">ab"}},
      {"control bytes become blanks", "a\x1b[2Jb\x7f", {">a [2Jb "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = quote_lines(c.original);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], i < c.first.size() ? c.first[i] : ">") << i;
    }
  }
}

TEST(QuoteLines, FifteenLinesAtMost) {
  std::string sixteen;
  for (int i = 1; i <= 16; ++i) sixteen += "line " + std::to_string(i) + "\r\n";
  auto lines = quote_lines(sixteen);
  EXPECT_EQ(lines[14], ">line 15");

  const std::string long_text(2000, 'q');
  // 2000 characters overflow every buffer, so each holds a full 70 and the rest is dropped.
  lines = quote_lines(long_text);
  for (const std::string& line : lines) EXPECT_EQ(line, ">" + std::string(70, 'q'));

}

TEST(RealmAtPosition, CountsTheRealmsOfTheTableFromOne) {
  LeagueTable league;
  for (int number : {4, 7, 9}) league.links.push_back({"1:1/1", static_cast<std::int16_t>(number), "x"});
  // Positions count from 1 into the table order (4, 7, 9). Zero, negative and past-the-end
  // positions, up to the int32 maximum, give no realm.
  const struct {
    std::int32_t position;
    std::optional<std::int16_t> realm;
  } cases[] = {{0, std::nullopt}, {1, 4}, {3, 9}, {4, std::nullopt}, {-1, std::nullopt}, {2147483647, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(realm_at_position(league, c.position), c.realm) << c.position;
}

TEST_F(Composer, EditorHelpGivesTheKeyOfTheChosenItem) {
  const struct {
    EditorHelpKind kind;
    std::string keys;
    int key;
  } cases[] = {
      {EditorHelpKind::Mail, "a", 'A'},
      {EditorHelpKind::Mail, "?", '?'},
      {EditorHelpKind::Mail, kDown + kDown + "\r", 'C'},
      {EditorHelpKind::Mail, kEscape, 0},
      {EditorHelpKind::Field, "s", 'S'},
      {EditorHelpKind::Field, "a", 0},  // no abort item: the key does nothing
      {EditorHelpKind::Field, kDown + "\r", 'C'},
  };
  for (const auto& c : cases) {
    kit().type(c.keys);
    // In the field help "a" does nothing, so a queued escape closes it, giving 0.
    if (c.kind == EditorHelpKind::Field && c.keys == "a") kit().type(kEscape);
    EXPECT_EQ(editor_help(visit(), c.kind), c.key) << c.keys;
  }
  EXPECT_EQ(kit().keys_left(), 0u);
  // With plain graphics the help shows nothing and returns 0. take_output clears the earlier
  // output so the emptiness check applies only to this call.
  kit().set_graphics(Graphics::Plain);
  kit().take_output();
  EXPECT_EQ(editor_help(visit(), EditorHelpKind::Mail), 0);
  EXPECT_EQ(kit().output(), "");
}

}  // namespace
}  // namespace kes
