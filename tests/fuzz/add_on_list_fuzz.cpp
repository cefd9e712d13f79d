// IGMINFO.DAT and the host's 3RDPARTY.DAT as the illegal-module check reads
// them, and WARINFO.DAT as the war effort reads it. The first byte splits
// the input between the allowed names and the add-on list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/player_checks.h"
#include "town/war_effort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = std::min<std::size_t>(data[0], rest.size());
  const auto allowed = kes::allowed_module_names(rest.substr(0, split));
  const auto findings = kes::judge_add_on_list(rest.substr(split), allowed);
  if (findings.size() > rest.size()) std::abort();
  const kes::WarChest chest = kes::decode_war_chest(rest);
  if (kes::decode_war_chest(kes::encode_war_chest(chest)) != chest) std::abort();
  return 0;
}
