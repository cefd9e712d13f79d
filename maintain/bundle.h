// The league bundle: what one realm's maintenance run sends another realm in
// one file through the mailer. Version 1, little-endian throughout:
//
//   header, 64 bytes (kBundleHeaderLayout)
//   | offset | width | field                                                  |
//   |      0 |     8 | magic "KESVBNDL"                                       |
//   |      8 |     2 | format version (1)                                     |
//   |     10 |     2 | header size (64)                                       |
//   |     12 |    32 | league identifier: length byte, then up to 31 bytes    |
//   |     44 |     2 | origin realm (link number)                             |
//   |     46 |     2 | destination realm                                      |
//   |     48 |     4 | sequence: counted by the origin for each destination,  |
//   |        |       | from 1                                                 |
//   |     52 |     4 | time of packing (seconds since 1970, unsigned)         |
//   |     56 |     4 | body size in bytes                                     |
//   |     60 |     4 | CRC-32 of header bytes 0-59 followed by the body       |
//
//   body: sections one after another (kSectionHeaderLayout)
//   | offset | width | field                                                  |
//   |      0 |     1 | kind (SectionKind)                                     |
//   |      1 |    13 | name: length byte, then up to 12 bytes (File only)     |
//   |     14 |     4 | data size n                                            |
//   |     18 |     n | data                                                   |
//
// Section kinds: Records (outbound records as OUT/KESVAMSG.DAT holds them),
// File (a league file by its DOS name), Day (the game day, 2 bytes), News
// (lines for the host's daily news).
//
// A bundle travels as kv<league tag><origin><destination><sequence>.kbl
// (lower-case hex of 4, 2, 2 and 8 digits): unique for every send, so the
// mailer never takes a new bundle for one it has already received.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::maintain {

constexpr std::string_view kBundleMagic = "KESVBNDL";
constexpr std::uint16_t kBundleVersion = 1;
constexpr std::size_t kBundleHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 18;
constexpr std::size_t kLeagueIdRoom = 31;
constexpr std::size_t kSectionNameRoom = 12;
// A bundle larger than this is refused unread: no league sends that much.
constexpr std::size_t kBundleSizeLimit = 64u * 1024u * 1024u;

enum class SectionKind : std::uint8_t { Records = 1, File = 2, Day = 3, News = 4 };

struct BundleHeader {
  std::uint16_t version = kBundleVersion;
  std::string league;  // at most kLeagueIdRoom bytes
  std::uint16_t origin = 0;
  std::uint16_t destination = 0;
  std::uint32_t sequence = 0;
  std::uint32_t packed_at = 0;
};

struct Section {
  SectionKind kind = SectionKind::Records;
  std::string name;  // File sections only
  std::string data;
};

struct Bundle {
  BundleHeader header;
  std::vector<Section> sections;
};

// ---- the layouts, one table each ----
enum class LayoutKind { Magic, U8, U16, U32, Text, Size, Checksum };

struct LayoutField {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
  LayoutKind kind;
};

inline constexpr std::array<LayoutField, 10> kBundleHeaderLayout{{
    {"magic", 0, 8, LayoutKind::Magic},
    {"version", 8, 2, LayoutKind::U16},
    {"header size", 10, 2, LayoutKind::U16},
    {"league", 12, 32, LayoutKind::Text},
    {"origin", 44, 2, LayoutKind::U16},
    {"destination", 46, 2, LayoutKind::U16},
    {"sequence", 48, 4, LayoutKind::U32},
    {"packed at", 52, 4, LayoutKind::U32},
    {"body size", 56, 4, LayoutKind::Size},
    {"checksum", 60, 4, LayoutKind::Checksum},
}};

inline constexpr std::array<LayoutField, 3> kSectionHeaderLayout{{
    {"kind", 0, 1, LayoutKind::U8},
    {"name", 1, 13, LayoutKind::Text},
    {"data size", 14, 4, LayoutKind::Size},
}};

template <std::size_t N>
constexpr bool layout_fills(const std::array<LayoutField, N>& layout, std::size_t size) {
  std::size_t next = 0;
  for (const LayoutField& field : layout) {
    if (field.offset != next) return false;
    next += field.width;
  }
  return next == size;
}
static_assert(layout_fills(kBundleHeaderLayout, kBundleHeaderSize));
static_assert(layout_fills(kSectionHeaderLayout, kSectionHeaderSize));

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// The bundle's bytes; texts longer than their room are cut.
std::string encode_bundle(const Bundle& bundle);

struct BundleRead {
  std::optional<Bundle> bundle;
  std::string error;  // why the bytes are no bundle, when bundle is empty
};

// Reads every byte: a short, overlong, corrupted or unknown-version bundle
// gives the reason and no bundle.
BundleRead decode_bundle(std::string_view bytes);

// The 4 hex digits that mark this league's bundles in their names.
std::string league_tag(std::string_view league);
std::string bundle_file_name(std::string_view league, int origin, int destination,
                             std::uint32_t sequence);
// True for a name of this league's form (letter case ignored).
bool is_league_bundle_name(std::string_view name, std::string_view league);

}  // namespace kes::maintain
