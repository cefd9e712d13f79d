// The caller's message file read through the scripted kit: each fixture is a
// file of local records; the tests read the warrior saved in PLAYER.DAT and
// what reached the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "combat/battles.h"
#include "combat/random.h"
#include "league/incoming_messages.h"
#include "league/message_records.h"
#include "shell/background.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// Match the realm numbers in the league links set up by Reader.
constexpr int kOwnRealm = 2;
constexpr int kSenderRealm = 1;

// Starts from a zero-filled buffer of the record size, so any byte the layout does not write stays
// 0.
std::string encoded(std::span<const RecordField> layout, std::size_t size, const PlayerRecord& record) {
  std::string bytes(size, '\0');
  encode_record(layout, record, std::span<Byte>(reinterpret_cast<Byte*>(bytes.data()), size));
  return bytes;
}

// Printable text of everything sent: escape sequences left out.
std::string plain(const std::string& output) {
  std::string out;
  for (std::size_t i = 0; i < output.size(); ++i) {
    // Drops an ESC [ sequence: parameter bytes are skipped up to the final byte in '@'..'~', which
    // the loop's ++i then skips. An ESC not followed by '[' is kept.
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= '@' && output[i] <= '~')) ++i;
      continue;
    }
    out += output[i];
  }
  return out;
}

// Baseline warrior values; each case's expected numbers start from these.
struct Caller {
  std::int32_t gold = 500;
  std::int32_t bank_gold = 1999;
  std::int16_t hit_points = 250;
  std::int16_t max_hit_points = 300;
  std::int16_t level = 5;
  std::int16_t gems = 10;
  std::int16_t strength = 68;
  std::int16_t defense = 45;
};

// Account 0 of realm 1, whose record in BBSDATA.1 Reader names Gorrik.
LeagueMessage from_gorrik(const char* text) {
  LeagueMessage m;
  m.from_account = 0;
  m.from_realm = kSenderRealm;
  m.text = text;
  return m;
}

// One visit over a temp directory used as both program and host directory, with the sender realm's
// files and a PLAYER.DAT where the caller is record 0 and another warrior is record 1.
struct Reader {
  // visit is built on *kit, so kit must stay declared before visit.
  explicit Reader(const Caller& c = {}, std::string keys = "") : kit(make_scripted_kit(Graphics::Ansi)), visit(*kit) {
    kit->start();
    visit.paths.program_dir = dir.path();
    visit.paths.host_dir = dir.path();
    visit.league.own_realm = kOwnRealm;
    visit.league.links = {{"1:9/1", kSenderRealm, "North Keep"}, {"1:9/2", kOwnRealm, "Test Realm"}};
    PlayerRecord& p = visit.player;
    p.name.set("Kaelen");
    p.plain_name.set("Kaelen");
    p.real_name.set("Demo Player");
    p.gold = c.gold;
    p.bank_gold = c.bank_gold;
    p.hit_points = c.hit_points;
    p.max_hit_points = c.max_hit_points;
    p.level = c.level;
    p.gems = c.gems;
    p.strength = c.strength;
    p.defense = c.defense;
    p.realm = kOwnRealm;
    p.account = 0;
    visit.warrior_loaded = true;
    PlayerRecord gorrik;
    gorrik.name.set("Gorrik");
    gorrik.realm = kSenderRealm;
    dir.write("BBSDATA.1", encoded(kRealmLayout, kRealmRecordSize, gorrik));
    dir.write("DESCDATA.1", encoded(kDescriptionLayout, kDescriptionRecordSize, gorrik));
    // Another warrior of this realm, whose record nothing may touch.
    PlayerRecord other;
    other.name.set("Sable Wren");
    other.gold = 777;
    // Record 1, with 777 gold, is the one every test checks was left alone.
    dir.write("PLAYER.DAT", encoded(kWarriorLayout, kWarriorRecordSize, p) +
                                encoded(kWarriorLayout, kWarriorRecordSize, other));
    kit->type(keys);
  }

  // Replaces 0.MSG with the records in order.
  void messages(const std::vector<LeagueMessage>& records) const {
    std::string bytes;
    for (const LeagueMessage& m : records) bytes += encode_local_record(m);
    dir.write("0.MSG", bytes);
  }

  // Reads; false when the line dropped (the script ran out of keys).
  bool read() {
    // Only KitExited counts as a dropped line; any other exception fails the test.
    try {
      read_incoming_messages(visit);
      return true;
    } catch (const KitExited&) {
      return false;
    }
  }

  // Reads the value on disk, not in visit.player: offset = account * record size + the field's
  // offset, as a 16- or 32-bit little-endian value by the field's width.
  std::int32_t saved(std::string_view field, int account = 0) const {
    const std::string bytes = dir.read("PLAYER.DAT");
    const std::span<const RecordField> f = field_named(kWarriorLayout, field);
    const auto* at = reinterpret_cast<const Byte*>(bytes.data()) + account * kWarriorRecordSize + f[0].offset;
    if (f[0].width == 2) return read_i16le(at);
    return read_i32le(at);
  }

  std::string shown() const { return plain(kit->output()); }

  test::TempDir dir;
  std::unique_ptr<ScriptedKit> kit;
  Visit visit;
};

TEST(IncomingMessages, EventLettersAppliedSavedAndReported) {
  struct Case {
    const char* name;
    Caller caller;
    LeagueMessage message;
    std::string_view field;
    std::int32_t saved;
    const char* report;  // nullptr: no change report
    const char* signer;
  };
  auto with = [](LeagueMessage m, auto set) {
    set(m);
    return m;
  };
  // clean: 250 → 350 hit points and 300 → 360 maximum, and the keyword also matches in lower case.
  // cap: 31990 stops at 32000. rob: 1999 - 599 = 1400. miracle4: 1000 + 150. An empty bank loses
  // nothing and gets no report. 500 gold losing 800 reports only the 500 held.
  const Case cases[] = {
      {"clean", {}, with(from_gorrik("CLEAN"), [](auto& m) { m.hit_points_delta = 40; m.max_hit_points_delta = 20; }),
       "hit_points", 350, "You gained 60 maximum hit point(s).", "Peasant Boy"},
      {"clean lower case", {}, with(from_gorrik("clean"), [](auto& m) { m.hit_points_delta = 40; m.max_hit_points_delta = 20; }),
       "max_hit_points", 360, "You gained 100 hit point(s).", "Peasant Boy"},
      {"cap", {.hit_points = 31990}, with(from_gorrik("CLEAN"), [](auto& m) { m.hit_points_delta = 40; }),
       "hit_points", 32000, "You gained 10 hit point(s).", "Peasant Boy"},
      {"rob", {}, with(from_gorrik("ROB"), [](auto& m) { m.bank_delta = 30; }),
       "bank_gold", 1400, "You lost 599 gold from your bank account.", "Bank Courier"},
      {"miracle4", {.bank_gold = 1000}, with(from_gorrik("MIRACLE4"), [](auto& m) { m.bank_delta = 10; }),
       "bank_gold", 1150, "You gained 150 gold to your bank account.", "Peasant"},
      {"bomb on an empty bank", {.bank_gold = 0}, with(from_gorrik("BOMB"), [](auto& m) { m.bank_delta = 50; }),
       "bank_gold", 0, nullptr, "Peasant"},
      {"500 gold losing 800", {}, with(from_gorrik("Take this"), [](auto& m) { m.gold_delta = -800; }),
       "gold", 0, "You lost 500 gold on hand", "Gorrik"},
      {"all zero", {}, from_gorrik("Greetings\r\n"), "gold", 500, nullptr, "Gorrik"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two keys for the letter's pauses.
    Reader reader(c.caller, "  ");
    reader.messages({c.message});
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.saved(c.field), c.saved);
    const std::string shown = reader.shown();
    EXPECT_NE(shown.find(std::string("From: ") + c.signer + " on North Keep"), std::string::npos) << shown;
    const bool reported = shown.find("Your information has been updated") != std::string::npos;
    EXPECT_EQ(reported, c.report != nullptr) << shown;
    if (c.report != nullptr) {
      EXPECT_NE(shown.find(c.report), std::string::npos) << shown;
    }
    // A read that completes leaves none of the message, progress or position files behind.
    EXPECT_FALSE(reader.dir.exists("0.MSG"));
    EXPECT_FALSE(reader.dir.exists("0.TMP"));
    EXPECT_FALSE(reader.dir.exists("0.POS"));
    EXPECT_EQ(reader.saved("gold", 1), 777);
  }
}

TEST(IncomingMessages, MailShowsItsTextAppliesAmountsAndOffersAReply) {
  LeagueMessage mail = from_gorrik("DONATE");
  mail.action = kActionMail;
  mail.bank_delta = 10;
  // Two pauses and 'n' to the reply question; keys_left 0 shows each key was taken.
  Reader reader({}, "  n");
  reader.messages({mail});
  ASSERT_TRUE(reader.read());
  const std::string shown = reader.shown();
  // A bare keyword without a line end shows no text line.
  EXPECT_EQ(shown.find("DONATE"), std::string::npos);
  EXPECT_NE(shown.find("From: Gorrik on North Keep"), std::string::npos);
  EXPECT_NE(shown.find("You gained 10 gold to your bank account."), std::string::npos);
  EXPECT_NE(shown.find("Do you want to reply to this message"), std::string::npos);
  // 1999 + 10 = 2009.
  EXPECT_EQ(reader.saved("bank_gold"), 2009);
  EXPECT_EQ(reader.kit->keys_left(), 0u);
}

// Y answers the mail at once; Enter at the next one goes on.
TEST(IncomingMessages, AReplyGoesBackToTheSenderAndEnterGoesOn) {
  LeagueMessage mail = from_gorrik("Come and fight!\r\n");
  mail.action = kActionMail;
  mail.gold_delta = 50;
  LeagueMessage second = from_gorrik("Well?\r\n");
  second.action = kActionMail;
  // The first pauses, then 'y' to reply; the reply text "Never!" is saved with /S, and the rest
  // goes to the second letter.
  Reader reader({}, std::string("  y") + "n" + "Never!\r" + "/S\r" + " \r");
  reader.messages({mail, second});
  ASSERT_TRUE(reader.read());
  EXPECT_EQ(reader.kit->keys_left(), 0u);
  LeagueMessage reply;
  const std::string out = reader.dir.read("OUT/KESVAMSG.DAT");
  // Exactly one outbound record fills the file.
  ASSERT_EQ(decode_outbound_record(out, reply).size, out.size());
  EXPECT_EQ(reply.to_realm, kSenderRealm);
  EXPECT_EQ(reply.to_account, 0);
  EXPECT_EQ(reply.from_realm, kOwnRealm);
  EXPECT_EQ(reply.from_account, 0);
  EXPECT_EQ(reply.action, kActionMail);
  EXPECT_EQ(reply.gold_delta, 0);  // the gift does not travel back
  EXPECT_NE(reply.text.find("Never!"), std::string::npos);
  EXPECT_NE(reader.shown().find("Well?"), std::string::npos);
  EXPECT_EQ(reader.saved("gold"), 550);
}

// Every slot is full: the report says there was no room instead of telling
// of a gift that never arrived.
TEST(IncomingMessages, AGiftForAFullInventoryIsNotReportedAsReceived) {
  LeagueMessage gift = from_gorrik("A gift\r\n");
  gift.gold_delta = 5;
  gift.item_number = 3;
  gift.item_count = 2;
  Reader reader({}, "  ");
  // Every item slot is taken before the read; the gold still arrives (500 + 5) but item 3 does
  // not.
  reader.visit.player.item_number.fill(1);
  reader.messages({gift});
  ASSERT_TRUE(reader.read());
  const std::string shown = reader.shown();
  EXPECT_NE(shown.find("You do not have any room to carry another item!"), std::string::npos);
  EXPECT_EQ(shown.find("You received a"), std::string::npos);
  EXPECT_EQ(reader.saved("gold"), 505);
  EXPECT_EQ(std::count(reader.visit.player.item_number.begin(), reader.visit.player.item_number.end(), 3), 0);
}

TEST(IncomingMessages, OnlyTheFirst1051CharactersAreLookedAt) {
  std::string text;
  // Each line is 71 characters plus CRLF, 73 bytes. Fourteen lines ('a' to 'n') take 1,022 bytes,
  // so the 'o' line starts at 1,022, and its end lies past 1,051: it is cut short and not shown.
  for (char c = 'a'; c < 'a' + 15; ++c) text += std::string(71, c) + "\r\n";
  LeagueMessage mail = from_gorrik(text.c_str());
  mail.action = kActionMail;
  Reader reader({}, " n");
  reader.messages({mail});
  ASSERT_TRUE(reader.read());
  const std::string shown = reader.shown();
  EXPECT_NE(shown.find(std::string(71, 'n')), std::string::npos);
  EXPECT_EQ(shown.find(std::string(71, 'o')), std::string::npos);
}

TEST(IncomingMessages, LinesEndAtEitherPairAndTheRestIsNotShown) {
  // Both CRLF and LFCR end a line. The unterminated "tail" is dropped, and a text with no line end
  // gives no lines.
  const auto lines = message_lines("one\n\rtwo\r\n\r\nfour\n\r\n\rtail");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "four");
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(message_lines("CLEAN").empty());
}

TEST(IncomingMessages, LossesStopAtWhatTheCallerHas) {
  PlayerRecord p;
  p.gold = 500;
  p.gems = 3;
  p.hit_points = 32000;
  p.experience = 2147483000;
  LeagueMessage m;
  m.gold_delta = -800;
  m.gems_delta = -2;
  m.hit_points_delta = 32000;
  m.experience_delta = 2147483000;
  // Losses clamp to what is held: the gold ends at 0 and the message's gold_delta is rewritten to
  // -500, while gems go 3 - 2 = 1 with their delta kept. Gains saturate at 32767 and 2147483647.
  apply_message_values(m, p);
  EXPECT_EQ(p.gold, 0);
  EXPECT_EQ(m.gold_delta, -500);
  EXPECT_EQ(p.gems, 1);
  EXPECT_EQ(m.gems_delta, -2);
  EXPECT_EQ(p.hit_points, 32767);  // gains stop at the field's range
  EXPECT_EQ(p.experience, 2147483647);
}

TEST(IncomingMessages, HostileFilesNeverCrashNorTouchAnotherWarrior) {
  LeagueMessage negative = from_gorrik("Boo\r\n");
  negative.from_account = -3;
  negative.from_realm = -5;
  negative.action = kActionMail;
  negative.gold_delta = 5;
  LeagueMessage unknown = from_gorrik("NOSUCHCODE\r\n");
  unknown.action = 42;
  unknown.gems_delta = 1;
  std::string absurd = encode_local_record(from_gorrik("x"));
  // Bytes 35 and 36 hold the text length, little-endian.
  absurd[35] = '\xff';
  absurd[36] = '\xff';  // a length of 65,535 with one byte behind it
  // Negative sender numbers and an unknown action; a record cut to 20 bytes; an impossible length;
  // 5,000 bytes of filler; and junk after a good record.
  const std::vector<std::string> files = {
      encode_local_record(negative) + encode_local_record(unknown),
      encode_local_record(unknown).substr(0, 20),
      absurd,
      std::string(5000, '\xa5'),
      encode_local_record(unknown) + std::string("\x01\x02\x03", 3),
  };
  for (const std::string& bytes : files) {
    Reader reader({}, std::string(40, ' '));
    reader.dir.write("0.MSG", bytes);
    const std::string bbsdata = reader.dir.read("BBSDATA.1");
    // Whether the read ends or the line drops is not checked; only the other warrior, the sender
    // realm's file and the absence of 0.TMP are.
    reader.read();
    EXPECT_EQ(reader.saved("gold", 1), 777);
    EXPECT_EQ(reader.dir.read("BBSDATA.1"), bbsdata);
    EXPECT_FALSE(reader.dir.exists("0.TMP"));
  }
}

TEST(IncomingMessages, AnOverlongTextTakesWhatFitsAndTheNextRecordFollows) {
  LeagueMessage first = from_gorrik("");
  first.gold_delta = 1;
  std::string big = encode_local_record(first);
  const std::string text = std::string(3750, 'a') + "\r\n" + std::string(100, 'b');
  // Declares the full 3,852-byte text. The reader keeps what fits and drops the 'b' tail, and the
  // second record is still found after the whole declared text: 500 + 1 + 2 = 503.
  big[35] = static_cast<char>(text.size() & 0xff);
  big[36] = static_cast<char>(text.size() >> 8);
  big += text;
  LeagueMessage second = from_gorrik("second\r\n");
  second.gold_delta = 2;
  Reader reader({}, std::string(10, ' '));
  reader.dir.write("0.MSG", big + encode_local_record(second));
  ASSERT_TRUE(reader.read());
  EXPECT_EQ(reader.saved("gold"), 503);
  EXPECT_EQ(reader.shown().find("bbbb"), std::string::npos);
  EXPECT_NE(reader.shown().find("second"), std::string::npos);
}

// The line drops at the letter's pause: the gold is in the saved warrior,
// and the next reading shows the letter again without paying it twice,
// then the letters after it.
TEST(IncomingMessages, AHangUpInALetterLosesNothingAndAppliesNothingTwice) {
  LeagueMessage first = from_gorrik("First letter\r\n");
  first.gold_delta = 100;
  first.item_number = 0;
  LeagueMessage second = from_gorrik("Second letter\r\n");
  second.gold_delta = 10;
  std::string dir_path;
  {
    // No keys: the first letter's pause drops the line after its 100 gold is saved (600), and
    // 0.TMP is left holding what is still to read.
    Reader reader;
    reader.messages({first, second});
    EXPECT_FALSE(reader.read());
    EXPECT_EQ(reader.saved("gold"), 600);
    EXPECT_TRUE(reader.dir.exists("0.TMP"));
    // New mail arrives meanwhile.
    LeagueMessage third = from_gorrik("Third letter\r\n");
    third.gold_delta = 1;
    // Writes a fresh 0.MSG while 0.TMP still exists.
    reader.messages({third});

    // A second visit on the first directory, starting from the saved 600 gold. The first letter is
    // shown again but not paid again: 600 + 10 + 1 = 611. The checks read reader's files, since
    // next's own directory is unused.
    Reader next({}, std::string(10, ' '));
    next.visit.paths.program_dir = reader.dir.path();
    next.visit.paths.host_dir = reader.dir.path();
    next.visit.player.gold = reader.saved("gold");
    ASSERT_TRUE(next.read());
    EXPECT_EQ(reader.saved("gold"), 611);
    const std::string shown = next.shown();
    const std::size_t a = shown.find("First letter");
    const std::size_t b = shown.find("Second letter");
    const std::size_t c = shown.find("Third letter");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(shown.find("You gained 100"), std::string::npos);
    EXPECT_FALSE(reader.dir.exists("0.TMP"));
    EXPECT_FALSE(reader.dir.exists("0.POS"));
  }
}

// ---- invasions ----

// The record an invasion's outcome posted to the sender's realm.
LeagueMessage posted(const Reader& reader) {
  // Fails unless the outbound file holds exactly one record.
  LeagueMessage m;
  const std::string bytes = reader.dir.read("OUT/KESVAMSG.DAT");
  EXPECT_EQ(decode_outbound_record(bytes, m).size, bytes.size()) << "one record";
  return m;
}

LeagueMessage monster_record(std::int16_t hit_points, std::int16_t strength) {
  // The text fields are separated by "~|". The deltas give the monster's statistics and its spoils
  // of 130 gold, 5 experience and 1 gem.
  LeagueMessage m = from_gorrik(
      "Marsh Wisp ~|Cold Touch ~|Fog ~|A pale light. ~| ~| ~| ~| ~| ~|It goes out. ~|You sink. ~|");
  m.action = kActionMonster;
  m.hit_points_delta = hit_points;
  m.max_hit_points_delta = hit_points;
  m.defense_delta = 1;
  m.strength_delta = strength;
  m.gold_delta = 130;
  m.experience_delta = 5;
  m.gems_delta = 1;
  return m;
}

TEST(Invasions, SoldierStrengthsWrapInSixteenBits) {
  // 2 * 90 / 3 = 60, plus the roll: 60 + 45 = 105; 2 * 16383 / 3 = 10922. 2 * 17000 = 34000 wraps
  // to -31536 in 16 bits, so even a roll of 8500 stays below zero.
  EXPECT_EQ(soldier_strength(90, 0), 60);
  EXPECT_EQ(soldier_strength(90, 45), 105);
  EXPECT_EQ(soldier_strength(16383, 0), 10922);
  // Past 16,383 the doubled value wraps and comes out negative.
  for (std::int16_t roll : {std::int16_t{0}, std::int16_t{4000}, std::int16_t{8500}}) {
    EXPECT_LT(soldier_strength(17000, roll), 0) << roll;
  }
  // Gives 2 * (first - second - 1), never below 0: (5, 1) → 6 and (5, 3) → 2.
  EXPECT_EQ(easy_target_penalty(5, 4), 0);
  EXPECT_EQ(easy_target_penalty(5, 3), 2);
  EXPECT_EQ(easy_target_penalty(5, 1), 6);
  EXPECT_EQ(easy_target_penalty(5, 9), 0);
}

// The soldier of a caller with 17,000 maximum hit points is given 30,000 to
// 32,000; the caller runs and the army's realm hears of it.
TEST(Invasions, ASoldierFromAGiantAndARun) {
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    seed_random(seed);
    // Twenty 'r' keys make the caller run from the fight.
    Reader reader({.gold = 1000, .hit_points = 17000, .max_hit_points = 17000}, std::string(20, 'r'));
    LeagueMessage army = from_gorrik("");
    army.action = kActionArmy;
    reader.messages({army});
    ASSERT_TRUE(reader.read());
    EXPECT_GE(reader.visit.opponent.hit_points, 30000);
    EXPECT_LE(reader.visit.opponent.hit_points, 32000);
    EXPECT_EQ(std::string(reader.visit.opponent.plain_name.view()), "Military Soldier");
    EXPECT_FALSE(reader.visit.battle_in_progress);
    const std::string shown = reader.shown();
    EXPECT_EQ(shown.find("From: "), std::string::npos);
    EXPECT_EQ(line_text(reader.visit.opponent.description[3]), "similiar fights with soldiers from North Keep.");
    EXPECT_NE(shown.find("the gold you were carrying!"), std::string::npos);
    const LeagueMessage m = posted(reader);
    EXPECT_EQ(m.text, "MSRUN");
    EXPECT_EQ(m.to_realm, kSenderRealm);
    // A run is posted to the whole sender realm rather than to one account.
    EXPECT_EQ(m.to_account, kEveryone);
    EXPECT_EQ(m.from_realm, kOwnRealm);
    EXPECT_EQ(m.action, 0);
    // Gold share: 1000 / (1..10) + two draws up to 2500; gems (R(2) + 5 + 1) / 2.
    EXPECT_GE(m.gold_delta, 100);
    EXPECT_LE(m.gold_delta, 6000);
    EXPECT_GE(m.gems_delta, 3);
    EXPECT_LE(m.gems_delta, 4);
    EXPECT_LE(reader.visit.player.gold, 1000);
    EXPECT_GE(reader.visit.player.gold, 500);
  }
}

TEST(Invasions, AMonsterKilledAndAMonsterThatKills) {
  {
    seed_random(3);
    // 'a' keys attack. A 5-hit-point monster dies, its 130 gold goes to the caller, and MNSTLOST
    // goes to the sender's account 0.
    Reader reader({}, std::string(20, 'a'));
    reader.messages({monster_record(5, 1)});
    ASSERT_TRUE(reader.read()) << reader.shown();
    EXPECT_NE(reader.shown().find("You have killed Marsh Wisp !"), std::string::npos);
    const LeagueMessage m = posted(reader);
    EXPECT_EQ(m.text, "MNSTLOST");
    EXPECT_EQ(m.to_realm, kSenderRealm);
    EXPECT_EQ(m.to_account, 0);
    EXPECT_GE(m.charm_delta, 0);
    EXPECT_LE(m.charm_delta, 3);
    EXPECT_EQ(reader.visit.player.gold, 500 + 130);
  }
  {
    // A monster too strong to live through, and nobody to bring the caller
    // back: its summoner gets the spoils and the visit ends.
    seed_random(3);
    Reader reader({.gold = 800, .hit_points = 5}, std::string(20, 'a'));
    // With no resurrection left, the death ends the visit: read returns false, the caller's 800
    // gold and 5 of the 10 gems go, and MNSTSPOILS is posted with at least 80 gold.
    reader.visit.league.settings.max_resurrections = 0;
    LeagueMessage after = from_gorrik("After the monster\r\n");
    reader.messages({monster_record(20000, 20000), after});
    EXPECT_FALSE(reader.read());
    const LeagueMessage m = posted(reader);
    EXPECT_EQ(m.text, "MNSTSPOILS");
    EXPECT_GE(m.gold_delta, 80);
    EXPECT_EQ(reader.visit.player.gold, 0);
    EXPECT_EQ(reader.visit.player.gems, 5);
    // The letter after the monster waits for the next visit.
    EXPECT_TRUE(reader.dir.exists("0.TMP"));
    EXPECT_EQ(reader.shown().find("After the monster"), std::string::npos);
  }
}

// The line drops in the middle of the monster's fight: nothing is posted,
// and the next visit fights the monster again.
TEST(Invasions, AHangUpInAFightLeavesTheMonsterForNextTime) {
  // Without keys the line drops during the fight and nothing is posted. A second visit with keys
  // on the same directory fights again, and MNSTLOST is posted then.
  Reader reader;
  reader.messages({monster_record(5, 1)});
  EXPECT_FALSE(reader.read());
  EXPECT_FALSE(reader.dir.exists("OUT/KESVAMSG.DAT"));
  Reader next({}, std::string(20, 'a'));
  next.visit.paths.program_dir = reader.dir.path();
  next.visit.paths.host_dir = reader.dir.path();
  ASSERT_TRUE(next.read());
  EXPECT_EQ(posted(reader).text, "MNSTLOST");
  EXPECT_FALSE(reader.dir.exists("0.TMP"));
}

// The line drops at the pause after the killing blow: the fight was decided,
// so the summoner hears of it on the way out and the monster is not fought
// (nor paid for) a second time. A caller of level 13 is never ambushed.
TEST(Invasions, AHangUpAfterTheKillingBlowSettlesTheBattleOnce) {
  // A single 'a' wins the fight, and the drop comes at the pause after it. The win is settled at
  // once (630 gold, MNSTLOST), so the next visit neither fights nor posts again.
  Reader reader({.level = 13}, "a");
  reader.messages({monster_record(5, 1)});
  EXPECT_FALSE(reader.read());
  EXPECT_EQ(reader.visit.player.gold, 500 + 130);
  EXPECT_EQ(posted(reader).text, "MNSTLOST");
  Reader next({.level = 13}, std::string(5, ' '));
  next.visit.paths.program_dir = reader.dir.path();
  next.visit.paths.host_dir = reader.dir.path();
  ASSERT_TRUE(next.read());
  EXPECT_EQ(next.shown().find("You are fighting"), std::string::npos);
  EXPECT_EQ(posted(reader).text, "MNSTLOST");  // still the one record
  EXPECT_FALSE(reader.dir.exists("0.TMP"));
}

}  // namespace
}  // namespace kes
