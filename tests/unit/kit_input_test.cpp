// Keys from the caller: the decoder on its own (time passed in), and the
// kit's input string under anything a caller might send.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/doorkit/key_decoder.h"
#include "shell/doorkit/scripted_kit.h"

namespace kes {
namespace {

// Feeds all bytes at one time and drains the decoder. With flush set, it asks again at now +
// kSequenceWaitMs, so a trailing Escape or unfinished sequence still held comes out as keys.
std::vector<int> decode(std::string_view bytes, std::uint64_t now = 0, bool flush = true) {
  KeyDecoder decoder;
  decoder.feed(bytes, now);
  std::vector<int> keys;
  for (int key; (key = decoder.next(now)) != kKeyNone;) keys.push_back(key);
  if (flush) {
    for (int key; (key = decoder.next(now + KeyDecoder::kSequenceWaitMs)) != kKeyNone;) keys.push_back(key);
  }
  return keys;
}

// Known sequences become key codes and unknown complete ones vanish whole. A sequence broken by a
// foreign byte, or grown too long, comes back as Escape followed by its bytes as plain keys, so
// what follows is kept. CR followed by LF or NUL is one Enter.
TEST(KitInput, DecoderTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"letters", "aZ9", {'a', 'Z', '9'}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"application arrows", "\x1bOA\x1bOD", {kKeyUp, kKeyLeft}},
      {"arrow with modifiers", "\x1b[1;5A", {kKeyUp}},
      {"shift-tab", "\x1b[Z", {kKeyShiftTab}},
      {"unknown sequences vanish", "\x1b[2~x\x1bOPy", {'x', 'y'}},
      {"CR LF is one Enter", "\r\n", {kKeyEnter}},
      {"CR NUL is one Enter", std::string("\r\0", 2), {kKeyEnter}},
      {"LF alone is Enter", "\n\n", {kKeyEnter, kKeyEnter}},
      {"CR CR", "\r\r", {kKeyEnter, kKeyEnter}},
      {"backspace and delete", "\b\x7f", {kKeyBackspace, 127}},
      {"NULs are dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"8-bit bytes are keys", "\xb0\xff", {0xB0, 0xFF}},
      {"escape then a letter", "\x1bx", {kKeyEscape, 'x'}},
      {"two escapes", "\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"broken sequence keeps what follows", "\x1b[12\x01q", {kKeyEscape, '[', '1', '2', 1, 'q'}},
      {"overlong sequence", "\x1b[" + std::string(40, '1') + "Ak",
       [] {
         std::vector<int> keys{kKeyEscape, '['};
         for (int i = 0; i < 40; ++i) keys.push_back('1');
         keys.push_back('A');
         keys.push_back('k');
         return keys;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// A lone Escape is held until kSequenceWaitMs after it arrived. Bytes coming before then continue
// the sequence. At the deadline exactly, not a millisecond sooner, it is given as Escape and the
// wait ends.
TEST(KitInput, LoneEscapeWaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  decoder.feed("\x1b", 1000);
  EXPECT_EQ(decoder.next(1000), kKeyNone);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.wait_ends_ms(), 1000 + KeyDecoder::kSequenceWaitMs);
  // The rest arrives in time: an arrow.
  decoder.feed("[", 1100);
  EXPECT_EQ(decoder.next(1100), kKeyNone);
  decoder.feed("B", 1200);
  EXPECT_EQ(decoder.next(1200), kKeyDown);
  // Nothing more comes: Escape.
  decoder.feed("\x1b", 2000);
  EXPECT_EQ(decoder.next(2000 + KeyDecoder::kSequenceWaitMs - 1), kKeyNone);
  EXPECT_EQ(decoder.next(2000 + KeyDecoder::kSequenceWaitMs), kKeyEscape);
  EXPECT_FALSE(decoder.waiting());
}

// With UTF-8 input on, multi-byte characters become their code page 437 bytes: é is 0x82 and ─ is
// 0xC4.
TEST(KitInput, Utf8FromALocalConsoleComesBackAsCodePage437) {
  KeyDecoder decoder;
  decoder.set_utf8_input(true);
  decoder.feed("\xc3\xa9\xe2\x94\x80" "a", 0);  // é, ─, a
  EXPECT_EQ(decoder.next(0), 0x82);
  EXPECT_EQ(decoder.next(0), 0xC4);
  EXPECT_EQ(decoder.next(0), 'a');
}

// A key the decoder may give: a byte from 1 to 255, or one of the five named codes listed.
bool valid_key(int key) {
  return (key >= 1 && key <= 255) || key == kKeyUp || key == kKeyDown || key == kKeyLeft ||
         key == kKeyRight || key == kKeyShiftTab;
}

// Random chunks at random times, with UTF-8 input on in every other round, must give only valid
// keys. Once any held sequence is waited out, "ok\r" must decode exactly, so no broken state
// lingers.
TEST(KitInput, RandomBytesNeverLoseTheKeysThatFollow) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 500; ++round) {
    KeyDecoder decoder;
    decoder.set_utf8_input(round % 2 == 0);
    std::uint64_t now = 0;
    std::vector<int> keys;
    const int chunks = 1 + static_cast<int>(random() % 20);
    for (int c = 0; c < chunks; ++c) {
      std::string junk;
      const int length = static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) {
        // Escape and '[' often, so that sequences break in every way.
        const unsigned pick = random() % 8;
        junk += pick == 0 ? '\x1b' : pick == 1 ? '[' : static_cast<char>(random() % 256);
      }
      decoder.feed(junk, now);
      now += random() % 400;
      for (int key; (key = decoder.next(now)) != kKeyNone;) {
        ASSERT_TRUE(valid_key(key)) << key;
        keys.push_back(key);
      }
    }
    // Waits out the sequence timer so a held Escape is given before the check.
    now += KeyDecoder::kSequenceWaitMs;
    for (int key; (key = decoder.next(now)) != kKeyNone;) keys.push_back(key);
    decoder.feed("ok\r", now);
    std::vector<int> tail;
    for (int key; (key = decoder.next(now)) != kKeyNone;) tail.push_back(key);
    const std::vector<int> expected{'o', 'k', kKeyEnter};
    EXPECT_EQ(tail, expected) << "round " << round;
  }
}

// input_string ends at Enter and keeps at most max characters. It drops keys outside lowest to
// highest, and control keys even inside that range. It shows the kept text on row 1. Backspace and
// DEL each erase one character, so "abc", backspace, "d" and four DELs leave nothing before "z".
TEST(KitInput, InputStringKeepsToItsLimitAndRange) {
  struct Case {
    const char* name;
    std::string keys;
    int max;
    unsigned char lowest, highest;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "Bob\r", 20, 32, 127, "Bob"},
      {"too long", "1234567890123\r", 9, '0', '9', "123456789"},
      {"digits only", "1a2 b3\r", 9, '0', '9', "123"},
      {"backspace", "abc\bd\x7f\x7f\x7f\x7fz\r", 10, 32, 127, "z"},
      {"control keys never taken", "a\x01\t\x1b" "b\r", 10, 0, 255, "ab"},
      {"zero length", "abc\r", 0, 32, 127, ""},
  };
  for (const Case& c : cases) {
    auto kit = make_scripted_kit(Graphics::Ansi);
    kit->type(c.keys);
    EXPECT_EQ(kit->input_string(c.max, c.lowest, c.highest), c.text) << c.name;
    EXPECT_EQ(kit->screen().row_text(1), c.text) << c.name;
  }
}

// Random floods ending in Enter drive input_string, edit_field and popup_menu, and each must keep
// to its length and range. When the typed keys run out, the kit throws KitExited with a lost
// carrier, which is how the endless get_key loop ends.
TEST(KitInput, AnyBytesFromTheCallerNeverBreakTheKit) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    auto kit = make_scripted_kit(round % 3 == 0 ? Graphics::Plain : Graphics::Ansi);
    std::string flood;
    const int length = static_cast<int>(random() % 3000);
    for (int i = 0; i < length; ++i) flood += static_cast<char>(random() % 256);
    flood += '\r';
    kit->type(flood);
    const int max = static_cast<int>(random() % 80);
    try {
      const std::string text = kit->input_string(max, 32, 255);
      EXPECT_LE(static_cast<int>(text.size()), max);
      for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 32);
      std::string field;
      kit->edit_field(field, field_template(max), 25, 1, 3, 33, ' ', {true, true, true});
      EXPECT_LE(static_cast<int>(field.size()), max);
      kit->popup_menu("Menu", "^One|^Two|Three", 24, 79);
      for (;;) kit->get_key(true);
    } catch (const KitExited& e) {
      EXPECT_EQ(e.errorlevel, kExitCarrierLost);
    }
    // The bottom-right cell must stay blank, so nothing typed may be drawn there.
    EXPECT_EQ(kit->screen().char_at(25, 80), ' ');
  }
}

}  // namespace
}  // namespace kes
