// Bytes from the caller in, keys out. Pure: the time is passed in, so the
// wait that tells a lone Escape from the start of an arrow key's sequence is
// tested without sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace kes {

class KeyDecoder {
 public:
  // How long an Escape waits for the rest of a sequence. Telnet links can
  // split a sequence over two packets, so this is generous.
  static constexpr std::uint64_t kSequenceWaitMs = 300;

  void feed(std::string_view bytes, std::uint64_t now_ms);
  // The next key (a byte 1-255 or one of the kKey... values), or kKeyNone
  // when nothing is complete yet.
  int next(std::uint64_t now_ms);
  // True while the bytes held may still become a longer key.
  bool waiting() const { return !bytes_.empty(); }
  // When the held bytes stop waiting for more.
  std::uint64_t wait_ends_ms() const { return held_since_ms_ + kSequenceWaitMs; }
  // Gives up waiting: whatever is held is taken as it stands.
  void stop_waiting() { force_ = true; }
  void reset();
  // A sysop on a UTF-8 console types UTF-8; such characters come back as
  // their code page 437 bytes.
  void set_utf8_input(bool on) { utf8_ = on; }

 private:
  enum class Match { Key, Swallowed, Incomplete, Broken };
  struct Result {
    Match match;
    int key = 0;
    std::size_t length = 0;
  };
  Result match_escape() const;
  Result match_utf8() const;
  int take_plain();

  std::deque<unsigned char> bytes_;
  std::uint64_t held_since_ms_ = 0;
  bool force_ = false;
  bool after_cr_ = false;
  bool utf8_ = false;
};

}  // namespace kes
