// Loading and saving a warrior by mode: the warrior file (PLAYER.DAT,
// NPC.DAT or a realm's BBSDATA.<n>), then its side file (PLAYERS.INV,
// NPCS.INV or DESCDATA.<n>), and the game day in CURRENT.DAY.
#include "store/player_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/record_io.h"
#include "store/record_layout.h"

namespace kes {

namespace {

constexpr const char* kFirstLineNoSideFile = "A lonely Warrior";
constexpr const char* kFirstLineNewWarrior = "A lonely warrior.";
constexpr const char* kNewDeathLine = "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!";
constexpr const char* kNewKillLine = "YES!, I knew I would conquer you.";

// Where a mode's warrior lives and how its records are laid out.
struct RecordSource {
  std::string warrior_file;
  std::string side_file;
  std::span<const RecordField> layout;
  std::size_t record_size = 0;
  std::span<const RecordField> side_layout;
  std::size_t side_size = 0;
  bool realm_file = false;
  int realm = 0;
};

std::optional<RecordSource> source_for(const Visit& visit, int mode) {
  RecordSource source;
  if (mode == kModeHost || mode == kModeNpc) {
    source.warrior_file =
        mode == kModeHost ? visit.host_file("PLAYER.DAT") : visit.program_file("NPC.DAT");
    source.side_file = visit.program_file(mode == kModeHost ? "PLAYERS.INV" : "NPCS.INV");
    source.layout = kWarriorLayout;
    source.record_size = kWarriorRecordSize;
    source.side_layout = kInventoryLayout;
    source.side_size = kInventoryRecordSize;
    return source;
  }
  if (mode < realm_mode(0)) return std::nullopt;
  source.realm_file = true;
  source.realm = mode - realm_mode(0);
  const std::string suffix = "." + std::to_string(source.realm);
  source.warrior_file = visit.program_file("BBSDATA" + suffix);
  source.side_file = visit.program_file("DESCDATA" + suffix);
  source.layout = kRealmLayout;
  source.record_size = kRealmRecordSize;
  source.side_layout = kDescriptionLayout;
  source.side_size = kDescriptionRecordSize;
  return source;
}

long record_offset(int account, std::size_t record_size) {
  return static_cast<long>(account) * static_cast<long>(record_size);
}

void report_open_error(Visit& visit, const std::string& path) {
  visit.kit.printf("ERROR OPENING %s\n\r", path.c_str());
  visit.kit.logf("ERROR Opening: %s", path.c_str());
}

void report_write_open_error(Visit& visit, const std::string& path) {
  visit.kit.printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
  visit.kit.logf("ERROR Opening: %s", path.c_str());
}

void report_invalid_account(Visit& visit, int account) {
  visit.kit.printf(
      "`Bright red`%d is an Invalid Account Number!`dark green` List players for account "
      "numbers.\n\r",
      account);
}

void read_current_day(Visit& visit) {
  visit.current_day = 0;
  const std::string path = visit.program_file("CURRENT.DAY");
  if (!file_exists(path)) return;
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  std::array<Byte, 2> bytes{};
  if (file && read_exact_at(file.get(), 0, bytes)) visit.current_day = read_i16le(bytes.data());
}

// Writes the game day back when CURRENT.DAY lacks one. A day already in the
// file stays: the maintenance program may have advanced it since this
// visit read it, and writing the older day back would turn the league's
// clock back. The run takes the file's day instead.
void write_current_day(Visit& visit) {
  const std::string path = visit.program_file("CURRENT.DAY");
  FilePtr file = open_file_with_retry(visit.kit, path, "r+b", Sharing::Exclusive);
  std::array<Byte, 2> bytes{};
  if (file && read_exact_at(file.get(), 0, bytes)) {
    visit.current_day = read_i16le(bytes.data());
    return;
  }
  write_i16le(bytes.data(), visit.current_day);
  if (!file || !write_all_at(file.get(), 0, bytes)) {
    visit.kit.printf("ERROR OPENING %s to write current day.\n\r", path.c_str());
    visit.kit.logf("ERROR Opening: %s to write current day", path.c_str());
  }
}

// The message file of an account whose slot has a new warrior belongs to
// the old one. It is taken with the exclusive lock first, so that no node is
// half-way through appending to it when it goes.
void delete_message_file(Visit& visit, int account) {
  const std::string path = message_file_path(visit, account);
  if (!file_exists(path)) return;
  FileHandle held = open_handle_with_retry(visit.kit, path, O_RDWR);
  if (held) ::unlink(path.c_str());
}

// Reads side record `account`; false when the file has no whole record there.
bool read_side_record(Visit& visit, const RecordSource& source, int account,
                      std::span<Byte> bytes, bool& opened) {
  opened = false;
  if (!file_exists(source.side_file)) return false;
  FilePtr file = open_file_with_retry(visit.kit, source.side_file, "rb", Sharing::DenyWrite);
  if (!file) return false;
  opened = true;
  return read_exact_at(file.get(), record_offset(account, source.side_size), bytes);
}

bool side_record_is_this_warriors(std::span<const Byte> bytes, std::span<const RecordField> layout,
                                  const PlayerRecord& record) {
  return bytes[field_offset(layout, "check byte")] == check_byte_of(record);
}

int load_inventory(Visit& visit, PlayerRecord& record, const RecordSource& source, int account) {
  record.realm = visit.league.own_realm;
  std::array<Byte, kInventoryRecordSize> bytes{};
  bool opened = false;
  const bool whole = read_side_record(visit, source, account, bytes, opened);
  if (!opened) {
    apply_new_record_values(record, kFirstLineNoSideFile);
    return 0;
  }
  if (whole) decode_record(source.side_layout, bytes, record);
  // No side record yet means a warrior new to the module; a side record with
  // another check byte means the account has passed to a new warrior, and
  // the old one's messages go with him.
  if (!whole || !side_record_is_this_warriors(bytes, source.side_layout, record)) {
    if (whole) delete_message_file(visit, account);
    apply_new_record_values(record, kFirstLineNewWarrior);
  }
  return 0;
}

int load_description(Visit& visit, PlayerRecord& record, const RecordSource& source,
                     int account) {
  std::array<Byte, kDescriptionRecordSize> bytes{};
  bool opened = false;
  const bool whole = read_side_record(visit, source, account, bytes, opened);
  if (!opened) {
    report_open_error(visit, source.side_file);
    return -1;
  }
  if (whole) decode_record(source.side_layout, bytes, record);
  // A warrior without a side record yet has no record day of his own.
  if (!whole) record.record_day = 0;
  if (!whole || !side_record_is_this_warriors(bytes, source.side_layout, record))
    apply_new_record_values(record, kFirstLineNewWarrior);
  return 0;
}

bool contains_npc(std::string_view text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) == 'n' &&
        std::tolower(static_cast<unsigned char>(text[i + 1])) == 'p' &&
        std::tolower(static_cast<unsigned char>(text[i + 2])) == 'c')
      return true;
  }
  return false;
}

void log_stopped_npc_write(Visit& visit, const PlayerRecord& record) {
  DoorKit& kit = visit.kit;
  kit.log("ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped");
  kit.log("Please include a copy of this log file with the information below");
  kit.logf("Program: %s", kit.setup().program_name.c_str());
  kit.logf("Account->NPC: %d Account->Real Name: %s", record.is_npc, record.real_name.c_str());
  kit.logf("Account->Name: %s", record.plain_name.c_str());
  kit.logf("Player->Real Name: %s  Player->Name: %s", visit.player.real_name.c_str(),
           visit.player.name.c_str());
  kit.logf("Opponent->Real Name: %s  Opponent->Name: %s", visit.opponent.real_name.c_str(),
           visit.opponent.name.c_str());
}

// Writes one record of `layout` at `account` into `path`, opened exclusive
// and created when missing. False when the file could not be opened.
bool write_record(Visit& visit, const std::string& path, std::span<const RecordField> layout,
                  std::size_t size, const PlayerRecord& record, int account) {
  FilePtr file = open_file_with_retry(visit.kit, path, "r+b", Sharing::Exclusive);
  if (!file) {
    report_write_open_error(visit, path);
    return false;
  }
  std::array<Byte, kDescriptionRecordSize> buffer{};
  const std::span<Byte> bytes(buffer.data(), size);
  encode_record(layout, record, bytes);
  if (!write_all_at(file.get(), record_offset(account, size), bytes))
    visit.kit.logf("ERROR Writing: %s", path.c_str());
  return true;
}

}  // namespace

std::string strip_colour_codes(std::string_view name) {
  std::string plain;
  plain.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '`') {
      ++i;  // the code character goes with its backquote
      continue;
    }
    plain.push_back(name[i]);
  }
  return plain;
}

bool is_non_player(const PlayerRecord& record) {
  return record.is_npc == 1 || contains_npc(record.real_name.view());
}

void apply_new_record_values(PlayerRecord& record, std::string_view first_description) {
  empty_inventory(record);
  for (auto& line : record.description) line.fill('\0');
  set_line(record.description[0], first_description);
  set_line(record.death_line, kNewDeathLine);
  set_line(record.kill_line, kNewKillLine);
  start_new_day(record);
}

void empty_inventory(PlayerRecord& record) {
  record.item_number.fill(0);
  record.item_count.fill(0);
}

std::string message_file_path(const Visit& visit, int account) {
  return visit.program_file(std::to_string(account) + ".MSG");
}

void start_new_day(PlayerRecord& record) {
  record.fights_today = 0;
  record.gold_sent_today = 0;
  record.gems_sent_today = 0;
  record.items_sent_today = 0;
  record.resurrections_today = 0;
  record.day_seen = record.host_day;
}

int load_player_record(Visit& visit, PlayerRecord& record, int account, int mode) {
  read_current_day(visit);
  const std::optional<RecordSource> source = source_for(visit, mode);
  if (!source) {
    visit.kit.logf("ERROR: Unknown record source %d", mode);
    return -1;
  }
  record.account = static_cast<std::int16_t>(account);
  record.is_npc = mode == kModeNpc ? 1 : 0;
  if (source->realm_file) record.realm = static_cast<std::int16_t>(source->realm);
  // This realm's own file may not exist yet, nor hold a new warrior yet.
  const bool own_realm_file = source->realm_file && source->realm == visit.league.own_realm;

  if (!file_exists(source->warrior_file)) {
    if (!own_realm_file) report_open_error(visit, source->warrior_file);
    return 0;
  }
  FilePtr file =
      open_file_with_retry(visit.kit, source->warrior_file, "rb", Sharing::DenyWrite);
  if (!file) {
    report_open_error(visit, source->warrior_file);
    return 0;
  }
  std::array<Byte, kWarriorRecordSize> buffer{};
  const std::span<Byte> bytes(buffer.data(), source->record_size);
  const bool whole =
      account >= 0 && read_exact_at(file.get(), record_offset(account, source->record_size), bytes);
  file.reset();
  if (!whole) {
    if (own_realm_file && account >= 0) return 0;
    report_invalid_account(visit, account);
    return -1;
  }
  decode_record(source->layout, bytes, record);
  record.plain_name.set(strip_colour_codes(record.name.view()));

  if (source->realm_file) return load_description(visit, record, *source, account);
  return load_inventory(visit, record, *source, account);
}

void save_player_record(Visit& visit, PlayerRecord& record, int account, int mode) {
  write_current_day(visit);
  const std::optional<RecordSource> source = source_for(visit, mode);
  if (!source) {
    visit.kit.logf("ERROR: Unknown record source %d", mode);
    return;
  }
  if (mode == kModeHost && is_non_player(record)) {
    log_stopped_npc_write(visit, record);
    return;
  }
  if (!write_record(visit, source->warrior_file, source->layout, source->record_size, record,
                    account))
    return;
  if (source->realm_file) record.realm = static_cast<std::int16_t>(source->realm);
  write_record(visit, source->side_file, source->side_layout, source->side_size, record, account);
}

}  // namespace kes
