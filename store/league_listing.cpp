// The league player listing: one small entry per warrior of every realm,
// ranked by score or grouped by realm, and its file KESVAPLYR.LST.
//
// The ranking is that of inserting each warrior, in load order, before the
// first entry it does not rank below: the list is ordered by key from the
// highest down, and among equal keys the later warrior comes first. The
// build gets there with a stable sort of the warriors taken newest first,
// and reads each realm file whole instead of loading warrior by warrior.
#include <array>
#include <fcntl.h>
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

// ---- entries from realm records ----

constexpr std::size_t kWinsAt = field_offset(kRealmLayout, "game_wins");
constexpr std::size_t kKillsAt = field_offset(kRealmLayout, "player_kills");
constexpr std::size_t kLevelAt = field_offset(kRealmLayout, "level");
static_assert(kWinsAt < kRealmRecordSize && kKillsAt < kRealmRecordSize &&
              kLevelAt < kRealmRecordSize);

ListingEntry entry_from_realm_record(const Byte* record, int realm, int account) {
  ListingEntry entry;
  entry.realm = static_cast<std::uint8_t>(realm);
  entry.game_wins = static_cast<std::uint8_t>(read_u16le(record + kWinsAt));
  entry.player_kills = read_u16le(record + kKillsAt);
  entry.level = static_cast<std::uint8_t>(read_u16le(record + kLevelAt));
  entry.account = static_cast<std::int16_t>(account);
  return entry;
}

ListingEntry entry_from_warrior(const PlayerRecord& record) {
  ListingEntry entry;
  entry.realm = static_cast<std::uint8_t>(record.realm);
  entry.game_wins = static_cast<std::uint8_t>(record.game_wins);
  entry.player_kills = static_cast<std::uint16_t>(record.player_kills);
  entry.level = static_cast<std::uint8_t>(record.level);
  entry.account = record.account;
  return entry;
}

// ---- ordering ----

std::uint32_t rank_key(const ListingEntry& entry, ListingOrder order) {
  if (order == ListingOrder::ByRealm) return entry.realm;
  return (static_cast<std::uint32_t>(entry.game_wins) << 24) |
         (static_cast<std::uint32_t>(entry.player_kills) << 8) | entry.level;
}

// Orders `entries` (given in load order) from the highest key down, later
// entries first among equal keys: a stable radix sort, byte by byte from
// the lowest, of the entries taken newest first.
void rank_entries(std::vector<ListingEntry>& entries, ListingOrder order) {
  struct Keyed {
    std::uint32_t descending;  // ~key, so that ascending order is highest first
    ListingEntry entry;
  };
  std::vector<Keyed> from;
  std::vector<Keyed> to(entries.size());
  from.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    from.push_back(Keyed{~rank_key(*it, order), *it});
  const int key_bytes = order == ListingOrder::ByRealm ? 1 : 4;
  for (int pass = 0; pass < key_bytes; ++pass) {
    const int shift = 8 * pass;
    std::array<std::size_t, 257> start{};
    for (const Keyed& k : from) ++start[((k.descending >> shift) & 0xFF) + 1];
    bool one_bucket = false;
    for (std::size_t b = 1; b <= 256; ++b) one_bucket |= start[b] == from.size();
    if (one_bucket) continue;  // every entry has the same byte here
    for (std::size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (const Keyed& k : from) to[start[(k.descending >> shift) & 0xFF]++] = k;
    from.swap(to);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = from[i].entry;
}

// ---- building ----

std::string realm_file(const Visit& visit, const char* stem, int realm) {
  return visit.program_file(std::string(stem) + "." + std::to_string(realm));
}

// BBSDATA.<n> read whole through a deny-write handle; no value when it does
// not exist or cannot be opened.
std::optional<std::vector<Byte>> read_realm_records(Visit& visit, int realm) {
  const std::string path = realm_file(visit, "BBSDATA", realm);
  if (!file_exists(path)) return std::nullopt;
  FileHandle handle = open_handle_with_retry(visit.kit, path, O_RDONLY);
  if (!handle) return std::nullopt;
  return read_whole_file(handle.fd());
}

// Whether a load from this realm would find its description file; shows
// the loader's message when not.
bool description_file_opens(Visit& visit, int realm) {
  const std::string path = realm_file(visit, "DESCDATA", realm);
  if (file_exists(path) && open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite))
    return true;
  visit.kit.printf("ERROR OPENING %s\n\r", path.c_str());
  visit.kit.logf("ERROR Opening: %s", path.c_str());
  return false;
}

struct RealmRecords {
  int realm = 0;
  std::vector<Byte> bytes;
  std::size_t count() const { return bytes.size() / kRealmRecordSize; }
};

void add_records(std::vector<ListingEntry>& entries, const RealmRecords& realm,
                 std::size_t first, std::size_t end) {
  for (std::size_t account = first; account < end; ++account)
    entries.push_back(entry_from_realm_record(realm.bytes.data() + account * kRealmRecordSize,
                                              realm.realm, static_cast<int>(account)));
}

// The last realm holding warriors goes through real loads of its first and
// its last warrior, so that the opponent slot, the game day and the messages
// end up as loading every warrior in turn would leave them.
void add_last_realm(Visit& visit, std::vector<ListingEntry>& entries, const RealmRecords& realm) {
  const int mode = realm_mode(realm.realm);
  if (load_player_record(visit, visit.opponent, 0, mode) == -1) return;
  const std::size_t count = realm.count();
  if (count == 1) {
    entries.push_back(entry_from_warrior(visit.opponent));
    return;
  }
  add_records(entries, realm, 0, count - 1);
  if (load_player_record(visit, visit.opponent, static_cast<int>(count - 1), mode) == 0)
    entries.push_back(entry_from_warrior(visit.opponent));
}

bool reserve_listing(Visit& visit, std::vector<ListingEntry>& entries, std::size_t count) {
  try {
    entries.reserve(count);
    return true;
  } catch (const std::bad_alloc&) {
    visit.kit.printf("`RED`Insufficient memory available to load Player Listing.\n\r");
    visit.kit.log("Insufficient memory for Player Listing");
    return false;
  }
}

}  // namespace

void free_league_listing(Visit& visit) {
  visit.listing.clear();
  visit.listing.shrink_to_fit();
}

void build_league_listing(Visit& visit, ListingOrder order) {
  free_league_listing(visit);
  std::vector<RealmRecords> realms;
  std::size_t total = 0;
  for (const RealmLink& link : visit.league.links) {
    auto bytes = read_realm_records(visit, link.link_number);
    if (!bytes || bytes->size() < kRealmRecordSize) continue;
    total += bytes->size() / kRealmRecordSize;
    realms.push_back(RealmRecords{link.link_number, std::move(*bytes)});
  }
  std::vector<ListingEntry> entries;
  if (realms.empty() || !reserve_listing(visit, entries, total)) return;
  for (std::size_t i = 0; i + 1 < realms.size(); ++i) {
    if (description_file_opens(visit, realms[i].realm))
      add_records(entries, realms[i], 0, realms[i].count());
  }
  add_last_realm(visit, entries, realms.back());
  rank_entries(entries, order);
  visit.listing = std::move(entries);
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
  if (!reserve_listing(visit, entries, count)) return;
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back(decode_listing_entry(content->data() + i * kListingRecordSize));
  visit.listing = std::move(entries);
}

}  // namespace kes
