/*
 * Runs the league's maintenance: it counts the game day, applies the bundles other realms sent,
 * and packs and hands over its own bundles. run_maintenance takes the INUSE.DAT lock, then
 * Run::run works in a fixed order: repair STATE.DAT, finish a send a killed run committed, finish
 * a bundle a killed run was applying, move the day, note the news, receive, send. Received bundles
 * are judged into a Plan first and then applied under MAINT/JOURNAL, which records each append
 * before it is made so a rerun writes it at most once. Sending builds a copy of MaintainState and
 * commits it in one save. status_text only reads the state, with no lock.
 */
#include "maintain/maintenance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <sstream>
#include <thread>

#include "league/league_message.h"
#include "league/message_records.h"
#include "maintain/bso.h"
#include "maintain/bundle.h"
#include "maintain/files.h"
#include "maintain/realm_setup.h"
#include "maintain/state.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/program.h"
#include "store/bytes.h"
#include "store/daily_info.h"
#include "store/record_layout.h"

namespace kes::maintain {

namespace {

// Passed to add_to_flow as its wait when a realm's outbound is busy.
constexpr int kBusyWaitMs = 10000;
// Locks held at once while a bundle's records go into the message files.
constexpr std::size_t kLocksAtOnce = 256;
// The prefix that marks a message text as a description update.
constexpr std::string_view kDescriptionUpdate = "~|DESCRUPDATE~|";
// Ends each line of a description update, including the last one.
constexpr std::string_view kDescriptionSeparator = " ~|";

std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Zero or a negative value reads as "never". Other values are shown in local time with a two-digit
// year.
std::string time_text(long long seconds) {
  if (seconds <= 0) return "never";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
  return text;
}

// ---- the run lock, INUSE.DAT ----
// Held with flock, so a killed run leaves no lock behind; the file goes away
// at the end so that the door sees no maintenance in progress.
class RunLock {
 public:
  // Opens or creates INUSE.DAT and waits up to `wait_ms` for its exclusive flock. An empty result
  // means another run holds it.
  static std::optional<RunLock> take(const std::string& path, int wait_ms) {
    LockedFile file = LockedFile::open(path, O_RDWR | O_CREAT, wait_ms);
    if (!file) return std::nullopt;
    RunLock lock;
    lock.path_ = path;
    lock.file_ = std::move(file);
    return lock;
  }
  RunLock(RunLock&&) = default;
  RunLock& operator=(RunLock&&) = default;
  // Runs only for a lock that still holds the file, so a moved-from RunLock removes nothing. The
  // name goes while the lock is still held, because the member closes after this body.
  ~RunLock() {
    if (file_) ::unlink(path_.c_str());
  }

 private:
  // Private: a RunLock only comes from take, so every one of them holds the lock.
  RunLock() = default;
  std::string path_;
  LockedFile file_;
};

// A missing file, or one shorter than 2 bytes, gives day 0. Otherwise the first two bytes are read
// as a signed little-endian number.
std::int16_t read_day(const std::string& path) {
  const std::optional<std::string> bytes = read_file_text(path);
  if (!bytes || bytes->size() < 2) return 0;
  return read_i16le(reinterpret_cast<const Byte*>(bytes->data()));
}

bool write_day(const std::string& path, std::int16_t day) {
  Byte bytes[2];
  write_i16le(bytes, day);
  return write_file_replacing(path, std::string_view(reinterpret_cast<const char*>(bytes), 2));
}

// What a destination was last sent of a file: its CRC and size.
std::string file_mark(std::string_view bytes) {
  // The format is eight lower-case hex digits of the CRC-32, a colon, then the size. A 1234-byte
  // file gives "<crc>:1234". pack compares it with next.sent to decide whether to send the file
  // again.
  return hex8(crc32(bytes)) + ":" + std::to_string(bytes.size());
}

// A file name a bundle may carry: a plain DOS-style name, no directories.
bool is_plain_file_name(std::string_view name) {
  // At most 12 characters, the room of a section name.
  if (name.empty() || name.size() > kSectionNameRoom || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  // Slashes cannot pass the character check. This also refuses ".." anywhere inside the name.
  return name.find("..") == std::string_view::npos;
}

// Zero-fills first and copies at most kLineBytes-1 characters, so the line always ends in a NUL
// and longer text is cut.
void set_line(std::array<char, kLineBytes>& line, std::string_view text) {
  line.fill('\0');
  const std::size_t length = std::min<std::size_t>(text.size(), kLineBytes - 1);
  std::copy_n(text.begin(), length, line.begin());
}

// The eight lines of a description update, or nothing when the text is not one.
std::optional<std::vector<std::string>> description_update_lines(std::string_view text) {
  // Needs the prefix, then kDescriptionLines + 2 pieces, each ending in the separator: the
  // description lines, then the death line, then the kill line. A missing separator gives nothing,
  // and any text after the last separator is ignored.
  if (text.substr(0, kDescriptionUpdate.size()) != kDescriptionUpdate) return std::nullopt;
  text.remove_prefix(kDescriptionUpdate.size());
  std::vector<std::string> lines;
  while (lines.size() < kDescriptionLines + 2) {
    const std::size_t end = text.find(kDescriptionSeparator);
    if (end == std::string_view::npos) return std::nullopt;
    // Each line passes through harmless_text before it can reach DESCDATA.
    lines.push_back(harmless_text(text.substr(0, end)));
    text.remove_prefix(end + kDescriptionSeparator.size());
  }
  return lines;
}

struct OutboundRecord {
  LeagueMessage message;
  // A view into the buffer given to split_records. It is valid only while that buffer lives.
  std::string_view bytes;
};

// The records of an outbound file; `broken_at` is where an unreadable record
// starts (npos when all are whole).
std::vector<OutboundRecord> split_records(std::string_view bytes, std::size_t& broken_at) {
  std::vector<OutboundRecord> records;
  broken_at = std::string_view::npos;
  std::size_t at = 0;
  while (at < bytes.size()) {
    OutboundRecord record;
    const RecordRead read = decode_outbound_record(bytes.substr(at), record.message);
    // A record that is not Complete, or that reports size 0, ends the split. Size 0 would
    // otherwise never advance `at`. The records before it are still returned.
    if (read.status != RecordStatus::Complete || read.size == 0) {
      broken_at = at;
      break;
    }
    record.bytes = bytes.substr(at, read.size);
    records.push_back(std::move(record));
    at += read.size;
  }
  return records;
}

// ---- the journal of the bundle being applied, MAINT/JOURNAL ----
class Journal {
 public:
  // Reads the journal left by an earlier run. A missing or empty file gives no lines, which means
  // no journal.
  explicit Journal(std::string path) : path_(std::move(path)) {
    if (const auto text = read_file_text(path_)) {
      std::istringstream in(*text);
      std::string line;
      while (std::getline(in, line)) lines_.push_back(line);
      // A first line without its line end is a start that was cut short.
      if (!text->empty() && text->find('\n') == std::string::npos) lines_.clear();
    }
  }
  bool exists() const { return !lines_.empty(); }
  const std::vector<std::string>& lines() const { return lines_; }
  bool has(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }
  // The one journal file is emptied and written again rather than made
  // anew for every bundle: a file system pays for every file made and
  // deleted. A start cut short leaves no whole first line, which reads as
  // no journal; nothing was applied before it.
  bool start(const std::string& first_line) {
    // The in-memory lines restart with this line even if the write below fails.
    lines_ = {first_line};
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = first_line + "\n";
    // The start counts as made only if the whole first line went out in one write.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
  }
  // The lines go to the file in one append_bytes call, and into memory, in the same order.
  void add(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
      lines_.push_back(line);
    }
    append_bytes(path_, text);
  }
  void finish() {
    // The file is kept but emptied, so the next constructor reads no lines.
    [[maybe_unused]] const int emptied = ::truncate(path_.c_str(), 0);
    lines_.clear();
  }

 private:
  std::string path_;
  std::vector<std::string> lines_;
};

// One "append" journal line: the inode of the message file, its size before the append (the offset
// where the bytes start), and the length of the bytes.
struct AppendEntry {
  unsigned long long inode = 0;
  long long size = 0;
  std::size_t length = 0;
};

// What applying one bundle changes, worked out before anything is changed.
struct Plan {
  std::optional<std::int16_t> day;
  // The bytes for each path are joined in section order. The map also fixes the order in which
  // paths are locked.
  std::map<std::string, std::string> appends;   // path -> bytes to append
  std::map<std::string, std::string> replaces;  // path -> new contents
  // When this is set, the bundle goes on to another realm unchanged, and no other part of the plan
  // is used.
  std::optional<int> forward_to;
  int records = 0;
  std::vector<std::string> notes;
};

struct Verdict {
  // Wait leaves the bundle in the inbound untouched for a later run. Refuse moves it aside to BAD.
  enum Kind { Apply, Refuse, Wait } kind = Apply;
  std::string reason;
  Plan plan;
};

class Run {
 public:
  // journal_ is declared after setup_, so setup_ is already built when state_file("JOURNAL") is
  // called.
  Run(RealmSetup setup, const RunClock& clock) : setup_(std::move(setup)), clock_(clock),
                                                 journal_(setup_.state_file("JOURNAL")) {
    summary_.own_realm = setup_.own_realm;
    if (const auto text = read_file_text(setup_.state_file("STATE.DAT"))) {
      state_ = parse_state(*text);
      // A STATE.DAT not ending in a line end has a half-written last line, so run writes it whole
      // before anything is added.
      state_file_behind_ = !text->empty() && text->back() != '\n';
    }
  }

  // The order below matters. A killed run's leftovers are finished before new bundles are taken,
  // and the news position is taken before receive appends other realms' news.
  RunSummary run() {
    summary_.ran = true;
    make_directories(setup_.state_file("SEND"));
    make_directories(setup_.state_file("SPARE"));
    // Lines are added to the state only after whole lines.
    if (state_file_behind_) save_state();
    finish_committed_send();
    finish_journal();
    move_day();
    const std::string news = news_to_send();
    receive();
    send(news);
    // Read after receiving, so it includes any day taken from the coordinator.
    summary_.game_day = read_day(setup_.program_file("CURRENT.DAY"));
    return summary_;
  }

 private:
  // Every line is prefixed with the run's clock time and appended to MAINTAIN.LOG in the program
  // directory.
  void log(const std::string& line) {
    append_bytes(setup_.program_file("MAINTAIN.LOG"), time_text(clock_.now) + "  " + line + "\n");
  }
  // Also collected into the summary, which summary_text prints.
  void note(const std::string& line) {
    log(line);
    summary_.notes.push_back(line);
  }
  // Rewrites STATE.DAT whole. On success, the file holds everything, so both flags clear.
  bool save_state() {
    if (write_file_replacing(setup_.state_file("STATE.DAT"), state_text(state_))) {
      state_file_behind_ = state_grown_ = false;
      return true;
    }
    state_file_behind_ = true;
    note("ERROR: cannot write " + setup_.state_file("STATE.DAT"));
    return false;
  }
  // Records what one bundle changed by adding its lines to the end of
  // STATE.DAT: one small write, where writing the file whole would make a
  // new file and force it to the disk for every bundle. The file is written
  // whole instead when an addition fails or it may not hold all before.
  bool add_to_state(const std::string& lines) {
    // Appends only while the file is known to be whole and current. Otherwise, or after a failed
    // append, it falls back to save_state.
    if (!state_file_behind_) {
      if (append_bytes(setup_.state_file("STATE.DAT"), lines)) {
        state_grown_ = true;
        return true;
      }
      state_file_behind_ = true;  // the failed addition may have left half a line
    }
    return save_state();
  }
  // Realm 0 means no league, which is a local game.
  bool league_game() const { return setup_.own_realm != 0; }

  // ---- the game day ----
  void move_day() {
    // Only the coordinator, or a local game, counts days. If the stored date is not today, the day
    // becomes one more than the higher of the file and the state: file 5, state 7 gives day 8.
    // Other realms only take days from the coordinator's Day sections.
    const std::string path = setup_.program_file("CURRENT.DAY");
    const std::int16_t on_file = read_day(path);
    if (!league_game() || setup_.is_coordinator()) {
      // A node that loaded the day before this run may write its old value
      // back; the day this run counted is kept in the state.
      const std::int16_t known = std::max(on_file, state_.league_day);
      if (state_.day_date != clock_.today) {
        state_.day_date = clock_.today;
        state_.league_day = static_cast<std::int16_t>(known + 1);
        if (!save_state()) return;
        log("Game day " + std::to_string(state_.league_day) + " begins");
      }
    }
    // The file is only moved forward, never back.
    if (state_.league_day > on_file) write_day(path, state_.league_day);
  }

  // Lower or equal days are ignored. The date is recorded as today for the new day.
  void take_day(std::int16_t day) {
    if (day <= state_.league_day) return;
    state_.league_day = day;
    state_.day_date = clock_.today;
  }

  // ---- receiving ----
  int host_accounts() const {
    // -1 when the host directory or PLAYER.DAT is missing. Otherwise the count of whole records,
    // capped at 32768: a partial record at the end is not counted.
    if (setup_.host_dir.empty()) return -1;
    struct stat info {};
    if (::stat((setup_.host_dir + "PLAYER.DAT").c_str(), &info) != 0) return -1;
    return static_cast<int>(std::min<long long>(info.st_size / static_cast<long long>(kWarriorRecordSize), 32768));
  }

  // Only regular files whose names match this league's bundle pattern are listed. They are ordered
  // oldest first by modification time, with ties broken by path so the order is fixed.
  std::vector<std::string> inbound_bundles() const {
    struct Found {
      std::string path;
      long long mtime;
    };
    std::vector<Found> found;
    DIR* directory = ::opendir(setup_.settings.inbound_dir.c_str());
    if (directory == nullptr) return {};
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (!is_league_bundle_name(name, setup_.settings.league)) continue;
      const std::string path = with_trailing_slash(setup_.settings.inbound_dir) + name;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      found.push_back({path, static_cast<long long>(info.st_mtime)});
    }
    ::closedir(directory);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return a.mtime != b.mtime ? a.mtime < b.mtime : a.path < b.path;
    });
    std::vector<std::string> paths;
    for (Found& each : found) paths.push_back(std::move(each.path));
    return paths;
  }

  static std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  // A journal left by a failed apply stops the loop, so bundles are never applied past an
  // unfinished one.
  void receive() {
    if (!league_game()) return;
    if (setup_.settings.inbound_dir.empty()) {
      note("INBOUNDDIR is not set in KESSAVAR.CFG: nothing received");
      return;
    }
    for (const std::string& path : inbound_bundles()) {
      // The journal outlives a bundle only when it could not be applied
      // whole: the next run finishes that one before any other.
      if (journal_.exists()) {
        note("The bundles left in the inbound wait for the next run");
        break;
      }
      receive_bundle(path);
    }
    // Lines appended to STATE.DAT during receiving are folded into one whole rewrite.
    if (state_grown_) save_state();
  }

  void refuse(const std::string& path, const std::string& reason) {
    const std::string bad = setup_.state_file("BAD/");
    make_directories(bad);
    std::string target = bad + base_name(path);
    // Never overwrites an earlier refusal: if x.kbl is already in BAD, the next becomes x.kbl.1,
    // then x.kbl.2.
    for (int n = 1; file_is_there(target); ++n) target = bad + base_name(path) + "." + std::to_string(n);
    const bool moved = move_file(path, target);
    const std::string line = "Refused " + base_name(path) + ": " + reason +
                             (moved ? " (moved to " + target + ")" : " (could not be moved aside)");
    log(line);
    summary_.refused.push_back(line);
  }

  void dispose(const std::string& path) {
    // A bundle that is already gone is left alone.
    if (!file_is_there(path)) return;
    if (setup_.settings.erase_on_receive) {
      ::unlink(path.c_str());
      return;
    }
    const std::string kept = setup_.state_file("RECEIVED/");
    make_directories(kept);
    move_file(path, kept + base_name(path));
  }

  // Checks the header first, then every section, and stops at the first refusal. It only reads
  // files (PLAYER.DAT's size and DESCDATA); all changes are left to apply.
  Verdict judge(const Bundle& bundle) {
    Verdict verdict;
    // Returns a copy of the verdict, marked as refused with its reason.
    auto refuse_with = [&verdict](std::string reason) {
      verdict.kind = Verdict::Refuse;
      verdict.reason = std::move(reason);
      return verdict;
    };
    const BundleHeader& header = bundle.header;
    const int origin = header.origin;
    const std::string from = "from realm " + std::to_string(origin) + ", sequence " + std::to_string(header.sequence);
    if (!equal_ignoring_case(header.league, setup_.settings.league)) {
      return refuse_with("foreign league \"" + harmless_text(header.league) + "\" (" + from + ")");
    }
    if (origin == setup_.own_realm) return refuse_with("claims to come from this realm (" + from + ")");
    if (setup_.realm(origin) == nullptr) return refuse_with("from realm " + std::to_string(origin) + ", not in the league");
    // The coordinator forwards a bundle for another league realm without looking at its sections
    // or its sequence. Any other realm refuses it.
    if (header.destination != setup_.own_realm) {
      if (setup_.is_coordinator() && setup_.realm(header.destination) != nullptr) {
        verdict.plan.forward_to = header.destination;
        verdict.plan.notes.push_back("forwarded to realm " + std::to_string(header.destination));
        return verdict;
      }
      return refuse_with("addressed to realm " + std::to_string(header.destination) + " (" + from + ")");
    }
    // A sequence already in this origin's received set is refused, so a bundle is applied at most
    // once.
    if (state_.received[origin].has(header.sequence)) {
      return refuse_with("replayed: already applied (" + from + ")");
    }
    Plan& plan = verdict.plan;
    const int accounts = host_accounts();
    std::optional<std::string> description_base;
    std::vector<std::pair<int, std::vector<std::string>>> description_updates;
    const std::string news_path = setup_.host_dir + "LOGNOW.TXT";
    for (const Section& section : bundle.sections) {
      switch (section.kind) {
        case SectionKind::Records: {
          std::size_t broken_at = 0;
          const std::vector<OutboundRecord> records = split_records(section.data, broken_at);
          if (broken_at != std::string_view::npos) {
            return refuse_with("a broken record at byte " + std::to_string(broken_at) + " (" + from + ")");
          }
          for (const OutboundRecord& record : records) {
            const LeagueMessage& message = record.message;
            // Each record must come from the bundle's own origin and be meant for this realm or
            // for everyone. One bad record refuses the whole bundle.
            if (message.from_realm != origin) {
              return refuse_with("a record from realm " + std::to_string(message.from_realm) + " (" + from + ")");
            }
            if (message.to_realm != setup_.own_realm && message.to_realm != kEveryone) {
              return refuse_with("a record for realm " + std::to_string(message.to_realm) + " (" + from + ")");
            }
            ++plan.records;
            // Records with no warrior target go to no message file. Only recognised description
            // updates are kept from them, but all are counted.
            if (message.to_account == kNoWarrior) {
              if (auto lines = description_update_lines(message.text)) {
                description_updates.emplace_back(message.from_account, std::move(*lines));
              }
              continue;
            }
            // A record bound for a message file cannot be planned without the account count, so
            // the bundle waits rather than being refused.
            if (accounts < 0) {
              verdict.kind = Verdict::Wait;
              verdict.reason = "the host's PLAYER.DAT is not found (BBSDir in KESSAVAR.CFG)";
              return verdict;
            }
            const std::string local = encode_local_record(message);
            // A broadcast goes to every account's file: with 3 accounts, to 0.MSG, 1.MSG and
            // 2.MSG.
            if (message.to_account == kEveryone) {
              for (int account = 0; account < accounts; ++account) {
                plan.appends[setup_.program_file(std::to_string(account) + ".MSG")] += local;
              }
            } else if (message.to_account >= 0 && message.to_account < accounts) {
              plan.appends[setup_.program_file(std::to_string(message.to_account) + ".MSG")] += local;
            } else {
              return refuse_with("a record for account " + std::to_string(message.to_account) +
                                 ", beyond PLAYER.DAT (" + from + ")");
            }
          }
          break;
        }
        case SectionKind::File: {
          const std::string& name = section.name;
          if (!is_plain_file_name(name)) {
            return refuse_with("a file name that would write outside the program directory: \"" +
                               harmless_text(name) + "\" (" + from + ")");
          }
          // The comparisons and the written file name both use the upper-cased name.
          const std::string upper = to_upper_ascii(name);
          const std::string own_data = "BBSDATA." + std::to_string(origin);
          const std::string own_descriptions = "DESCDATA." + std::to_string(origin);
          // A realm may send only its own BBSDATA and DESCDATA, and each size must be a whole
          // number of records.
          if (upper == own_data) {
            if (section.data.size() % kRealmRecordSize != 0) return refuse_with(upper + " of a broken size (" + from + ")");
            plan.replaces[setup_.program_file(upper)] = section.data;
          } else if (upper == own_descriptions) {
            if (section.data.size() % kDescriptionRecordSize != 0) return refuse_with(upper + " of a broken size (" + from + ")");
            description_base = section.data;
          } else if (upper.rfind("BBSDATA.", 0) == 0 || upper.rfind("DESCDATA.", 0) == 0) {
            return refuse_with("carries " + upper + ", another realm's data (" + from + ")");
          } else if (upper == "INTERBBS.CFG" || upper == "IGMINFO.DAT") {
            // Only realm 1 may send the league configuration files.
            if (origin != 1) return refuse_with(upper + " from a realm that is not the coordinator (" + from + ")");
            plan.replaces[setup_.program_file(upper)] = section.data;
          } else if (upper == "PLAYINFO.DAT" || upper == "NEWDATA.DAT") {
            // Cheat reports are accepted only by the coordinator, and only if every entry names
            // the sender.
            if (!setup_.is_coordinator()) return refuse_with(upper + " sent to a realm that is not the coordinator (" + from + ")");
            if (!plan_cheat_reports(plan, upper, section.data, origin)) {
              return refuse_with(upper + " that does not belong to realm " + std::to_string(origin) + " (" + from + ")");
            }
          } else {
            return refuse_with("an unknown file " + upper + " (" + from + ")");
          }
          break;
        }
        case SectionKind::Day:
          if (origin != 1) return refuse_with("a game day from a realm that is not the coordinator (" + from + ")");
          if (section.data.size() != 2) return refuse_with("a broken game day (" + from + ")");
          // Exactly 2 bytes, a signed little-endian day. It is taken in apply, and only ever
          // raises the day.
          plan.day = read_i16le(reinterpret_cast<const Byte*>(section.data.data()));
          break;
        case SectionKind::News:
          if (setup_.settings.network_news && !setup_.host_dir.empty()) {
            std::string text = section.data;
            for (char& c : text) {
              // Every control byte except CR and LF becomes a space before the news reaches
              // LOGNOW.TXT.
              if (c != '\r' && c != '\n' && is_control_byte(static_cast<unsigned char>(c))) c = ' ';
            }
            plan.appends[news_path] += text;
          }
          break;
      }
    }
    if (description_base || !description_updates.empty()) {
      const std::string path = setup_.program_file("DESCDATA." + std::to_string(origin));
      // Updates apply to the DESCDATA carried in this bundle if there is one, otherwise to the
      // file on disk. A missing file gives an empty base, so every update is noted as out of
      // range.
      std::string descriptions = description_base ? *description_base : read_file_text(path).value_or("");
      for (const auto& [account, lines] : description_updates) {
        // Account 2, for example, starts at byte 2 × kDescriptionRecordSize. Updates are applied
        // in order, so a later one for the same account wins.
        const std::size_t at = static_cast<std::size_t>(account) * kDescriptionRecordSize;
        if (account < 0 || at + kDescriptionRecordSize > descriptions.size()) {
          plan.notes.push_back("a description update for account " + std::to_string(account) +
                               " of realm " + std::to_string(origin) + ", not in DESCDATA." + std::to_string(origin));
          continue;
        }
        auto record_bytes = std::span<Byte>(reinterpret_cast<Byte*>(descriptions.data()) + at, kDescriptionRecordSize);
        PlayerRecord record;
        // Only the description, death and kill lines change. The record's other fields are decoded
        // and written back as they were.
        decode_record(kDescriptionLayout, record_bytes, record);
        for (std::size_t line = 0; line < kDescriptionLines; ++line) set_line(record.description[line], lines[line]);
        set_line(record.death_line, lines[kDescriptionLines]);
        set_line(record.kill_line, lines[kDescriptionLines + 1]);
        encode_record(kDescriptionLayout, record, record_bytes);
      }
      plan.replaces[path] = std::move(descriptions);
    }
    return verdict;
  }

  // The coordinator's share of the league checks: suspected cheats are
  // gathered in its own PLAYINFO.DAT, the latest count of illegal modules
  // of each realm in NEWDATA.<realm>; both are named in the summary.
  bool plan_cheat_reports(Plan& plan, const std::string& name, const std::string& data, int origin) {
    const Byte* bytes = reinterpret_cast<const Byte*>(data.data());
    if (name == "PLAYINFO.DAT") {
      if (data.size() % 8 != 0) return false;
      for (std::size_t at = 0; at < data.size(); at += 8) {
        if (read_i16le(bytes + at) != origin) return false;
      }
      if (!data.empty()) {
        plan.appends[setup_.program_file("PLAYINFO.DAT")] += data;
        plan.notes.push_back("realm " + std::to_string(origin) + " reports " + std::to_string(data.size() / 8) +
                             " suspected cheat(s), kept in PLAYINFO.DAT");
      }
      return true;
    }
    if (data.size() != 4 || read_i16le(bytes) != origin) return false;
    plan.replaces[setup_.program_file("NEWDATA." + std::to_string(origin))] = data;
    plan.notes.push_back("realm " + std::to_string(origin) + " reports " + std::to_string(read_i16le(bytes + 2)) +
                         " illegal module(s), kept in NEWDATA." + std::to_string(origin));
    return true;
  }

  // Reads "append <inode> <size> <length> <path>". The path is the rest of the line, so it may
  // hold spaces. Any other line gives nothing.
  static std::optional<AppendEntry> parse_append_line(const std::string& line, std::string& path) {
    std::istringstream words(line);
    std::string key;
    AppendEntry entry;
    if (!(words >> key >> entry.inode >> entry.size >> entry.length) || key != "append") return std::nullopt;
    words >> std::ws;
    std::getline(words, path);
    return entry;
  }

  // Whether `bytes` already stand at the entry's place: in the file the
  // path names, or, when a node of the door has taken the message file over
  // since, in the taken-over <account>.TMP.
  static bool already_appended(const LockedFile& file, const std::string& path, const AppendEntry& entry,
                               const std::string& bytes) {
    // Compares the bytes at the recorded offset, which was the file's size before the append, with
    // the bytes that were to be written.
    auto holds = [&](int fd) {
      std::string found(bytes.size(), '\0');
      const ssize_t got = ::pread(fd, found.data(), found.size(), entry.size);
      return got == static_cast<ssize_t>(found.size()) && found == bytes;
    };
    // The same file, still in place: look there.
    if (static_cast<unsigned long long>(file.inode()) == entry.inode) return holds(file.fd());
    // Otherwise the bytes count as written only if <name>.TMP exists and is the very file the
    // journal noted, with the same inode.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".MSG") == 0) {
      const std::string taken = path.substr(0, path.size() - 4) + ".TMP";
      const int fd = ::open(taken.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        struct stat info {};
        const bool same = ::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_ino) == entry.inode;
        const bool there = same && holds(fd);
        ::close(fd);
        return there;
      }
    }
    return false;
  }

  // Every append of the plan, each exactly once: under the lock of its file
  // the journal notes where it goes before it is written, so a run killed
  // in between finds out afterwards whether it was.
  bool apply_appends(const Plan& plan) {
    // Journal lines from an interrupted run give where each append was to go. A path listed there
    // is written only if its bytes are not already in place.
    if (journal_.has("done appends")) return true;
    std::map<std::string, AppendEntry> noted;
    for (const std::string& line : journal_.lines()) {
      std::string path;
      if (const auto entry = parse_append_line(line, path)) noted[path] = *entry;
    }
    std::vector<std::pair<const std::string*, const std::string*>> targets;
    for (const auto& [path, bytes] : plan.appends) targets.emplace_back(&path, &bytes);
    // Up to kLocksAtOnce files are locked together. Each batch is noted in the journal before any
    // of its bytes are written, and the locks are released when the batch ends.
    for (std::size_t first = 0; first < targets.size(); first += kLocksAtOnce) {
      const std::size_t last = std::min(targets.size(), first + kLocksAtOnce);
      std::vector<LockedFile> files;
      for (std::size_t i = first; i < last; ++i) {
        // Read as well as written: a run finishing a killed one reads back
        // whether the bytes already stand where the journal said they go.
        LockedFile file = LockedFile::open(*targets[i].first, O_RDWR | O_CREAT | O_APPEND, kFileWaitMs);
        if (!file) {
          note("ERROR: cannot lock " + *targets[i].first + "; the bundle waits for the next run");
          return false;
        }
        files.push_back(std::move(file));
      }
      std::vector<std::string> new_lines;
      // Indexed from the start of the batch, like `files`.
      std::vector<bool> write(last - first, true);
      for (std::size_t i = first; i < last; ++i) {
        const std::string& path = *targets[i].first;
        const auto found = noted.find(path);
        if (found != noted.end()) {
          write[i - first] = !already_appended(files[i - first], path, found->second, *targets[i].second);
        } else {
          // The size is read under the lock, before the write, so it is the offset where these
          // bytes will start.
          new_lines.push_back("append " + std::to_string(files[i - first].inode()) + " " +
                              std::to_string(files[i - first].size()) + " " +
                              std::to_string(targets[i].second->size()) + " " + path);
        }
      }
      // The journal is written before the bytes. A run killed after the bytes are written still
      // finds their offset noted.
      journal_.add(new_lines);
      for (std::size_t i = first; i < last; ++i) {
        if (write[i - first] && !append_whole_bytes(files[i - first].fd(), *targets[i].second)) {
          note("ERROR: cannot write " + *targets[i].first);
          return false;
        }
      }
    }
    // Later attempts at the same bundle skip every append.
    journal_.add({"done appends"});
    return true;
  }

  // Loops until every byte is written. Partial writes continue, and interruptions by signals are
  // retried.
  static bool append_whole_bytes(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    return true;
  }

  // The replacements can be repeated safely, so unlike the appends they are journaled only as a
  // whole, once all are done.
  bool apply_replaces(const Plan& plan) {
    if (journal_.has("done files")) return true;
    for (const auto& [path, bytes] : plan.replaces) {
      // The door's nodes read these files under a shared lock: wait for them.
      // A file not there yet is being read by nobody.
      const bool there = file_is_there(path);
      // The exclusive lock waits out readers. It lasts only for this path's turn of the loop.
      const LockedFile held = there ? LockedFile::open(path, O_RDWR, kFileWaitMs) : LockedFile();
      if ((there && !held) || !replace_through_spare(path, setup_.state_file("SPARE/"), bytes)) {
        note("ERROR: cannot replace " + path + "; the bundle waits for the next run");
        return false;
      }
    }
    // The files all live in the program directory: one sync takes every rename.
    if (!plan.replaces.empty()) sync_directory_of(plan.replaces.begin()->first);
    journal_.add({"done files"});
    return true;
  }

  // Applies, journaled; false leaves the bundle in the inbound for later.
  bool apply(const std::string& path, const std::string& bytes, const Bundle& bundle, const Plan& plan) {
    const BundleHeader& header = bundle.header;
    // finish_journal reads this line back as key, origin, sequence and path.
    const std::string first = "bundle " + std::to_string(header.origin) + " " + std::to_string(header.sequence) + " " + path;
    // An existing journal is kept, so a resumed apply sees its noted appends and done markers.
    if (!journal_.exists() && !journal_.start(first)) {
      note("ERROR: cannot write the journal " + setup_.state_file("JOURNAL"));
      return false;
    }
    if (plan.forward_to) {
      const std::string copy = setup_.state_file("SEND/") + base_name(path);
      if (!write_file_replacing(copy, bytes)) {
        note("ERROR: cannot keep " + copy + " for forwarding");
        return false;
      }
      // Handed to the mailer when flush_pending next runs.
      state_.pending.push_back({*plan.forward_to, copy});
      ++summary_.traffic[header.origin].bundles_in;
      ++summary_.traffic[*plan.forward_to].bundles_out;
      if (!add_to_state(pending_line(state_.pending.back()))) return false;
      journal_.finish();
      ::unlink(path.c_str());
      log("Forwarded " + base_name(path) + " from realm " + std::to_string(header.origin) + " to realm " +
          std::to_string(*plan.forward_to));
      return true;
    }
    if (plan.day) take_day(*plan.day);
    if (!apply_appends(plan) || !apply_replaces(plan)) return false;
    // If the state cannot be saved below, the journal stays, and finish_journal applies the bundle
    // again without repeating the appends.
    state_.received[header.origin].add(header.sequence);
    state_.last_in[header.origin] = clock_.now;
    if (!add_to_state(applied_lines(state_, header.origin))) return false;
    if (state_.league_day > read_day(setup_.program_file("CURRENT.DAY"))) {
      write_day(setup_.program_file("CURRENT.DAY"), state_.league_day);
    }
    // Disposing comes before the journal is emptied. A run killed between the two finds the
    // sequence applied, and finish_journal only tidies up.
    dispose(path);
    journal_.finish();
    RealmTraffic& traffic = summary_.traffic[header.origin];
    ++traffic.bundles_in;
    traffic.records_in += plan.records;
    for (const std::string& line : plan.notes) note(line);
    log("Applied " + base_name(path) + " from realm " + std::to_string(header.origin) + ", sequence " +
        std::to_string(header.sequence) + ": " + std::to_string(plan.records) + " record(s)");
    return true;
  }

  void receive_bundle(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    // Checked before the whole file is read into memory.
    if (static_cast<unsigned long long>(info.st_size) > kBundleSizeLimit) {
      refuse(path, "larger than any bundle");
      return;
    }
    const std::optional<std::string> bytes = read_file_text(path);
    if (!bytes) {
      note("ERROR: cannot read " + path);
      return;
    }
    BundleRead read = decode_bundle(*bytes);
    if (!read.bundle) {
      refuse(path, read.error);
      return;
    }
    Verdict verdict = judge(*read.bundle);
    if (verdict.kind == Verdict::Refuse) {
      refuse(path, verdict.reason);
      return;
    }
    if (verdict.kind == Verdict::Wait) {
      note(base_name(path) + " waits: " + verdict.reason);
      return;
    }
    // A failed apply leaves the journal in place, which stops receive's loop.
    apply(path, *bytes, *read.bundle, verdict.plan);
  }

  // A run killed while applying a bundle left the journal: finish that
  // bundle first (or, when its state was already saved, only tidy up).
  void finish_journal() {
    // A first line not starting with "bundle", or with no path, is dropped. An already-applied
    // sequence is only tidied. A missing file drops the journal. Otherwise the bundle is judged
    // and applied again from its file, reusing the journal's lines.
    if (!journal_.exists()) return;
    std::istringstream words(journal_.lines().front());
    std::string key, path;
    int origin = 0;
    std::uint32_t sequence = 0;
    words >> key >> origin >> sequence >> std::ws;
    std::getline(words, path);
    if (key != "bundle" || path.empty()) {
      journal_.finish();
      return;
    }
    log("Finishing " + base_name(path) + " after an interrupted run");
    if (state_.received[origin].has(sequence)) {
      dispose(path);
      journal_.finish();
      return;
    }
    if (!file_is_there(path)) {
      note("The interrupted bundle " + path + " is gone; its journal is dropped");
      journal_.finish();
      return;
    }
    receive_bundle(path);
  }

  // ---- sending ----
  Flavour flavour() const {
    // If both are set, hold wins over crash.
    if (setup_.settings.hold) return Flavour::Hold;
    if (setup_.settings.crash) return Flavour::Crash;
    return Flavour::Normal;
  }

  // Entries with no mailer address, a busy outbound or a failed write stay pending. Every other
  // result removes its entry. The state is saved whatever the outcome.
  void flush_pending() {
    if (state_.pending.empty()) return;
    if (setup_.settings.netmail_dir.empty()) return;
    const Outbound outbound = setup_.outbound();
    std::vector<PendingFlow> left;
    for (const PendingFlow& flow : state_.pending) {
      const LeagueRealm* realm = setup_.realm(flow.destination);
      if (realm == nullptr || !realm->node) {
        note("No mailer address for realm " + std::to_string(flow.destination) + ": " + flow.file + " waits");
        left.push_back(flow);
        continue;
      }
      const FlowResult result = add_to_flow(outbound, *realm->node, flavour(), flow.file,
                                            setup_.settings.erase_on_send, kBusyWaitMs);
      if (result == FlowResult::Busy || result == FlowResult::Failed) {
        note(std::string(result == FlowResult::Busy ? "The outbound of " : "ERROR: cannot write the outbound of ") +
             realm->address + (result == FlowResult::Busy ? " is busy" : "") + ": " + base_name(flow.file) +
             " waits for the next run");
        left.push_back(flow);
      }
    }
    state_.pending = std::move(left);
    save_state();
  }

  // A run killed after committing its bundles finishes the commit.
  void finish_committed_send() {
    // The taken-over files named in the state were already packed into committed bundles, so they
    // are deleted before the bundles are handed over.
    if (!state_.taken.empty()) {
      for (const std::string& file : state_.taken) ::unlink(file.c_str());
      state_.taken.clear();
      save_state();
    }
    flush_pending();
  }

  // The new lines of the host's news since the last run (whole lines only);
  // the position moves at once, so news brought in by this run is not sent
  // on again.
  std::string news_to_send() {
    // The first look only sets the position to the last line end, so nothing old is sent. A
    // different inode, or a file shorter than the position, starts again at 0. With the position
    // at 100 and the last line end at byte 169, bytes 100 to 169 are sent and the position becomes
    // 170. The position moves even when network news is off.
    if (!league_game() || setup_.host_dir.empty()) return {};
    const std::string path = setup_.host_dir + "LOGNOW.TXT";
    const std::optional<std::string> text = read_file_text(path);
    struct stat info {};
    if (!text || ::stat(path.c_str(), &info) != 0) return {};
    const auto inode = static_cast<unsigned long long>(info.st_ino);
    const bool first_look = state_.news_inode == 0;
    if (inode != state_.news_inode || text->size() < state_.news_offset) state_.news_offset = 0;
    state_.news_inode = inode;
    std::string news;
    const std::size_t line_end = text->rfind('\n');
    const std::size_t end = line_end == std::string::npos ? 0 : line_end + 1;
    if (!first_look && end > state_.news_offset) news = text->substr(state_.news_offset, end - state_.news_offset);
    state_.news_offset = std::max<unsigned long long>(state_.news_offset, end);
    return setup_.settings.network_news ? news : std::string();
  }

  // Takes a shared file over: under its lock, renamed to `taken` (the
  // door's appenders then make a new one).
  bool take_over(const std::string& path, const std::string& taken) {
    // A taken file is still there, so it is packed first. The live file is left for the next pack.
    if (file_is_there(taken)) return true;  // left by a run killed before it committed
    if (!file_is_there(path)) return true;
    LockedFile held = LockedFile::open(path, O_RDWR, kFileWaitMs);
    if (!held) {
      if (!file_is_there(path)) return true;
      note("ERROR: cannot lock " + path + "; its records wait for the next run");
      return false;
    }
    // An empty file is not renamed, so there is nothing to pack.
    if (held.size() == 0) return true;
    if (::rename(path.c_str(), taken.c_str()) != 0) {
      note("ERROR: cannot take over " + path);
      return false;
    }
    return true;
  }

  void send(const std::string& news) {
    // Saved even when nothing is sent, so the news position moved by news_to_send is kept.
    save_state();  // the news position
    if (!league_game()) return;
    if (setup_.settings.netmail_dir.empty()) {
      note("NETMAILDIR is not set in KESSAVAR.CFG: outbound records wait in OUT/KESVAMSG.DAT");
      return;
    }
    // A takeover left by a killed run goes first, then what is new.
    const bool leftover = file_is_there(setup_.program_file("OUT/KESVAMSG.TMP"));
    // The first pack sends the leftover takeover with the news. Its commit deletes that file, so
    // the second pack takes over the current KESVAMSG.DAT, without news. If the first pack fails,
    // there is no second.
    if (pack(news) && leftover) pack({});
  }

  // Packs one bundle for every realm that has something coming, writes them
  // to MAINT/SEND and commits: the new state names the bundles for the
  // mailer and the taken-over files to delete, in one replacement.
  bool pack(const std::string& news) {
    const std::string messages = setup_.program_file("OUT/KESVAMSG.DAT");
    const std::string messages_taken = setup_.program_file("OUT/KESVAMSG.TMP");
    const std::string cheats = setup_.program_file("PLAYINFO.DAT");
    const std::string cheats_taken = setup_.program_file("PLAYINFO.TMP");
    if (!take_over(messages, messages_taken)) return false;
    // The coordinator keeps its PLAYINFO.DAT, where it collects reports. Other realms send theirs
    // to realm 1.
    if (!setup_.is_coordinator() && !take_over(cheats, cheats_taken)) return false;
    // All changes go into `next`. They reach state_ only when the save at the end succeeds.
    MaintainState next = state_;

    const std::string records = read_file_text(messages_taken).value_or("");
    std::size_t broken_at = 0;
    const std::vector<OutboundRecord> split = split_records(records, broken_at);
    if (broken_at != std::string_view::npos) {
      // The unreadable tail is kept under a name with the run's time. The whole records before it
      // are still sent.
      const std::string aside = setup_.state_file("BAD/KESVAMSG." + std::to_string(clock_.now));
      make_directories(setup_.state_file("BAD"));
      write_file_replacing(aside, std::string_view(records).substr(broken_at));
      note("OUT/KESVAMSG.DAT holds a broken record at byte " + std::to_string(broken_at) +
           "; the rest is kept in " + aside);
    }

    struct Outgoing {
      std::string records;
      int count = 0;
      std::vector<Section> files;
    };
    std::map<int, Outgoing> outgoing;
    for (const LeagueRealm& realm : setup_.realms) {
      // Every other positive-numbered realm gets an entry, even with nothing queued, so broadcasts
      // and the game day reach all of them.
      if (realm.number != setup_.own_realm && realm.number > 0) outgoing[realm.number];
    }
    for (const OutboundRecord& record : split) {
      const int to = record.message.to_realm;
      // A broadcast record is copied into each realm's bundle and counted once for each.
      if (to == kEveryone) {
        for (auto& [destination, out] : outgoing) {
          out.records += record.bytes;
          ++out.count;
        }
      } else if (auto found = outgoing.find(to); found != outgoing.end()) {
        found->second.records += record.bytes;
        ++found->second.count;
      } else {
        note("A record for realm " + std::to_string(to) + ", not in the league, is dropped");
      }
    }

    // League files, each sent to a realm when it changed since that realm
    // last got it.
    auto offer = [this, &outgoing, &next](const std::string& name, int only_to) {
      const std::optional<std::string> bytes = read_file_text(setup_.program_file(name));
      if (!bytes) return;
      const std::string mark = file_mark(*bytes);
      for (auto& [destination, out] : outgoing) {
        if (only_to != 0 && destination != only_to) continue;
        std::string& sent = next.sent[destination][name];
        if (sent == mark) continue;
        sent = mark;
        out.files.push_back({SectionKind::File, name, *bytes});
      }
    };
    const std::string own = std::to_string(setup_.own_realm);
    offer("BBSDATA." + own, 0);
    offer("DESCDATA." + own, 0);
    if (setup_.is_coordinator()) {
      offer("INTERBBS.CFG", 0);
      offer("IGMINFO.DAT", 0);
    } else {
      offer("NEWDATA.DAT", 1);
      const std::string cheat_records = read_file_text(cheats_taken).value_or("");
      // Cheat records go only to realm 1, and only when realm 1 is in the league.
      if (!cheat_records.empty() && outgoing.count(1) != 0) {
        outgoing[1].files.push_back({SectionKind::File, "PLAYINFO.DAT", cheat_records});
      }
    }

    std::vector<std::string> written;
    for (auto& [destination, out] : outgoing) {
      Bundle bundle;
      if (!out.records.empty()) bundle.sections.push_back({SectionKind::Records, "", out.records});
      for (Section& file : out.files) bundle.sections.push_back(std::move(file));
      if (!news.empty()) bundle.sections.push_back({SectionKind::News, "", news});
      // The coordinator's game day goes out whenever a realm has not had it yet.
      if (setup_.is_coordinator()) {
        std::string& sent = next.sent[destination]["CURRENT.DAY"];
        // Example: realm 4 last got day 12 and the day is now 13, so a Day section goes even with
        // nothing else queued.
        if (!bundle.sections.empty() || sent != std::to_string(next.league_day)) {
          sent = std::to_string(next.league_day);
          std::string day(2, '\0');
          write_i16le(reinterpret_cast<Byte*>(day.data()), next.league_day);
          bundle.sections.push_back({SectionKind::Day, "", day});
        }
      }
      // A realm with nothing to send gets no bundle and uses no sequence number.
      if (bundle.sections.empty()) continue;
      bundle.header.league = setup_.settings.league;
      bundle.header.origin = static_cast<std::uint16_t>(setup_.own_realm);
      bundle.header.destination = static_cast<std::uint16_t>(destination);
      bundle.header.sequence = next.take_sequence(destination);
      bundle.header.packed_at = static_cast<std::uint32_t>(clock_.now);
      const std::string path = setup_.state_file("SEND/") +
                               bundle_file_name(setup_.settings.league, setup_.own_realm, destination,
                                                bundle.header.sequence);
      // A failure returns before the commit, so state_ names none of the bundles written so far,
      // and the taken-over files are packed again next run.
      if (!write_file_replacing(path, encode_bundle(bundle))) {
        note("ERROR: cannot write " + path + "; nothing is sent this run");
        return false;
      }
      // The bundle is handed to the realm that route_to gives, while its name and header keep the
      // real destination.
      next.pending.push_back({setup_.route_to(destination), path});
      next.last_out[destination] = clock_.now;
      RealmTraffic& traffic = summary_.traffic[destination];
      ++traffic.bundles_out;
      traffic.records_out += out.count;
      written.push_back(base_name(path));
    }
    // The commit: from here on the taken-over files count as sent.
    for (const std::string& taken : {messages_taken, cheats_taken}) {
      if (file_is_there(taken)) next.taken.push_back(taken);
    }
    // On a failed save, the swap back leaves state_ exactly as it was before the pack.
    std::swap(state_, next);
    if (!save_state()) {
      std::swap(state_, next);
      return false;
    }
    for (const std::string& name : written) log("Packed " + name);
    // Deletes the taken files and hands the new bundles to the mailer.
    finish_committed_send();
    return true;
  }

  RealmSetup setup_;
  // A copy of the caller's clock, so the whole run uses one time and one date.
  RunClock clock_;
  MaintainState state_;
  // STATE.DAT may end in half a line or lack a change: write it whole next.
  bool state_file_behind_ = false;
  bool state_grown_ = false;  // lines were added to STATE.DAT since it was written whole
  Journal journal_;
  RunSummary summary_;
};

}  // namespace

RunClock clock_now() {
  RunClock clock;
  // today's date as a maintenance date string, also written to MAINDATE.DAT.
  clock.today = today_as_maintenance_date();
  clock.now = static_cast<long long>(std::time(nullptr));
  return clock;
}

RunSummary run_maintenance(const std::string& program_dir, const RunClock& clock) {
  RealmSetup setup = read_realm_setup(program_dir);
  RunSummary summary;
  summary.own_realm = setup.own_realm;
  const std::string maindate = setup.program_file("MAINDATE.DAT");
  {
    // The lock lasts for this block. RunLock's destructor removes INUSE.DAT before MAINDATE.DAT is
    // written.
    std::optional<RunLock> lock = RunLock::take(setup.program_file("INUSE.DAT"), clock.lock_wait_ms);
    if (lock) {
      // The state directory itself, made before Run reads STATE.DAT and the journal from it.
      make_directories(setup.state_file(""));
      // The Run's summary replaces the local one, so the realm number is set on both paths.
      summary = Run(std::move(setup), clock).run();
    } else {
      summary.notes.push_back("Another maintenance run holds INUSE.DAT; nothing done");
    }
  }
  // Callers are not held up when the mailer is down: the day's date is
  // written whatever happened above.
  write_file_replacing(maindate, clock.today + "\n");
  // Appended even when another run held the lock, so the log shows the skipped run.
  append_bytes(program_dir + "MAINTAIN.LOG", summary_text(summary));
  return summary;
}

std::string summary_text(const RunSummary& summary) {
  std::ostringstream out;
  out << "Kessavar maintenance";
  if (summary.own_realm == 0) {
    out << ", a local game";
  } else {
    out << ", realm " << summary.own_realm;
  }
  out << ": game day " << summary.game_day << "\n";
  // Realms are listed in number order, and only those with traffic in this run.
  for (const auto& [realm, traffic] : summary.traffic) {
    out << "  realm " << realm << ": in " << traffic.bundles_in << " bundle(s), " << traffic.records_in
        << " record(s); out " << traffic.bundles_out << " bundle(s), " << traffic.records_out << " record(s)\n";
  }
  if (summary.traffic.empty()) out << "  no bundles in or out\n";
  for (const std::string& line : summary.refused) out << "  " << harmless_text(line) << "\n";
  for (const std::string& line : summary.notes) out << "  " << harmless_text(line) << "\n";
  return out.str();
}

std::string status_text(const std::string& program_dir, const RunClock& clock) {
  (void)clock;
  // Reads STATE.DAT without the run lock, so while a run is active it may show a state that run
  // has since replaced.
  const RealmSetup setup = read_realm_setup(program_dir);
  MaintainState state;
  if (const auto text = read_file_text(setup.state_file("STATE.DAT"))) state = parse_state(*text);
  std::ostringstream out;
  if (setup.own_realm == 0) {
    out << "A local game: no league to exchange with.\n";
  } else {
    out << "Realm " << setup.own_realm << " of league " << harmless_text(setup.settings.league)
        << (setup.wagon_wheel ? " (through the hub, realm 1)" : " (realm to realm)") << "\n";
  }
  out << "Game day " << read_day(setup.program_file("CURRENT.DAY")) << "\n";
  const Outbound outbound = setup.outbound();
  const std::string send_dir = setup.state_file("SEND/");
  for (const LeagueRealm& realm : setup.realms) {
    if (realm.number == setup.own_realm) continue;
    out << "  realm " << realm.number << " " << harmless_text(realm.name) << " (" << harmless_text(realm.address)
        << "): last in " << time_text(state.last_in[realm.number]) << ", last out "
        << time_text(state.last_out[realm.number]);
    const auto receipts = state.received.find(realm.number);
    if (receipts != state.received.end()) {
      out << ", applied through " << receipts->second.through;
      if (!receipts->second.beyond.empty()) out << " (and " << receipts->second.beyond.size() << " later)";
    }
    int waiting = 0;
    if (realm.node && !setup.settings.netmail_dir.empty()) {
      for (const std::string& file : files_waiting(outbound, *realm.node)) {
        // Counts only the mailer's waiting files that lie in this program's SEND directory.
        if (file.rfind(send_dir, 0) == 0) ++waiting;
      }
    }
    out << "; " << waiting << " bundle(s) waiting in the outbound\n";
  }
  if (!state.pending.empty()) out << "  " << state.pending.size() << " bundle(s) not yet handed to the mailer\n";
  if (file_is_there(setup.program_file("OUT/KESVAMSG.DAT"))) {
    struct stat info {};
    ::stat(setup.program_file("OUT/KESVAMSG.DAT").c_str(), &info);
    out << "  OUT/KESVAMSG.DAT: " << info.st_size << " byte(s) of records waiting to be packed\n";
  }
  return out.str();
}

}  // namespace kes::maintain
