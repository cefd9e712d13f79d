/*
 * Turns held input bytes into keys. feed appends bytes and stamps when holding began; next looks
 * at the first held byte and picks escape-sequence, UTF-8 or plain handling. An unfinished escape
 * or UTF-8 sequence stays held until wait_ends_ms() passes or stop_waiting() forces it, and then
 * only its first byte comes out as a key. after_cr_ carries a CR over to the LF that follows it,
 * even across calls.
 */
#include "shell/doorkit/key_decoder.h"

#include <string>

#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/virtual_screen.h"

namespace kes {
namespace {

constexpr unsigned char kEsc = 27;
// A CSI sequence with a parameter byte at index 23 and still no final byte counts as broken, so
// the longest accepted sequence is 24 bytes.
constexpr std::size_t kLongestSequence = 24;

bool csi_parameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

int arrow_or_none(unsigned char final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    default:
      return kKeyNone;
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::uint64_t now_ms) {
  if (bytes.empty()) return;
  // Stamped only when the queue was empty, so the wait runs from the oldest held byte, not from
  // the latest arrival.
  if (bytes_.empty()) held_since_ms_ = now_ms;
  for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
  // New bytes cancel an earlier stop_waiting(), so they get the full wait.
  force_ = false;
}

void KeyDecoder::reset() {
  bytes_.clear();
  force_ = false;
  after_cr_ = false;
}

// Examples: ESC O A gives kKeyUp, 3 bytes; ESC [ 1 ; 5 C gives kKeyRight, 6 bytes; ESC [ 2 ~ ends
// on a final byte that is no arrow, so all 4 bytes are swallowed; ESC x is broken.
KeyDecoder::Result KeyDecoder::match_escape() const {
  if (bytes_.size() < 2) return {Match::Incomplete};
  const unsigned char introducer = bytes_[1];
  if (introducer == 'O') {  // SS3: one final byte
    if (bytes_.size() < 3) return {Match::Incomplete};
    if (!final_byte(bytes_[2])) return {Match::Broken};
    const int key = arrow_or_none(bytes_[2]);
    return {key ? Match::Key : Match::Swallowed, key, 3};
  }
  if (introducer != '[') return {Match::Broken};
  for (std::size_t i = 2; i < bytes_.size(); ++i) {
    const unsigned char b = bytes_[i];
    if (final_byte(b)) {
      int key = arrow_or_none(b);
      if (b == 'Z') key = kKeyShiftTab;
      return {key ? Match::Key : Match::Swallowed, key, i + 1};
    }
    if (!csi_parameter(b) || i + 1 >= kLongestSequence) return {Match::Broken};
  }
  return {Match::Incomplete};
}

// Called only when bytes_[0] is 0x80 or above; a lead byte giving a length below 2 counts as
// broken, and every following byte must have the form 10xxxxxx.
KeyDecoder::Result KeyDecoder::match_utf8() const {
  const std::size_t length = utf8_sequence_length(bytes_[0]);
  if (length < 2) return {Match::Broken};
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i >= bytes_.size()) return {Match::Incomplete};
    if (i > 0 && (bytes_[i] & 0xC0) != 0x80) return {Match::Broken};
    text += static_cast<char>(bytes_[i]);
  }
  // Only the characters of CP437's upper half are keys.
  const std::optional<char32_t> code = decode_utf8_character(text);
  const int byte = code ? cp437_from_unicode(*code) : -1;
  // A character with no CP437 byte in the upper half is dropped whole, not passed on as separate
  // bytes.
  if (byte < 0x80) return {Match::Swallowed, 0, length};
  return {Match::Key, byte, length};
}

// CR gives Enter and marks after_cr_; an LF right after it gives nothing. So CR LF is one Enter, a
// lone LF is Enter, and CR CR is two.
int KeyDecoder::take_plain() {
  const unsigned char b = bytes_.front();
  bytes_.pop_front();
  const bool follows_cr = after_cr_;
  after_cr_ = false;
  switch (b) {
    case '\r':
      after_cr_ = true;
      return kKeyEnter;
    case '\n':
      return follows_cr ? kKeyNone : kKeyEnter;  // CR LF is one Enter
    case 0:
      return kKeyNone;  // telnet's CR NUL, or noise
    default:
      return b;
  }
}

int KeyDecoder::next(std::uint64_t now_ms) {
  while (!bytes_.empty()) {
    const unsigned char b = bytes_.front();
    Result result{Match::Broken};
    if (b == kEsc) {
      result = match_escape();
    } else if (utf8_ && b >= 0x80) {
      result = match_utf8();
    } else {
      const int key = take_plain();
      // The consumed byte moves the hold time forward, so a sequence held after it waits from now.
      held_since_ms_ = now_ms;
      if (key != kKeyNone) return key;
      continue;
    }
    if (result.match == Match::Incomplete) {
      // Keeps waiting while time is left; a forced stop or a passed deadline turns the partial
      // sequence into a broken one.
      if (!force_ && now_ms < wait_ends_ms()) return kKeyNone;
      result.match = Match::Broken;
    }
    // Any escape or UTF-8 item between a CR and an LF breaks their pairing, so that LF counts as
    // Enter.
    after_cr_ = false;
    held_since_ms_ = now_ms;
    switch (result.match) {
      case Match::Key:
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(result.length));
        return result.key;
      case Match::Swallowed:
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(result.length));
        continue;
      case Match::Broken:
      case Match::Incomplete:
        // Only the first byte goes; what followed it is read again as keys.
        bytes_.pop_front();
        // A lone Escape comes out as 27 once its wait ends; for ESC x, this call returns 27 and
        // the next call returns 'x'.
        return b;
    }
  }
  // An empty queue also ends a forced stop, so later bytes get their normal wait.
  force_ = false;
  return kKeyNone;
}

}  // namespace kes
