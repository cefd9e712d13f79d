// The two records that nodes of one BBS exchange through files in the
// program directory: the presence record (ZOQ_IGMS.<node>) and the node
// action record (the queue ACTION.<node>). Both come from other nodes, so the
// readers take any bytes at all.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/bytes.h"

namespace kes {

struct PlayerRecord;

// ---- the presence record, 63 bytes ----

constexpr std::size_t kPresenceNameWidth = 21;
constexpr std::size_t kPresenceLocationWidth = 40;

struct PresenceRecord {
  std::string name;      // the caller's plain name
  std::string location;  // the program title of the module he is in
  std::int16_t account = 0;
  bool operator==(const PresenceRecord&) const = default;
};

// The texts are cut to their room, the rest of each field is zero.
std::array<Byte, 63> encode_presence(const PresenceRecord& record);
// A short file (its writer has not finished) reads as if the rest were zero.
PresenceRecord decode_presence(std::span<const Byte> bytes);

// ---- the node action record, 392 bytes ----

constexpr std::size_t kActionRecordSize = 392;
constexpr std::size_t kActionLineWidth = 120;
constexpr std::size_t kActionLines = 3;
constexpr std::size_t kActionChanges = 13;

// What an action adds to the receiver's warrior, in record order:
// hit_points, max_hit_points, charm, experience, gold, bank_gold, lays, kids,
// strength, defense, forest_fights, player_fights, gems.
using StatChanges = std::array<std::int32_t, kActionChanges>;

struct ActionRecord {
  std::array<std::string, kActionLines> lines;  // with colour codes and line ends
  StatChanges changes{};
  bool operator==(const ActionRecord&) const = default;
};

std::array<Byte, kActionRecordSize> encode_action(const ActionRecord& record);
ActionRecord decode_action(std::span<const Byte, kActionRecordSize> bytes);
// The whole records of a queue; an incomplete tail is dropped.
std::vector<ActionRecord> decode_action_queue(std::span<const Byte> bytes);

// Adds the changes to the warrior's fields, without limits: 16-bit fields
// wrap as the host's 16-bit numbers do.
void apply_changes(PlayerRecord& player, const StatChanges& changes);

// The quick heal is offered before an action is applied when the hit points
// are below max_hit_points / (level + 2).
bool hit_points_low(std::int16_t hit_points, std::int16_t max_hit_points, std::int16_t level);

}  // namespace kes
