// Screen libraries (KESSANS.ART and its kin) as a sysop's tool or a damaged
// disk may leave them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/screen_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)kes::unscramble_library_text(bytes);
  for (const kes::LibrarySection& section : kes::parse_screen_library(bytes)) {
    for (const kes::LibraryKind kind : kes::kLibraryKinds) {
      (void)kes::section_screen_bytes(section, kind);
    }
  }
  return 0;
}
