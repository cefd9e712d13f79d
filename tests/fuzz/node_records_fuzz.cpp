// The files other nodes leave in the program directory: a presence file
// ZOQ_IGMS.<node> and an action queue ACTION.<node>, whole, short or torn.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nodes/node_records.h"
#include "store/player_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kes::PresenceRecord presence = kes::decode_presence(bytes);
  if (presence.name.size() > kes::kPresenceNameWidth || presence.location.size() > kes::kPresenceLocationWidth)
    __builtin_trap();
  kes::PlayerRecord player;
  const std::vector<kes::ActionRecord> queue = kes::decode_action_queue(bytes);
  if (queue.size() != size / kes::kActionRecordSize) __builtin_trap();
  for (const kes::ActionRecord& record : queue) {
    kes::apply_changes(player, record.changes);
    // A record written back reads the same.
    if (kes::decode_action(kes::encode_action(record)).changes != record.changes) __builtin_trap();
  }
  (void)kes::hit_points_low(player.hit_points, player.max_hit_points, player.level);
  return 0;
}
