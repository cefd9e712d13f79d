// The host's node information file INFO.<node> and its node file
// NODE<node>.DAT, as the host or a damaged disk may leave them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/host_node_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto info = kes::parse_node_info(text)) {
    (void)kes::caller_name(*info);
    (void)kes::caller_line_speed(*info, false);
    (void)kes::caller_line_speed(*info, true);
    (void)kes::caller_has_ansi(*info);
    const std::string rewritten = kes::format_node_info(*info, 30, false, true);
    if (!kes::parse_node_info(rewritten)) __builtin_trap();
  }
  (void)kes::parse_node_file(text);
  return 0;
}
