/*
 * Encodes and decodes the league bundle's bytes as laid out in bundle.h, and builds and recognises
 * the file names bundles travel under. put_fields and take_fields walk a layout table and move
 * each field between its offset and a FieldValues slot of the same index, so the HeaderIndex and
 * SectionIndex enumerators must keep the tables' order. encode_bundle writes the sections first
 * and the header last, because the header carries the body size and a CRC-32 over its own first 60
 * bytes and the body. decode_bundle checks size, magic, version, body size and CRC, in that order,
 * before it splits the body into sections. league_tag, bundle_file_name and is_league_bundle_name
 * share the kv<tag><origin><destination><sequence>.kbl pattern.
 */
#include "maintain/bundle.h"

#include <cstdio>

#include "shell/doorkit/text_case.h"
#include "store/bytes.h"

namespace kes::maintain {

namespace {

// CRC-32 tables for eight bytes a step: table k gives the CRC of a byte
// followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
// Built at compile time. Table 0 is the usual byte table of the reflected CRC-32 polynomial
// 0xEDB88320. Each later table is derived from the one before it, so a byte's contribution can be
// looked up for any of eight positions within an eight-byte step.
constexpr CrcTables make_crc_tables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Eight single-bit steps, one for each bit of the byte, starting from the lowest bit.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      const std::uint32_t before = tables[k - 1][n];
      // Feeds one more zero byte through the CRC that table k-1 gives: the low byte is looked up
      // again and the rest shifts down by eight bits.
      tables[k][n] = tables[0][before & 0xFF] ^ (before >> 8);
    }
  }
  // Each of the eight tables has 256 entries, one for each byte value.
  return tables;
}
constexpr CrcTables kCrcTables = make_crc_tables();

// The returned pointers alias the string's own storage and are valid only while that string lives
// unchanged.
const Byte* bytes_of(std::string_view text) { return reinterpret_cast<const Byte*>(text.data()); }
Byte* bytes_of(std::string& text) { return reinterpret_cast<Byte*>(text.data()); }

// The values of one header, in the order of its layout table.
struct FieldValues {
  // Ten slots, the field count of the larger table (the bundle header). Slot i belongs to layout
  // field i, and each field uses only the number slot or the text slot its kind calls for.
  std::uint32_t number[10] = {};
  std::string text[10];
};

// The caller must size `out` to hold the layout at `at` first: the function writes through raw
// pointers and never grows the string. Numbers are cut to the field's width by the casts.
template <std::size_t N>
void put_fields(const std::array<LayoutField, N>& layout, const FieldValues& values,
                std::string& out, std::size_t at) {
  for (std::size_t i = 0; i < N; ++i) {
    const LayoutField& field = layout[i];
    Byte* where = bytes_of(out) + at + field.offset;
    switch (field.kind) {
      case LayoutKind::Magic:
        // Copies kBundleMagic over the field's full width (8 bytes in the header table).
        for (std::size_t k = 0; k < field.width; ++k) where[k] = static_cast<Byte>(kBundleMagic[k]);
        break;
      case LayoutKind::U8:
        write_u8(where, static_cast<std::uint8_t>(values.number[i]));
        break;
      case LayoutKind::U16:
        write_u16le(where, static_cast<std::uint16_t>(values.number[i]));
        break;
      case LayoutKind::U32:
      case LayoutKind::Size:
      case LayoutKind::Checksum:
        write_u32le(where, values.number[i]);
        break;
      case LayoutKind::Text: {
        const std::string& text = values.text[i];
        // One byte of the field holds the length, so a 32-byte league field takes at most 31 bytes
        // of text, and a 40-byte league is cut to its first 31. Bytes after the text stay as the
        // caller left them, which are zeros in encode_bundle.
        const std::size_t length = std::min(text.size(), field.width - 1);
        where[0] = static_cast<Byte>(length);
        for (std::size_t k = 0; k < length; ++k) where[1 + k] = static_cast<Byte>(text[k]);
        break;
      }
    }
  }
}

// False when the magic is wrong or a text's length byte is beyond its room.
template <std::size_t N>
bool take_fields(const std::array<LayoutField, N>& layout, std::string_view in, FieldValues& values) {
  // `in` must be at least as long as the layout. Every caller passes a substring of exactly the
  // header's size.
  for (std::size_t i = 0; i < N; ++i) {
    const LayoutField& field = layout[i];
    const Byte* where = bytes_of(in) + field.offset;
    switch (field.kind) {
      case LayoutKind::Magic:
        if (in.substr(field.offset, field.width) != kBundleMagic) return false;
        break;
      case LayoutKind::U8:
        values.number[i] = read_u8(where);
        break;
      case LayoutKind::U16:
        values.number[i] = read_u16le(where);
        break;
      case LayoutKind::U32:
      case LayoutKind::Size:
      case LayoutKind::Checksum:
        values.number[i] = read_u32le(where);
        break;
      case LayoutKind::Text:
        // A length byte that would reach past its field is refused. In the 13-byte section name
        // field, for example, a length of 13 or more fails, so the substring below always stays
        // inside the field.
        if (where[0] > field.width - 1) return false;
        values.text[i].assign(in.substr(field.offset + 1, where[0]));
        break;
    }
  }
  return true;
}

// Indexes into kBundleHeaderLayout and kSectionHeaderLayout.
enum HeaderIndex { kMagic, kVersion, kHeaderSize, kLeague, kOrigin, kDestination, kSequence,
                   kPackedAt, kBodySize, kChecksum };
enum SectionIndex { kKind, kName, kDataSize };

// Lower-case and zero-padded to `digits`. hex(0xab, 4) gives "00ab". A value too wide for `digits`
// prints all of its digits.
std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Kinds 1 to 4 are exactly the SectionKind values Records, File, Day and News.
bool is_known_kind(std::uint32_t kind) { return kind >= 1 && kind <= 4; }

}  // namespace

// Works in the inverted form, inverting on entry and on exit. Passing an earlier result as `crc`
// therefore continues that CRC, so crc32(b, crc32(a)) equals the CRC of a followed by b.
// encode_bundle and decode_bundle rely on this.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  crc = ~crc;
  const Byte* at = bytes_of(bytes);
  std::size_t left = bytes.size();
  for (; left >= 8; at += 8, left -= 8) {
    // The running CRC is XORed into the first four bytes, as the byte-at-a-time loop would XOR it
    // byte by byte.
    const std::uint32_t low = crc ^ read_u32le(at);
    const std::uint32_t high = read_u32le(at + 4);
    // The first byte of the eight has seven bytes after it and so uses table 7. The last byte uses
    // table 0.
    crc = kCrcTables[7][low & 0xFF] ^ kCrcTables[6][(low >> 8) & 0xFF] ^ kCrcTables[5][(low >> 16) & 0xFF] ^
          kCrcTables[4][low >> 24] ^ kCrcTables[3][high & 0xFF] ^ kCrcTables[2][(high >> 8) & 0xFF] ^
          kCrcTables[1][(high >> 16) & 0xFF] ^ kCrcTables[0][high >> 24];
  }
  // Any remaining 0 to 7 bytes go through one at a time.
  for (; left > 0; ++at, --left) crc = kCrcTables[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string encode_bundle(const Bundle& bundle) {
  // A zeroed placeholder for the header, so section offsets start at 64.
  std::string out(kBundleHeaderSize, '\0');
  for (const Section& section : bundle.sections) {
    const std::size_t at = out.size();
    out.resize(at + kSectionHeaderSize);
    FieldValues values;
    // Only the low 8 bits of the kind are stored.
    values.number[kKind] = static_cast<std::uint8_t>(section.kind);
    values.text[kName] = section.name;
    values.number[kDataSize] = static_cast<std::uint32_t>(section.data.size());
    put_fields(kSectionHeaderLayout, values, out, at);
    out += section.data;
  }
  FieldValues values;
  const BundleHeader& header = bundle.header;
  values.number[kVersion] = header.version;
  // The header-size field is always written as 64. decode_bundle refuses any other value.
  values.number[kHeaderSize] = kBundleHeaderSize;
  values.text[kLeague] = header.league;
  values.number[kOrigin] = header.origin;
  values.number[kDestination] = header.destination;
  values.number[kSequence] = header.sequence;
  values.number[kPackedAt] = header.packed_at;
  // The body is everything after the header: the section headers and their data.
  values.number[kBodySize] = static_cast<std::uint32_t>(out.size() - kBundleHeaderSize);
  // First pass: every field is written with the checksum slot still 0, so the CRC below sees the
  // final bytes 0 to 59.
  put_fields(kBundleHeaderLayout, values, out, 0);
  const std::string_view view(out);
  // CRC of header bytes 0 to 59, continued over the body. The 4 checksum bytes at offset 60 are
  // left out.
  values.number[kChecksum] =
      crc32(view.substr(kBundleHeaderSize), crc32(view.substr(0, kBundleHeaderSize - 4)));
  // Second pass: rewrites the same values with the checksum filled in.
  put_fields(kBundleHeaderLayout, values, out, 0);
  return out;
}

// Each check that fails sets `error`, returns with no bundle, and skips every later check.
BundleRead decode_bundle(std::string_view bytes) {
  BundleRead read;
  if (bytes.size() < kBundleHeaderSize) {
    read.error = "shorter than a bundle header";
    return read;
  }
  // Checked before any field is read, so an oversized input is never parsed.
  if (bytes.size() > kBundleSizeLimit) {
    read.error = "larger than any bundle";
    return read;
  }
  FieldValues values;
  if (!take_fields(kBundleHeaderLayout, bytes.substr(0, kBundleHeaderSize), values)) {
    read.error = "not a bundle (bad header)";
    return read;
  }
  // The header-size field must also be 64. Either mismatch is reported as an unknown format
  // version.
  if (values.number[kVersion] != kBundleVersion || values.number[kHeaderSize] != kBundleHeaderSize) {
    read.error = "format version " + std::to_string(values.number[kVersion]) + " is not known here";
    return read;
  }
  const std::string_view body = bytes.substr(kBundleHeaderSize);
  if (values.number[kBodySize] != body.size()) {
    // If the header says 100 but 90 bytes follow, the result is "truncated". If 110 bytes follow,
    // it is "longer than its header says".
    read.error = body.size() < values.number[kBodySize] ? "truncated" : "longer than its header says";
    return read;
  }
  // The same chaining as encode_bundle: bytes 0 to 59, then the body.
  if (crc32(body, crc32(bytes.substr(0, kBundleHeaderSize - 4))) != values.number[kChecksum]) {
    read.error = "checksum does not match (corrupted)";
    return read;
  }
  Bundle bundle;
  bundle.header.version = static_cast<std::uint16_t>(values.number[kVersion]);
  bundle.header.league = values.text[kLeague];
  bundle.header.origin = static_cast<std::uint16_t>(values.number[kOrigin]);
  bundle.header.destination = static_cast<std::uint16_t>(values.number[kDestination]);
  bundle.header.sequence = values.number[kSequence];
  bundle.header.packed_at = values.number[kPackedAt];
  std::string_view rest = body;
  while (!rest.empty()) {
    FieldValues section_values;
    // A remainder shorter than 18 bytes cannot hold a section header, and is refused as broken.
    if (rest.size() < kSectionHeaderSize ||
        !take_fields(kSectionHeaderLayout, rest.substr(0, kSectionHeaderSize), section_values)) {
      read.error = "a section header is broken";
      return read;
    }
    if (!is_known_kind(section_values.number[kKind])) {
      read.error = "a section of unknown kind " + std::to_string(section_values.number[kKind]);
      return read;
    }
    rest.remove_prefix(kSectionHeaderSize);
    // Compared after the header has been removed, so the data must fit in what remains.
    if (section_values.number[kDataSize] > rest.size()) {
      read.error = "a section runs past the end";
      return read;
    }
    Section section;
    section.kind = static_cast<SectionKind>(section_values.number[kKind]);
    section.name = section_values.text[kName];
    section.data.assign(rest.substr(0, section_values.number[kDataSize]));
    rest.remove_prefix(section_values.number[kDataSize]);
    bundle.sections.push_back(std::move(section));
  }
  read.bundle = std::move(bundle);
  return read;
}

std::string league_tag(std::string_view league) {
  // The league name is upper-cased first, so the tag ignores letter case. Only the low 16 bits are
  // kept, giving 4 hex digits.
  return hex(crc32(to_upper_ascii(league)) & 0xFFFF, 4);
}

std::string bundle_file_name(std::string_view league, int origin, int destination,
                             std::uint32_t sequence) {
  // Origin and destination keep only their low 8 bits. Origin 3, destination 1 and sequence 5 give
  // "kv" + tag + "03" + "01" + "00000005" + ".kbl".
  return "kv" + league_tag(league) + hex(static_cast<std::uint32_t>(origin) & 0xFF, 2) +
         hex(static_cast<std::uint32_t>(destination) & 0xFF, 2) + hex(sequence, 8) + ".kbl";
}

bool is_league_bundle_name(std::string_view name, std::string_view league) {
  const std::string lower = to_lower_ascii(name);
  const std::string prefix = "kv" + league_tag(league);
  // 20 characters: "kv", 4 tag digits, 2 + 2 realm digits, 8 sequence digits and ".kbl".
  if (lower.size() != 2 + 4 + 2 + 2 + 8 + 4) return false;
  if (lower.compare(0, prefix.size(), prefix) != 0) return false;
  if (lower.compare(lower.size() - 4, 4, ".kbl") != 0) return false;
  // The characters between the prefix and ".kbl" must be lower-case hex digits, after the name has
  // been lower-cased.
  for (std::size_t i = prefix.size(); i < lower.size() - 4; ++i) {
    const char c = lower[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace kes::maintain
