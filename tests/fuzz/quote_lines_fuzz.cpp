// The quoting of a letter that came from another caller or realm: whatever
// its bytes, the fifteen quoted lines fit their fields, start with ">" and
// carry no control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mail/composer.h"
#include "shell/doorkit/harmless_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view original(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : kes::quote_lines(original)) {
    if (line.empty() || line[0] != '>' || line.size() > kes::kFieldLineBytes - 1) std::abort();
    for (char c : line) {
      if (kes::is_control_byte(static_cast<unsigned char>(c))) std::abort();
    }
  }
  return 0;
}
