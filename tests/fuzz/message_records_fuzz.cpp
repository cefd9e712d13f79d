// A local message file (<account>.MSG) or the outbound file KESVAMSG.DAT as
// other nodes and realms write them: records read one after another until
// the bytes end or a record is broken.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "league/league_message.h"
#include "league/message_records.h"

namespace {

template <typename Decode>
void read_all(std::string_view bytes, Decode decode) {
  while (!bytes.empty()) {
    kes::LeagueMessage message;
    const kes::RecordRead read = decode(bytes, message);
    if (read.status != kes::RecordStatus::Complete) return;
    if (read.size == 0 || read.size > bytes.size()) __builtin_trap();
    bytes.remove_prefix(read.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_all(bytes, kes::decode_local_record);
  read_all(bytes, kes::decode_outbound_record);
  return 0;
}
