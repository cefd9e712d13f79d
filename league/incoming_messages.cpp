/*
 * Drains the caller's incoming league records. read_incoming_messages first finishes any work copy
 * left by an earlier reading, then renames the message file to a new work copy and reads that.
 * read_work_copy decodes records one after another from the offset in the place file and hands
 * each to take_record. take_record loads and caches the sender, turns event keywords into letters,
 * and then either runs a battle or applies the values, saves the warrior, shows the message and
 * the changes and offers a reply. Reading.note rewrites the place after each step, and both work
 * files are deleted when the loop ends, including when it stops at a truncated record.
 */
#include "league/incoming_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <string>

#include "combat/battles.h"
#include "combat/random.h"
#include "league/event_letter.h"
#include "league/league_table.h"
#include "league/message_records.h"
#include "mail/composer.h"
#include "shell/background.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "trade/inventory.h"

namespace kes {

namespace {

// Shown in bright red and also logged when the work copy cannot be opened.
constexpr const char* kOpenError = "ERROR: Couldn't open the Player's .MSG file\n\r";

// Clamps a 64-bit value into T's range; for example, 40000 held to int16_t gives 32767.
template <typename T>
T held_to(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
}

// Adds value to field without taking field below 0 or past T's range. A loss larger than field is
// rewritten in the message to exactly what was there. Example: with field 30 and value -50, amount
// becomes -30, the message now says -30, and field ends at 0. Only losses are rewritten in the
// message.
template <typename T>
void apply_value(T& value, T& field) {
  std::int64_t amount = value;
  // The check runs in int64 so that negating the lowest int16 or int32 value cannot overflow.
  if (amount < 0 && -amount > field) amount = -std::int64_t{field};
  value = held_to<T>(amount);
  field = held_to<T>(std::max<std::int64_t>(0, std::int64_t{field} + amount));
}

struct WorkFiles {
  std::string message_file;  // <account>.MSG
  std::string work_copy;     // <account>.TMP
  std::string place_file;    // <account>.POS
};

// All three names share one stem, built from the caller's account number through the visit's
// program-file path.
WorkFiles work_files(const Visit& visit) {
  const std::string stem = visit.program_file(std::to_string(visit.player.account));
  return {stem + ".MSG", stem + ".TMP", stem + ".POS"};
}

// ---- where the reading stands ----

ReadingPlace read_place(Visit& visit, const std::string& path) {
  // With no place file, the reading starts at offset 0 with nothing applied; a failed or short
  // read gives the same start.
  if (!file_exists(path)) return {};
  FileHandle file = open_handle_with_retry(visit.kit, path, O_RDONLY);
  Byte bytes[kReadingPlaceSize] = {};
  if (!file || ::pread(file.fd(), bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  // Bytes 0 to 3 hold the offset, little-endian, and byte 4 is 1 when that record's values are
  // already applied.
  return {read_u32le(bytes), bytes[4] == 1};
}

// Writes the 5-byte place at file offset 0 so it overwrites the old place where it stands. A
// closed handle or a short write is only logged, and the reading goes on.
void write_place_to(Visit& visit, int fd, const std::string& path, ReadingPlace place) {
  Byte bytes[kReadingPlaceSize] = {};
  write_u32le(bytes, place.offset);
  bytes[4] = place.applied ? 1 : 0;
  if (fd < 0 || ::pwrite(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    visit.kit.logf("ERROR: Couldn't write %s", path.c_str());
  }
}

void write_place(Visit& visit, const std::string& path, ReadingPlace place) {
  // No truncation is needed, because every write covers all five bytes from the start.
  FileHandle file = open_handle_with_retry(visit.kit, path, O_WRONLY | O_CREAT);
  write_place_to(visit, file.fd(), path, place);
}

// One reading of the work copy: its files, the place file held open, and
// the senders already loaded (a warrior who sent many records is read from
// his realm's file once).
struct Reading {
  Reading(Visit& v, const WorkFiles& f) : visit(v), files(f) {}

  // Opens the place file on first use and keeps it open for the rest of the reading, so each later
  // note costs only a write.
  void note(ReadingPlace place) {
    if (!place_file) place_file = open_handle_with_retry(visit.kit, files.place_file, O_WRONLY | O_CREAT);
    write_place_to(visit, place_file.fd(), files.place_file, place);
  }

  Visit& visit;
  const WorkFiles& files;
  FileHandle place_file;
  // Keyed by (realm, account). A record with no real sender is cached too, as a default record.
  std::map<std::pair<std::int16_t, std::int16_t>, PlayerRecord> senders;
};

// ---- the screens ----

void from_line(Visit& visit) {
  DoorKit& kit = visit.kit;
  const std::string sender = harmless_text(visit.message.sender_name);
  const std::string realm = harmless_text(realm_name(visit, visit.message.from_realm));
  // The cursor moves only on ANSI terminals; plain terminals get the line wherever the screen left
  // off.
  if (kit.has_ansi()) kit.set_cursor(6, 7);
  kit.printf("`cyan`From: `bright cyan`%s`cyan` on `bright cyan`%s`cyan`\n\r\n\r", sender.c_str(), realm.c_str());
  if (kit.has_ansi()) kit.set_cursor(8, 1);
}

void show_message(Visit& visit) {
  clear_screen(visit);
  show_screen(visit, "KESVA015");
  from_line(visit);
  for (std::string_view line : message_lines(visit.message.text)) {
    visit.kit.print(harmless_text(line));
    visit.kit.print("\r\n");
  }
  green_pause_no_line_end(visit);
}

const char* gained_or_lost(std::int32_t value) { return value > 0 ? "gained" : "lost"; }
// Widened to long before negating, matching the %ld the report formats expect.
long magnitude(std::int32_t value) { return value < 0 ? -static_cast<long>(value) : value; }

// A zero value prints nothing, so gained_or_lost never sees 0.
void report_line(Visit& visit, const char* format, std::int32_t value) {
  if (value != 0) visit.kit.printf(format, gained_or_lost(value), magnitude(value));
}

void show_changes(Visit& visit, bool no_room) {
  const LeagueMessage& m = visit.message;
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA015");
  from_line(visit);
  kit.print("`cyan`Your information has been updated with the following changes: \n\r\n\r");
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` gold on hand\n\r", m.gold_delta);
  // Bank gets its own line because it must also say "to" or "from" the account.
  if (m.bank_delta != 0) {
    kit.printf("`cyan`You `bright cyan`%s %ld`cyan` gold %s your bank account.\n\r", gained_or_lost(m.bank_delta),
               magnitude(m.bank_delta), m.bank_delta > 0 ? "to" : "from");
  }
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` experience point(s).\n\r", m.experience_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` gem(s).\n\r", m.gems_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` defense point(s).\n\r", m.defense_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` strength point(s).\n\r", m.strength_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` charm point(s).\n\r", m.charm_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` hit point(s).\n\r", m.hit_points_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` maximum hit point(s).\n\r", m.max_hit_points_delta);
  report_line(visit, "`cyan`You `bright cyan`%s %ld`cyan` player kill(s).\n\r", m.kills_delta);
  // A full inventory replaces the received-item line, even when an item number is set.
  if (no_room) {
    kit.print("\n\r`green`You do not have any room to carry another item!\n\r");
  } else if (m.item_number != 0) {
    // An item that cannot be loaded is still announced, with an empty name.
    const std::string name = load_item(visit, m.item_number) ? harmless_text(visit.item.name) : std::string();
    kit.printf("\n\r`cyan`     You received a `bright cyan`%s\n\r", name.c_str());
  }
  kit.print("\n\r\n\r");
  green_pause_no_line_end(visit);
}

// Only a warrior can be answered: a record from no realm or no account
// (or from every realm) gets no reply.
bool has_real_sender(const LeagueMessage& m) { return m.from_realm >= 0 && m.from_account >= 0; }

// Turns the same record into the reply: the former sender becomes the addressee and the caller
// becomes the sender, then the composer takes it over. Only mail from a real sender gets the
// prompt, and any answer but Y leaves the record unchanged.
void offer_reply(Visit& visit) {
  LeagueMessage& m = visit.message;
  if (m.action != kActionMail || !has_real_sender(m)) return;
  const char answer = choice_prompt(
      visit, "`cyan`Do you want to reply to this message (`bright cyan`y`cyan`/`bright cyan`N`cyan`) ?", "",
      "YN\n\r", 0);
  if (answer != 'Y') return;
  m.to_realm = m.from_realm;
  m.to_account = m.from_account;
  m.target_account = m.from_account;
  m.from_account = visit.player.account;
  m.from_realm = visit.player.realm;
  compose_mail(visit, MailMode::Reply);
}

// ---- one record ----

void load_sender(Reading& reading) {
  Visit& visit = reading.visit;
  LeagueMessage& m = visit.message;
  // Example: three records from account 5 of realm 2 load his record once; the other two copy it
  // from the map.
  const auto key = std::make_pair(m.from_realm, m.from_account);
  const auto known = reading.senders.find(key);
  if (known != reading.senders.end()) {
    visit.opponent = known->second;
  } else {
    visit.opponent = PlayerRecord{};
    // A sender that is not real is not looked up and keeps a default record, whose plain name then
    // becomes sender_name.
    if (has_real_sender(m)) load_player_record(visit, visit.opponent, m.from_account, realm_mode(m.from_realm));
    reading.senders.emplace(key, visit.opponent);
  }
  // write_event_letter reads this as the sending warrior's name, so it has to be set before the
  // letter is written.
  m.sender_name = std::string(visit.opponent.plain_name.view());
}

// Higher levels shrink the range: level 3 gives random_upto(4), and level 13 or above gives
// random_upto(0).
std::int16_t ambush_range(const PlayerRecord& p) {
  // A warrior of level 0 is taken as level 1.
  return random_upto(static_cast<std::int16_t>(12 / std::max<std::int16_t>(p.level, 1)));
}

void save_warrior(Visit& visit) {
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

enum class Outcome { Done, EndVisit };

// place is where this record starts, and next is where the following record starts.
Outcome take_record(Reading& reading, ReadingPlace place, std::uint32_t next) {
  Visit& visit = reading.visit;
  LeagueMessage& m = visit.message;
  load_sender(reading);
  // Runs before the action check, so an event keyword becomes a letter whatever the record does
  // afterward.
  write_event_letter(m, visit.player, realm_name(visit, m.from_realm));
  if (m.action == kActionArmy || m.action == kActionMonster) {
    // The battle notes the next record through this callback. Until it does, the place still
    // points at this record, so a battle that breaks off is fought again.
    const auto done = [&reading, next] { reading.note({next, false}); };
    const bool dead = m.action == kActionArmy ? soldier_battle(visit, ambush_range(visit.player), done)
                                              : monster_battle(visit, ambush_range(visit.player), done);
    // A battle record skips the value, item and reply steps below.
    return dead ? Outcome::EndVisit : Outcome::Done;
  }
  if (place.applied) {
    // Applied and saved by the reading that broke off: shown again only.
    show_message(visit);
  } else {
    // The record in hand is rewritten to show the losses actually taken before anything is
    // displayed.
    apply_message_values(m, visit.player);
    // A gift that finds every slot full is told as such, not as received.
    const bool no_room = !add_item(visit, m.item_number, m.item_count);
    // Saving comes before the applied mark is noted, so a mark on disk never claims values that
    // were not stored.
    if (has_changes(m)) save_warrior(visit);
    // Same offset with applied set: a reading that breaks off from here shows this record again
    // without applying it again.
    reading.note({place.offset, true});
    show_message(visit);
    // The applied branch above shows the message only, so a repeated showing never brings this
    // changes screen back.
    if (has_changes(m)) show_changes(visit, no_room);
  }
  offer_reply(visit);
  // Moves the place past this record, which is done for good only after this write.
  reading.note({next, false});
  return Outcome::Done;
}

// Reads to end of file in 64 KiB chunks and retries reads cut short by signals; an error ends the
// loop with whatever was read so far.
std::string read_all(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Reads the work copy from where the reading stands; false when it cannot
// be opened (it then stays for the next visit).
bool read_work_copy(Visit& visit, const WorkFiles& files) {
  // The whole work copy is held in memory, and the block closes the file before any record is
  // handled.
  std::string bytes;
  {
    FileHandle file = open_handle_with_retry(visit.kit, files.work_copy, O_RDONLY | kDenyNoneFlag);
    if (!file) {
      visit.kit.printf("`bright red`%s", kOpenError);
      visit.kit.log(kOpenError);
      return false;
    }
    bytes = read_all(file.fd());
  }
  ReadingPlace place = read_place(visit, files.place_file);
  Reading reading(visit, files);
  while (place.offset < bytes.size()) {
    const std::string_view rest = std::string_view(bytes).substr(place.offset);
    const RecordRead read = decode_local_record(rest, visit.message);
    // A truncated record stops the loop. The files are still removed below, so its bytes and
    // everything after them are dropped.
    if (read.status != RecordStatus::Complete) {
      visit.kit.log("ERROR: The Player's .MSG file ends inside a record; its rest is left out\n\r");
      break;
    }
    // Example: a place of 120 and a record of 300 bytes give next = 420.
    const auto next = static_cast<std::uint32_t>(place.offset + read.size);
    if (take_record(reading, place, next) == Outcome::EndVisit) {
      // The caller fell for good: the records after this one wait for his
      // next visit.
      reading.place_file.close();
      // If the fatal record was the last one, nothing is waiting and both files go; otherwise both
      // stay for the next visit.
      if (next >= bytes.size()) {
        std::remove(files.work_copy.c_str());
        std::remove(files.place_file.c_str());
      }
      visit.kit.exit(0, false);
      return true;
    }
    // Keeps the in-memory place in step with the place take_record noted.
    place = {next, false};
  }
  // Closed before removal so the place file is not held open while it is deleted.
  reading.place_file.close();
  std::remove(files.work_copy.c_str());
  std::remove(files.place_file.c_str());
  return true;
}

// The message file becomes the work copy. It is held while it is renamed,
// so that a node appending to it finishes first or, once it gets the file,
// finds it gone and starts a new message file.
bool take_over_message_file(Visit& visit, const WorkFiles& files) {
  // Opening for append holds the file against other nodes, and the rename happens while this
  // handle is still open.
  FileHandle held = open_handle_with_retry(visit.kit, files.message_file, O_WRONLY | O_APPEND);
  if (!held) return false;
  // If the rename fails, the message file stays where it is for a later visit.
  if (std::rename(files.message_file.c_str(), files.work_copy.c_str()) != 0) {
    visit.kit.logf("ERROR: Couldn't rename %s", files.message_file.c_str());
    return false;
  }
  // The new work copy starts at offset 0 with nothing applied, replacing any earlier place.
  write_place(visit, files.place_file, {});
  return true;
}

}  // namespace

// The order is fixed, and apply_value changes each field on its own.
void apply_message_values(LeagueMessage& m, PlayerRecord& p) {
  apply_value(m.gold_delta, p.gold);
  apply_value(m.bank_delta, p.bank_gold);
  apply_value(m.experience_delta, p.experience);
  apply_value(m.gems_delta, p.gems);
  apply_value(m.defense_delta, p.defense);
  apply_value(m.strength_delta, p.strength);
  apply_value(m.charm_delta, p.charm);
  apply_value(m.hit_points_delta, p.hit_points);
  apply_value(m.max_hit_points_delta, p.max_hit_points);
  apply_value(m.kills_delta, p.player_kills);
}

// item_number counts as a change, so a gift alone still saves the warrior and brings up the
// changes screen.
bool has_changes(const LeagueMessage& m) {
  return m.gold_delta != 0 || m.bank_delta != 0 || m.experience_delta != 0 || m.gems_delta != 0 ||
         m.defense_delta != 0 || m.strength_delta != 0 || m.charm_delta != 0 || m.hit_points_delta != 0 ||
         m.max_hit_points_delta != 0 || m.kills_delta != 0 || m.item_number != 0;
}

// Example: "A\r\nB\n\rC" gives "A" and "B", while "C" has no pair after it and is not shown.
// "\r\n\r\n" gives two empty lines.
std::vector<std::string_view> message_lines(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kShownTextBytes));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The window is two characters wide, so a lone CR or LF stays inside its line.
  for (std::size_t i = 0; i + 1 < text.size();) {
    const char a = text[i];
    const char b = text[i + 1];
    if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) {
      lines.push_back(text.substr(start, i - start));
      i += 2;
      start = i;
    } else {
      ++i;
    }
  }
  return lines;
}

void read_incoming_messages(Visit& visit) {
  // Without a warrior (the sysop's modes) there is nobody to read for.
  if (!visit.warrior_loaded) return;
  const WorkFiles files = work_files(visit);
  // A work copy left by an earlier reading is finished first. If it cannot be opened, the message
  // file is not taken over, so the rename cannot overwrite the unread work copy.
  if (file_exists(files.work_copy)) {
    if (!read_work_copy(visit, files)) return;
  }
  if (!file_exists(files.message_file)) return;
  if (!take_over_message_file(visit, files)) return;
  // Records that other nodes append after the takeover go into a new message file and wait for a
  // later visit.
  read_work_copy(visit, files);
}

}  // namespace kes
