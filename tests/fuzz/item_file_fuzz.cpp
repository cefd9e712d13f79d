// The item files as the program reads them (TREASURE.DAT, SPECIAL.DAT) and
// the readable list the item compiler takes from a sysop.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "trade/item_list.h"
#include "trade/item_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto items = kes::decode_item_file(bytes)) {
    const auto again = kes::decode_item_file(kes::encode_item_file(*items));
    if (!again || again->size() != items->size()) __builtin_trap();
  }
  const kes::ItemListResult list =
      kes::parse_item_list(std::string_view(reinterpret_cast<const char*>(data), size));
  if (list.ok()) {
    (void)kes::format_item_list(list.list.treasure, "treasure");
    (void)kes::format_item_list(list.list.special, "special");
  }
  return 0;
}
