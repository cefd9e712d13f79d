// What the combat tests read and change in a demo realm's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "store/bytes.h"
#include "store/record_layout.h"
#include "tests/support/demo_realm.h"

namespace kes::test {

// Shown by the demo realm's death screen, ZOQ_0006.
inline constexpr std::string_view kDeathScreenText = "REST IN PEACE";
inline constexpr std::string_view kZoredarQuestion = "Do you will Zoredar to resurrect you (";

// Writes a number field of account 0 in PLAYER.DAT.
inline void set_host_field(const DemoRealm& realm, std::string_view field, std::int32_t value) {
  std::string players = realm.host_file("PLAYER.DAT");
  const std::span<const RecordField> f = field_named(kWarriorLayout, field);
  auto* at = reinterpret_cast<Byte*>(players.data()) + f[0].offset;
  switch (f[0].width) {
    case 1: write_i8(at, static_cast<std::int8_t>(value)); break;
    case 2: write_i16le(at, static_cast<std::int16_t>(value)); break;
    default: write_i32le(at, value); break;
  }
  realm.write_host_file("PLAYER.DAT", players);
}

inline std::size_t resurrections_offset() { return field_offset(kInventoryLayout, "resurrections_today"); }

inline std::int16_t resurrections_today(const DemoRealm& realm) {
  const std::string side = realm.program_file("PLAYERS.INV");
  return read_i16le(reinterpret_cast<const Byte*>(side.data()) + resurrections_offset());
}

inline void set_resurrections_today(const DemoRealm& realm, std::int16_t count) {
  std::string side = realm.program_file("PLAYERS.INV");
  write_i16le(reinterpret_cast<Byte*>(side.data()) + resurrections_offset(), count);
  realm.dir.write("realm/kessavar/PLAYERS.INV", side);
}

// The league's Max_Resurrections, as INTERBBS.CFG has it.
inline void set_resurrection_limit(const DemoRealm& realm, const std::string& value) {
  std::string config = realm.program_file("INTERBBS.CFG");
  const std::size_t at = config.find("Max_Resurrections");
  const std::size_t end = config.find('\n', at);
  config.replace(at, end - at, "Max_Resurrections " + value);
  realm.dir.write("realm/kessavar/INTERBBS.CFG", config);
}

inline void give_fairy(const DemoRealm& realm) {
  std::string info = realm.host_file("INFO.1");
  const std::size_t at = info.find("FAIRY NO");
  info.replace(at, 8, "FAIRY YES");
  realm.write_host_file("INFO.1", info);
}

// GYPSY.DAT's pools of gold and gems; -1 when the file is missing or short.
inline std::pair<std::int32_t, std::int16_t> gypsy_pools(const DemoRealm& realm) {
  const std::string bytes = realm.program_file("GYPSY.DAT");
  if (bytes.size() < 62) return {-1, -1};
  const auto* at = reinterpret_cast<const Byte*>(bytes.data());
  return {read_i32le(at), read_i16le(at + 4)};
}

}  // namespace kes::test
