// Warrior records of every layout (PLAYER.DAT, BBSDATA.<n>, PLAYERS.INV,
// DESCDATA.<n>) as another realm or a damaged disk may hand them over: the
// first byte picks the layout, the rest is the record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/player_record.h"
#include "store/record_layout.h"

namespace {

template <std::size_t N>
void decode_and_encode(std::span<const kes::RecordField> layout, const std::uint8_t* data,
                       std::size_t size) {
  std::vector<kes::Byte> bytes(N, 0);
  for (std::size_t i = 0; i < size && i < N; ++i) bytes[i] = data[i];
  kes::PlayerRecord record;
  kes::decode_record(layout, bytes, record);
  std::vector<kes::Byte> again(N, 0);
  kes::encode_record(layout, record, again);
  kes::PlayerRecord reread;
  kes::decode_record(layout, again, reread);
  (void)kes::check_byte_of(reread);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0] % 4;
  ++data;
  --size;
  switch (pick) {
    case 0: decode_and_encode<kes::kWarriorRecordSize>(kes::kWarriorLayout, data, size); break;
    case 1: decode_and_encode<kes::kRealmRecordSize>(kes::kRealmLayout, data, size); break;
    case 2: decode_and_encode<kes::kInventoryRecordSize>(kes::kInventoryLayout, data, size); break;
    default:
      decode_and_encode<kes::kDescriptionRecordSize>(kes::kDescriptionLayout, data, size);
      break;
  }
  return 0;
}
