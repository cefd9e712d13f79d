// The start-of-visit checks of the league: the caller's warrior is published
// to this realm's data file, a BBS user already playing on another realm is
// turned away (or deletes his warrior here), fight counts beyond the league's
// limits are recorded for the league, and add-on modules the league does not
// allow end the visit.
#include "store/player_checks.h"

#include <map>

#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"
#include "store/record_layout.h"

namespace kes {

namespace {

// Cap on how many bytes read_all gathers, 1,048,576. It is tested only before each read, so a list
// that was at 1,048,575 bytes can still grow by one more 4096-byte chunk.
constexpr std::size_t kLargestList = 1 << 20;

// Reads in 4096-byte chunks until fread returns 0, either at end of file or on a read error, or
// until the cap is passed. An error is not reported: the caller gets whatever was read so far.
std::string read_all(std::FILE* file) {
  std::string bytes;
  char buffer[4096];
  std::size_t n;
  while (bytes.size() < kLargestList && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, n);
  return bytes;
}

// The kit's exit does not come back unless an exit is already under way;
// the checks then stop all the same.
void end_visit(Visit& visit, int errorlevel) { visit.kit.exit(errorlevel, false); }

// Shows the path that failed, waits for a key, then ends the visit with errorlevel 0.
void report_and_end(Visit& visit, const std::string& path) {
  visit.kit.printf("`bright red`ERROR: Opening %s\n\r", path.c_str());
  green_pause(visit);
  end_visit(visit, 0);
}

// ---------------------------------------------------------------- duplicates

void show_duplicate_warning(Visit& visit, const std::string& user, const std::string& realm) {
  // The caller passes the user and realm already through harmless_text. Only the league name is
  // cleaned here.
  DoorKit& kit = visit.kit;
  const std::string league = harmless_text(visit.settings.league);
  clear_screen(visit);
  // With ANSI the warning is placed inside a drawn box by cursor moves, and the early return skips
  // the plain line-by-line version below.
  if (kit.has_ansi()) {
    kit.print("`bright blue`");
    kit.draw_box(5, 8, 75, 13, kit.attribute());
    kit.set_cursor(9, 7);
    kit.printf("`bright red`WARNING! `cyan`Duplicate player name found in the Inter-BBS League `bright cyan`%s",
               league.c_str());
    kit.set_cursor(10, 7);
    kit.printf("`bright cyan`%s`cyan` was already found in the database on", user.c_str());
    kit.set_cursor(11, 7);
    kit.printf("`bright cyan`%s`cyan`.  If you are not playing on that BBS, then", realm.c_str());
    kit.set_cursor(12, 7);
    kit.print("`cyan`you need to have the sysop change your real name to play this game.");
    kit.set_cursor(13, 20);
    return;
  }
  kit.printf("`bright red`WARNING! `cyan`Duplicate player name found in the Inter-BBS League `bright cyan`%s\n\r",
             league.c_str());
  kit.printf("`bright cyan`%s`cyan` was already found in the database on \n\r", user.c_str());
  kit.printf("`bright cyan`%s`cyan`.  If you are not playing on that BBS,\n\r", realm.c_str());
  kit.print("`cyan`then you need to have the sysop change your real name to play this game.\n\r");
}

// Ends the visit.
void turn_away_duplicate(Visit& visit, int realm) {
  // Always ends the visit: with errorlevel 0 when the caller keeps his warrior, or with -10 after
  // he deletes it.
  DoorKit& kit = visit.kit;
  const std::string user = harmless_text(kit.caller().name);
  const std::string realm_text = harmless_text(realm_name(visit, realm));
  show_duplicate_warning(visit, user, realm_text);
  kit.logf("%s was found playing on BBS %s and rejected from playing here", user.c_str(), realm_text.c_str());
  const char answer = choice_prompt(visit, "You may delete your character on this BBS now and you should",
                                    "be able to play on the other BBS tomorrow.  Do this (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?",
                                    "YN\n\r", 1);
  // Any answer other than 'Y' leaves the warrior here untouched.
  if (answer != 'Y') {
    end_visit(visit, 0);
    return;
  }
  kit.logf("%s deleted their account on this BBS", user.c_str());
  // Deletion overwrites all three names with "X" and clears on_now. The record is then written
  // back at the caller's own account slot in the host's file.
  PlayerRecord& player = visit.player;
  player.real_name.set("X");
  player.name.set("X");
  player.plain_name.set("X");
  player.on_now = 0;
  save_player_record(visit, player, player.account, kModeHost);
  choice_prompt(visit, "Your character was deleted successfully.", "Press any key to return to the BBS", "ANY", 0);
  end_visit(visit, -10);
}

// The bytes of a realm's data file, read once per check; empty when the
// file cannot be read.
const std::vector<Byte>& realm_file_bytes(Visit& visit, std::map<int, std::vector<Byte>>& files, int realm) {
  // The map keeps one entry per realm for the whole check, so each realm's file is opened at most
  // once. A file that could not be read is stored as an empty vector and is not tried again. The
  // returned reference stays valid when later realms are added, because std::map does not move its
  // elements.
  auto found = files.find(realm);
  if (found != files.end()) return found->second;
  std::vector<Byte> bytes;
  const std::string path = visit.program_file("BBSDATA." + std::to_string(realm));
  // Testing for the file first keeps a missing realm file from going through the file rules of the
  // retry, which retry any failure up to 81 times with pauses before printing their notice.
  if (file_exists(path)) {
    FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
    // A failed read counts as an empty file, so every listing entry for that realm is then skipped
    // by the bounds test.
    if (file) bytes = read_whole_file(fileno(file.get())).value_or(std::vector<Byte>{});
  }
  return files.emplace(realm, std::move(bytes)).first->second;
}

// False when the visit ended. Each other realm's file is read once and only
// the real names are taken from it; the league may hold tens of thousands
// of warriors.
bool duplicate_check(Visit& visit) {
  const std::string& user = visit.kit.caller().name;
  const auto real_name_field = field_named(kRealmLayout, "real_name");
  std::map<int, std::vector<Byte>> files;
  PlayerRecord scratch;
  // The listing is copied: the warning leaves the visit.
  const std::vector<ListingEntry> listing = visit.listing;
  for (const ListingEntry& entry : listing) {
    // This realm's own warriors and entries without an account are never compared.
    if (entry.realm == visit.league.own_realm || entry.account < 0) continue;
    const std::vector<Byte>& bytes = realm_file_bytes(visit, files, entry.realm);
    // The record's offset is its account number times the record size. For example, account 3
    // starts 3 × kRealmRecordSize bytes into the file.
    const std::size_t at = static_cast<std::size_t>(entry.account) * kRealmRecordSize;
    // The first test guards the subtraction that follows. The second skips a record that is cut
    // short at the end of the file. For example, a 250-byte file with 100-byte records skips
    // account 2, because only 50 bytes are left from offset 200.
    if (at >= bytes.size() || bytes.size() - at < kRealmRecordSize) continue;
    // Only the real_name field is decoded into scratch; the rest of scratch is never read.
    decode_record(real_name_field, std::span<const Byte>(bytes.data() + at, kRealmRecordSize), scratch);
    if (!equal_ignoring_case(scratch.real_name.view(), user)) continue;
    // The matching warrior is loaded from the other realm's file into the opponent slot. The first
    // match ends the check.
    load_player_record(visit, visit.opponent, entry.account, realm_mode(entry.realm));
    turn_away_duplicate(visit, entry.realm);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- cheats

// False when the visit ended.
bool cheat_check(Visit& visit) {
  const LeagueSettings& league = visit.league.settings;
  const PlayerRecord& player = visit.player;
  // A player within the limits, or with either limit off, leaves PLAYINFO.DAT untouched.
  if (!exceeds_fight_limits(player.forest_fights, player.player_fights, player.kids, league.max_forest_fights,
                            league.max_human_fights))
    return true;
  const std::string path = visit.program_file("PLAYINFO.DAT");
  // The file is opened for append under an exclusive lock. If it cannot be opened, the visit ends.
  FilePtr file = open_file_with_retry(visit.kit, path, "ab", Sharing::Exclusive);
  if (!file) {
    report_and_end(visit, path);
    return false;
  }
  const std::string bytes = cheat_record_bytes(
      {visit.league.own_realm, player.account, player.forest_fights, player.player_fights});
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  return true;
}

}  // namespace

// ---------------------------------------------------------------- rules and layouts

std::string cheat_record_bytes(const CheatRecord& record) {
  // Four 16-bit little-endian values at offsets 0, 2, 4 and 6. For example, realm 2 gives the
  // bytes 02 00 at offset 0.
  std::string bytes(kCheatRecordSize, '\0');
  Byte* at = reinterpret_cast<Byte*>(bytes.data());
  write_i16le(at + 0, record.realm);
  write_i16le(at + 2, record.account);
  write_i16le(at + 4, record.forest_fights);
  write_i16le(at + 6, record.player_fights);
  return bytes;
}

// Realm at offset 0 and count at offset 2, both 16-bit little-endian.
std::string illegal_count_bytes(std::int16_t realm, std::int16_t count) {
  std::string bytes(kIllegalCountSize, '\0');
  Byte* at = reinterpret_cast<Byte*>(bytes.data());
  write_i16le(at + 0, realm);
  write_i16le(at + 2, count);
  return bytes;
}

bool exceeds_fight_limits(std::int16_t forest_fights, std::int16_t player_fights, std::int16_t kids,
                          std::int8_t max_forest_fights, std::int8_t max_human_fights) {
  // Either limit at -1 turns off both comparisons.
  if (max_forest_fights == -1 || max_human_fights == -1) return false;
  // The caller's kids each add one forest fight to the limit. For example, with a limit of 20 and
  // 3 kids, 23 forest fights pass and 24 exceed. The int8 limit is widened to int before kids are
  // added, so the sum cannot overflow.
  return forest_fights > max_forest_fights + kids || player_fights > max_human_fights;
}

std::vector<std::string> allowed_module_names(std::string_view bytes) {
  std::vector<std::string> names;
  // The subtraction never wraps, because at grows only while at least one whole record remains. A
  // trailing part record is ignored: 30 bytes give two names and 4 bytes left over.
  for (std::size_t at = 0; bytes.size() - at >= kAllowedNameSize; at += kAllowedNameSize) {
    const std::string_view record = bytes.substr(at, kAllowedNameSize);
    // A name ends at its first zero byte. A record with no zero byte yields all 13 characters.
    names.emplace_back(record.substr(0, record.find('\0')));
  }
  return names;
}

// Example: for "C:\DOORS\KESSAVAR.EXE /N" the full stop is at 17 and the last backslash before it
// is at 8. The name therefore runs from 9 for 12 characters, giving "KESSAVAR.EXE". substr clamps
// when fewer than three characters follow the full stop.
std::optional<std::string> add_on_file_name(std::string_view program_line) {
  const std::size_t stop = program_line.find('.');
  if (stop == std::string_view::npos) return std::nullopt;
  const std::size_t separator = program_line.find_last_of("\\/", stop);
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  return std::string(program_line.substr(start, stop - start + 4));
}

// The list alternates a program line and its menu line. Lines starting with ';' are skipped
// without changing which kind of line comes next, but blank lines do count.
std::vector<AddOnFinding> judge_add_on_list(std::string_view list, const std::vector<std::string>& allowed) {
  std::vector<AddOnFinding> findings;
  bool program_line = true;
  bool module_allowed = true;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == ';') continue;
    if (program_line) {
      const std::optional<std::string> name = add_on_file_name(line);
      // Each program line starts as not allowed. A line without an extension therefore has its
      // menu line reported as Illegal too, after the MissingExtension finding.
      module_allowed = false;
      if (!name) {
        findings.push_back({AddOnFinding::MissingExtension, {}});
      } else {
        for (const std::string& allowed_name : allowed) {
          if (equal_ignoring_case(*name, allowed_name)) module_allowed = true;
        }
      }
    } else if (!module_allowed) {
      findings.push_back({AddOnFinding::Illegal, strip_colour_codes(line)});
    }
    program_line = !program_line;
  }
  return findings;
}

// ---------------------------------------------------------------- the checks

void illegal_module_check(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print("\n\r");
  const std::string allowed_path = visit.program_file("IGMINFO.DAT");
  // Reading with deny-write takes a shared lock and never creates the file. A missing or locked
  // IGMINFO.DAT ends the visit.
  FilePtr allowed_file = open_stream_with_retry(kit, allowed_path, "b", Sharing::DenyWrite);
  if (!allowed_file) {
    kit.printf("`bright red`ERROR: Opening %s\n\r", allowed_path.c_str());
    kit.log("ERROR: Opening IGMINFO.DAT");
    green_pause(visit);
    end_visit(visit, 0);
    return;
  }
  const std::vector<std::string> allowed = allowed_module_names(read_all(allowed_file.get()));
  // Closing here releases the shared lock before the second file is opened.
  allowed_file.reset();
  // An empty allowed list turns the check off rather than forbidding every module.
  if (allowed.empty()) return;

  const std::string list_path = visit.host_file("3RDPARTY.DAT");
  FilePtr list_file = open_stream_with_retry(kit, list_path, "b", Sharing::DenyWrite);
  if (!list_file) {
    kit.printf("`bright red`Unable to open %s.\n\r", list_path.c_str());
    kit.log("ERROR: Unable to open 3RDPARTY.DAT");
    green_pause(visit);
    // An unreadable 3RDPARTY.DAT only warns; the visit goes on.
    return;
  }
  const std::string list = read_all(list_file.get());
  list_file.reset();

  std::int16_t illegal = 0;
  for (const AddOnFinding& finding : judge_add_on_list(list, allowed)) {
    if (finding.kind == AddOnFinding::MissingExtension) {
      kit.print("`bright red`ERROR:`cyan` IGMs in 3RDPARTY.DAT must have an extension for the illegal\n\r");
      kit.print("       detection to function correctly (e.g. KESSAVAR.EXE and not KESSAVAR)\n\r");
      // Missing extensions are reported but do not add to the illegal count.
      continue;
    }
    const std::string shown = harmless_text(finding.menu_line);
    kit.printf("\n\r`bright red`ILLEGAL IGM: `green`%s\n\r", shown.c_str());
    kit.logf("ERROR: BAD IGM Detected %s", shown.c_str());
    ++illegal;
  }
  if (illegal == 0) return;
  kit.print("`cyan`The above IGMs are not allowed in this network game,\n\r");
  kit.print("`cyan`ask your SysOp to remove them to play `bright cyan`Kessavar.\n\r");
  kit.log("ERROR: BAD IGM Detected");
  const std::string count_path = visit.program_file("NEWDATA.DAT");
  {
    // "wb" empties the file only once the exclusive lock is held. The braces close the file,
    // releasing its lock, before green_pause waits for a key.
    FilePtr count_file = open_file_with_retry(kit, count_path, "wb", Sharing::Exclusive);
    if (!count_file) {
      report_and_end(visit, count_path);
      return;
    }
    const std::string bytes = illegal_count_bytes(visit.league.own_realm, illegal);
    std::fwrite(bytes.data(), 1, bytes.size(), count_file.get());
  }
  green_pause(visit);
  end_visit(visit, 0);
}

// The warrior is saved before any check, so it is published even when a check ends the visit.
void league_checks(Visit& visit) {
  // The player slot holds the caller's warrior as the realm refresh loaded
  // it from the host's file (and emptied its pack for a new warrior); it is
  // published as it stands.
  PlayerRecord& player = visit.player;
  // A realm of 0 is replaced with this realm before the record is saved.
  if (player.realm == 0) player.realm = visit.league.own_realm;
  save_player_record(visit, player, player.account, realm_mode(player.realm));

  const LeagueSettings& league = visit.league.settings;
  // A check that ended the visit stops the later ones. The module check runs last and ends the
  // visit itself when needed.
  if (league.check_for_dupes && !duplicate_check(visit)) return;
  if (league.check_for_cheating && !cheat_check(visit)) return;
  if (league.check_for_illegal_igms) illegal_module_check(visit);
}

}  // namespace kes
