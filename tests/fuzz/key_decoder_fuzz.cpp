// Raw bytes from a caller's terminal, in bursts with pauses between them, as
// a terminal or a line noise would send them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kes::KeyDecoder decoder;
  decoder.set_utf8_input((data[0] & 1) != 0);
  std::uint64_t now = 0;
  std::size_t at = 1;
  while (at < size) {
    // Each burst: a length byte, then that many bytes, then a pause.
    const std::size_t burst = data[at] % 16;
    ++at;
    const std::size_t take = burst < size - at ? burst : size - at;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), take), now);
    at += take;
    for (int i = 0; i < 64; ++i) {
      const int key = decoder.next(now);
      if (key == kes::kKeyNone) break;
      if (key < 0) __builtin_trap();
    }
    now += (take % 3) * 400;
  }
  decoder.stop_waiting();
  for (int i = 0; i < 64 && decoder.next(now + 10000) != kes::kKeyNone; ++i) {
  }
  return 0;
}
