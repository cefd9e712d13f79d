// The league player listing: one small entry per warrior of every realm,
// ranked by score or grouped by realm, and its file KESVAPLYR.LST.
//
// The ranking is that of inserting each warrior, in load order, before the
// first entry it does not rank below: the list is ordered by key from the
// highest down, and among equal keys the later warrior comes first. The
// build gets there with a stable sort of the warriors taken newest first,
// and reads each realm file whole instead of loading warrior by warrior.
#include <algorithm>
#include <array>
#include <utility>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <new>
#include <optional>

#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"
#include "store/record_layout.h"

namespace kes {

namespace {

// ---- KESVAPLYR.LST record ----

struct ListFileField {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
};

constexpr std::size_t kListingRecordSize = 11;
inline constexpr std::array<ListFileField, 6> kListingFileLayout{{
    {"realm", 0, 1},
    {"game_wins", 1, 1},
    {"player_kills", 2, 2},
    {"level", 4, 1},
    {"account", 5, 2},
    {"link", 7, 4},  // the next entry in memory; 0 in the last, ignored when read
}};

consteval bool list_fields_fill_record() {
  std::size_t next = 0;
  for (const ListFileField& f : kListingFileLayout) {
    if (f.offset != next) return false;
    next += f.width;
  }
  return next == kListingRecordSize;
}
static_assert(list_fields_fill_record());

constexpr std::size_t list_offset(std::string_view name) {
  for (const ListFileField& f : kListingFileLayout)
    if (f.name == name) return f.offset;
  return kListingRecordSize;
}

void encode_listing_entry(const ListingEntry& entry, std::uint32_t link, Byte* at) {
  write_u8(at + list_offset("realm"), entry.realm);
  write_u8(at + list_offset("game_wins"), entry.game_wins);
  write_u16le(at + list_offset("player_kills"), entry.player_kills);
  write_u8(at + list_offset("level"), entry.level);
  write_i16le(at + list_offset("account"), entry.account);
  write_u32le(at + list_offset("link"), link);
}

ListingEntry decode_listing_entry(const Byte* at) {
  ListingEntry entry;
  entry.realm = read_u8(at + list_offset("realm"));
  entry.game_wins = read_u8(at + list_offset("game_wins"));
  entry.player_kills = read_u16le(at + list_offset("player_kills"));
  entry.level = read_u8(at + list_offset("level"));
  entry.account = read_i16le(at + list_offset("account"));
  return entry;
}

// ---- entries, packed for ranking ----
//
// An entry is kept as one 64-bit number while the listing is built:
// wins (bits 56-63), kills (40-55), level (32-39), realm (24-31), account
// (8-23). The score key is then bits 32-63 and the realm key bits 24-31,
// all unsigned.

using PackedEntry = std::uint64_t;

PackedEntry pack(std::uint8_t realm, std::uint8_t wins, std::uint16_t kills, std::uint8_t level,
                 std::int16_t account) {
  return (PackedEntry{wins} << 56) | (PackedEntry{kills} << 40) | (PackedEntry{level} << 32) |
         (PackedEntry{realm} << 24) | (PackedEntry{static_cast<std::uint16_t>(account)} << 8);
}

ListingEntry unpack(PackedEntry packed) {
  ListingEntry entry;
  entry.game_wins = static_cast<std::uint8_t>(packed >> 56);
  entry.player_kills = static_cast<std::uint16_t>(packed >> 40);
  entry.level = static_cast<std::uint8_t>(packed >> 32);
  entry.realm = static_cast<std::uint8_t>(packed >> 24);
  entry.account = static_cast<std::int16_t>(static_cast<std::uint16_t>(packed >> 8));
  return entry;
}

constexpr std::size_t kWinsAt = field_offset(kRealmLayout, "game_wins");
constexpr std::size_t kKillsAt = field_offset(kRealmLayout, "player_kills");
constexpr std::size_t kLevelAt = field_offset(kRealmLayout, "level");
static_assert(kWinsAt < kRealmRecordSize && kKillsAt < kRealmRecordSize &&
              kLevelAt < kRealmRecordSize);

// Wins and level count by their low byte, kills as unsigned 16 bits.
PackedEntry entry_from_realm_record(const Byte* record, int realm, int account) {
  return pack(static_cast<std::uint8_t>(realm), read_u8(record + kWinsAt),
              read_u16le(record + kKillsAt), read_u8(record + kLevelAt),
              static_cast<std::int16_t>(account));
}

PackedEntry entry_from_warrior(const PlayerRecord& record) {
  return pack(static_cast<std::uint8_t>(record.realm), static_cast<std::uint8_t>(record.game_wins),
              static_cast<std::uint16_t>(record.player_kills),
              static_cast<std::uint8_t>(record.level), record.account);
}

// ---- ordering ----

// The digits of the packed entry that make up the key, lowest first.
struct Digit {
  int shift;
  int bits;
};
constexpr std::array<Digit, 3> kScoreKeyDigits{{{32, 11}, {43, 11}, {54, 10}}};
constexpr std::array<Digit, 1> kRealmKeyDigits{{{24, 8}}};
constexpr std::size_t kMostBuckets = 1 << 11;

// Orders `entries` (given in load order) from the highest key down, later
// entries first among equal keys: a stable radix sort, digit by digit from
// the lowest, whose first pass takes the entries newest first. The ranked
// entries end up in `entries` or in `scratch` (n entries); the result says
// where.
const PackedEntry* rank_entries(std::vector<PackedEntry>& entries, PackedEntry* scratch,
                                std::span<const Digit> digits) {
  const std::size_t n = entries.size();
  if (n == 0) return entries.data();
  std::vector<std::array<std::uint32_t, kMostBuckets>> counts(digits.size());
  // Buckets run from the highest digit value down.
  auto bucket = [](PackedEntry e, const Digit& d) {
    const std::uint32_t top = (1u << d.bits) - 1;
    return top - static_cast<std::uint32_t>((e >> d.shift) & top);
  };
  for (const PackedEntry e : entries)
    for (std::size_t d = 0; d < digits.size(); ++d) ++counts[d][bucket(e, digits[d])];
  PackedEntry* from = entries.data();
  PackedEntry* to = scratch;
  bool newest_first = false;
  for (std::size_t d = 0; d < digits.size(); ++d) {
    const Digit digit = digits[d];
    auto& count = counts[d];
    if (count[bucket(from[0], digit)] == n) continue;  // one value only
    std::uint32_t next = 0;
    for (std::size_t b = 0; b < (std::size_t{1} << digit.bits); ++b)
      next += std::exchange(count[b], next);
    auto place = [&](PackedEntry e) { to[count[bucket(e, digit)]++] = e; };
    if (newest_first) {
      for (std::size_t i = 0; i < n; ++i) place(from[i]);
    } else {
      for (std::size_t i = n; i-- > 0;) place(from[i]);
    }
    std::swap(from, to);
    newest_first = true;
  }
  if (!newest_first) std::reverse(from, from + n);
  return from;
}

// ---- building ----

std::string realm_file(const Visit& visit, const char* stem, int realm) {
  return visit.program_file(std::string(stem) + "." + std::to_string(realm));
}

// Reads BBSDATA.<n> whole through a deny-write handle into `buffer` (grown
// as needed); the number of whole records, 0 when it does not exist or
// cannot be opened.
std::size_t read_realm_records(Visit& visit, int realm, std::vector<Byte>& buffer) {
  // A missing file fails the open at once, without retries.
  FileHandle handle =
      open_handle_with_retry(visit.kit, realm_file(visit, "BBSDATA", realm), O_RDONLY);
  if (!handle) return 0;
  const auto length = file_length(handle.fd());
  if (!length || *length < static_cast<long>(kRealmRecordSize)) return 0;
  if (buffer.size() < static_cast<std::size_t>(*length))
    buffer.resize(static_cast<std::size_t>(*length));
  const auto got = read_up_to(handle.fd(), std::span<Byte>(buffer.data(), *length));
  return got ? *got / kRealmRecordSize : 0;
}

// Whether a load from this realm would find its description file (an open
// for reading would succeed).
bool description_file_opens(Visit& visit, int realm) {
  return ::access(realm_file(visit, "DESCDATA", realm).c_str(), R_OK) == 0;
}

// The loader's message for a realm whose first load fails.
void report_description_missing(Visit& visit, int realm) {
  const std::string path = realm_file(visit, "DESCDATA", realm);
  visit.kit.printf("ERROR OPENING %s\n\r", path.c_str());
  visit.kit.logf("ERROR Opening: %s", path.c_str());
}

void add_records(std::vector<PackedEntry>& entries, const std::vector<Byte>& bytes, int realm,
                 std::size_t count) {
  for (std::size_t account = 0; account < count; ++account)
    entries.push_back(entry_from_realm_record(bytes.data() + account * kRealmRecordSize, realm,
                                              static_cast<int>(account)));
}

constexpr std::size_t kReserveAtMost = 1 << 16;

// A realm with warriors, as the build met it.
struct RealmSeen {
  int realm = 0;
  std::size_t count = 0;
  bool loads = false;  // its description file opens, so its warriors load
};

// The build ends with real loads, so that the opponent slot, the game day
// and the messages are what loading every warrior in turn leaves: the last
// warrior of the last realm; or, when that realm's first load fails, its
// first warrior over what the last good load before it left.
void finish_with_real_loads(Visit& visit, std::vector<PackedEntry>& entries,
                            const RealmSeen& last, const std::optional<RealmSeen>& last_good) {
  if (!last.loads) {
    if (last_good)
      load_player_record(visit, visit.opponent, static_cast<int>(last_good->count - 1),
                         realm_mode(last_good->realm));
    load_player_record(visit, visit.opponent, 0, realm_mode(last.realm));  // shows its message
    return;
  }
  entries.pop_back();
  if (load_player_record(visit, visit.opponent, static_cast<int>(last.count - 1),
                         realm_mode(last.realm)) == 0)
    entries.push_back(entry_from_warrior(visit.opponent));
}

void report_memory_failure(Visit& visit, bool first_entry) {
  if (first_entry) {
    visit.kit.printf("`RED`Insufficient memory available to load Player Listing.\n\r");
    visit.kit.log("Insufficient memory for Player Listing");
  } else {
    visit.kit.printf(
        "`bright red`Insufficient memory available to load player file.  Notify SysOp!\n");
    visit.kit.log("Insufficient memory to load player file, Notify Author");
  }
}

// Collects the entries of every realm in table order. The message of a
// realm whose loads fail waits until a later realm with warriors turns up:
// the last such realm shows it through its real load instead.
void collect_entries(Visit& visit, std::vector<PackedEntry>& entries) {
  std::vector<Byte> buffer;
  std::optional<RealmSeen> last;
  std::optional<RealmSeen> last_good;
  for (const RealmLink& link : visit.league.links) {
    const std::size_t count = read_realm_records(visit, link.link_number, buffer);
    if (count == 0) continue;
    if (last && !last->loads) report_description_missing(visit, last->realm);
    last = RealmSeen{link.link_number, count, description_file_opens(visit, link.link_number)};
    if (!last->loads) continue;
    // Realms of a league are much alike in size: room for as many warriors
    // in each as in the first saves growing the list again and again.
    if (entries.capacity() == 0)
      entries.reserve(std::min<std::size_t>(count * visit.league.links.size(), kReserveAtMost));
    add_records(entries, buffer, link.link_number, count);
    last_good = last;
  }
  if (last) finish_with_real_loads(visit, entries, *last, last->loads ? last : last_good);
}

}  // namespace

void free_league_listing(Visit& visit) {
  visit.listing.clear();
  visit.listing.shrink_to_fit();
}

void build_league_listing(Visit& visit, ListingOrder order) {
  free_league_listing(visit);
  std::vector<PackedEntry> entries;
  try {
    collect_entries(visit, entries);
  } catch (const std::bad_alloc&) {
    report_memory_failure(visit, entries.empty());  // the build keeps what it has
  }
  try {
    const std::unique_ptr<PackedEntry[]> scratch(new PackedEntry[entries.size()]);
    const PackedEntry* ranked =
        order == ListingOrder::ByScore ? rank_entries(entries, scratch.get(), kScoreKeyDigits)
                                       : rank_entries(entries, scratch.get(), kRealmKeyDigits);
    visit.listing.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) visit.listing[i] = unpack(ranked[i]);
  } catch (const std::bad_alloc&) {
    report_memory_failure(visit, true);
    free_league_listing(visit);
  }
}

void write_listing_file(Visit& visit) {
  const std::string path = visit.program_file("KESVAPLYR.LST");
  FilePtr file = open_file_with_retry(visit.kit, path, "wb", Sharing::Exclusive);
  if (!file) {
    visit.kit.printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    visit.kit.log("ERROR Creating: KESVAPLYR.LST file");
    return;
  }
  std::vector<Byte> bytes(visit.listing.size() * kListingRecordSize);
  for (std::size_t i = 0; i < visit.listing.size(); ++i) {
    // The link of a DOS list pointed at the next entry; the offset of the
    // next record serves as well, and the last entry has 0.
    const bool last = i + 1 == visit.listing.size();
    const auto link = last ? 0u : static_cast<std::uint32_t>((i + 1) * kListingRecordSize);
    encode_listing_entry(visit.listing[i], link, bytes.data() + i * kListingRecordSize);
  }
  if (!write_all_at(file.get(), 0, bytes)) visit.kit.logf("ERROR Writing: %s", path.c_str());
}

void load_or_create_listing_file(Visit& visit) {
  const std::string path = visit.program_file("KESVAPLYR.LST");
  if (!file_exists(path)) {
    build_league_listing(visit, ListingOrder::ByScore);
    write_listing_file(visit);
    return;
  }
  free_league_listing(visit);
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  const auto content = file ? read_whole_file(fileno(file.get())) : std::nullopt;
  if (!content) {
    visit.kit.printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    visit.kit.log("ERROR Creating: KESVAPLYR.LST file");
    return;
  }
  std::vector<ListingEntry> entries;
  const std::size_t count = content->size() / kListingRecordSize;  // whole records only
  try {
    for (std::size_t i = 0; i < count; ++i)
      entries.push_back(decode_listing_entry(content->data() + i * kListingRecordSize));
  } catch (const std::bad_alloc&) {
    report_memory_failure(visit, entries.empty());
  }
  visit.listing = std::move(entries);
}

}  // namespace kes
