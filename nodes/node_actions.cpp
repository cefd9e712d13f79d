/*
 * Moves node-action records between nodes. send_node_action encodes a record and appends it, under
 * an exclusive lock, to the ACTION queue of each target node that has a ZOQ_IGMS file.
 * check_node_actions later takes its own node's queue by locking it and renaming it to the ACTTEMP
 * name. It offers a quick heal when hit points are low, applies and shows each record, deletes the
 * taken copy and saves the player. announce fills the first line from a table of keyword formats
 * and sends it to every other node.
 */
#include "nodes/node_actions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "combat/healing.h"
#include "league/locked_append.h"
#include "nodes/presence.h"
#include "shell/background.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/program_identity.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"

namespace kes {

namespace {

constexpr Attr kGreenOnBlack = 2;

// The windows of the warning and of each action.
constexpr int kWindowLeft = 9;
constexpr int kWindowTop = 10;
constexpr int kWindowRight = 71;
constexpr int kWindowBottom = 14;
constexpr int kTextColumn = 10;
constexpr int kPressKeyColumn = 26;
constexpr Attr kWindowAttr = 2;
constexpr Attr kWindowTitleAttr = 10;

constexpr const char* kWarningTitle = "Warning";
constexpr const char* kActionTitle = "Incoming Inter-IGM Announcement";
constexpr const char* kWarning = "`Bright Red flashing`Warning!`Dark Green` Incoming action and your hit points are low. ";
constexpr const char* kHitPoints = "(`Bright green`%d `dark green`of `Bright green` %d`dark green`)";
constexpr const char* kQuickHealQuestion =
    "`Dark Green`Do you want to Quick Heal (`Bright Green`Y`dark green`/`bright green`n`dark green`)? : ";
constexpr const char* kAnswerEcho = "`Bright Green`%c";
constexpr const char* kPressAnyKey = "`dark green`< `bright green`Press any key to continue`dark green` >";
constexpr const char* kPlainHeading = "`Bright green`INCOMING INTER-IGM ACTION!\n\r\n\r";

struct Announcement {
  std::string_view keyword;
  const char* line;  // %s: the caller's name, then the program title
};

// snprintf is always given the name and then the program title; a format with only one %s, such as
// DEAD!USER, uses just the name.
constexpr Announcement kAnnouncements[] = {
    {"LOGONNOW!", "`Bright Green`%s `Dark Green`has arrived at `Bright green`%s!\n\r"},
    {"LOGOFFNOW!", "`Bright Green`%s `Dark Green`has departed `Bright green`%s!\n\r"},
    {"DEAD!USER", "`Bright Green`%s `Dark Green`has been `bright red`killed!!\n\r"},
    {"FAIRYALIVE", "`Bright Green`%s `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r"},
    {"REVIVEUSER", "`Bright green`%s `Dark Green`has been resurrected by Zoredar!\n\r"},
};

// Appends one record to the queue at `path` under the exclusive lock; the
// open makes sure the locked file is still the queue (its owner may have
// taken it away meanwhile) and opens again if not.
bool append_action(Visit& visit, const std::string& path, const std::array<Byte, kActionRecordSize>& bytes) {
  // O_CREAT makes a new queue when the owner has already renamed the old one away, and O_APPEND
  // puts each record at the end.
  FileHandle queue = open_handle_with_retry(visit.kit, path, O_WRONLY | O_CREAT | O_APPEND);
  if (!queue) return false;
  return append_whole_record(queue.fd(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void deliver(Visit& visit, int node, const std::array<Byte, kActionRecordSize>& bytes) {
  // A node without a ZOQ_IGMS file gets no record, and the sender is not told.
  if (!file_exists(node_file_path(visit, "ZOQ_IGMS", node))) return;
  const std::string path = node_file_path(visit, "ACTION", node);
  // The open has told the caller; the record for this node is dropped.
  if (!append_action(visit, path, bytes)) visit.kit.logf("Could not append a node action to %s", path.c_str());
}

// The text of another node as it may reach the terminal: colour codes and
// line ends work, every other control byte is made harmless.
std::string shown_line(std::string_view text) {
  // Colour codes are ordinary characters and pass through; every other control byte besides CR and
  // LF becomes a space, so another node's text cannot drive this caller's terminal.
  std::string out(text);
  for (char& c : out) {
    if (c != '\n' && c != '\r' && is_control_byte(static_cast<unsigned char>(c))) c = ' ';
  }
  return out;
}

char ask_yes_no_enter(Visit& visit) {
  DoorKit& kit = visit.kit;
  // Only Y, N and Enter are accepted. The answer is upper-cased and echoed, and Enter comes back
  // as '\r'.
  const char answer = static_cast<char>(std::toupper(static_cast<unsigned char>(kit.get_answer("YN\r"))));
  kit.printf(kAnswerEcho, answer);
  kit.print("\n\r");
  return answer;
}

WindowHandle open_window(Visit& visit, const char* title) {
  return visit.kit.window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, title, kWindowAttr,
                                 kWindowTitleAttr, kWindowAttr);
}

void print_at(Visit& visit, int row, int column, std::string_view text) {
  visit.kit.set_cursor(row, column);
  visit.kit.print(text);
}

// Offered once per taking of the queue, before anything is applied. Enter
// heals as Y does.
void offer_quick_heal(Visit& visit) {
  DoorKit& kit = visit.kit;
  const PlayerRecord& p = visit.player;
  char answer = 0;
  if (kit.has_ansi()) {
    WindowHandle window = open_window(visit, kWarningTitle);
    print_at(visit, kWindowTop + 1, kTextColumn, kWarning);
    kit.set_cursor(kWindowTop + 2, kTextColumn);
    kit.printf(kHitPoints, p.hit_points, p.max_hit_points);
    print_at(visit, kWindowTop + 3, kTextColumn, kQuickHealQuestion);
    answer = ask_yes_no_enter(visit);
    kit.window_remove(window);
    // Any answer but N, Enter included, heals, and the window goes before the heal runs.
    if (answer != 'N') quick_heal(visit, false);
    return;
  }
  // Without ANSI the warning takes the whole screen, which is saved first and restored after the
  // heal.
  const ScreenSnapshot saved = kit.save_screen();
  clear_screen(visit);
  kit.print(kWarning);
  kit.printf(kHitPoints, p.hit_points, p.max_hit_points);
  kit.print("\n\r");
  kit.print(kQuickHealQuestion);
  answer = ask_yes_no_enter(visit);
  if (answer != 'N') quick_heal(visit, false);
  kit.restore_screen(saved);
}

void show_action(Visit& visit, const ActionRecord& record) {
  DoorKit& kit = visit.kit;
  if (kit.has_ansi()) {
    WindowHandle window = open_window(visit, kActionTitle);
    // Each of the kActionLines lines gets its own row, starting just under the window's top
    // border.
    for (std::size_t i = 0; i < kActionLines; ++i) {
      kit.set_cursor(kWindowTop + 1 + static_cast<int>(i), kTextColumn);
      kit.printf("%s", shown_line(record.lines[i]).c_str());
    }
    print_at(visit, kWindowBottom, kPressKeyColumn, kPressAnyKey);
    kit.get_key(true);
    kit.window_remove(window);
    return;
  }
  // As with the warning, the plain form clears the screen, shows the lines after a heading, pauses
  // and restores what was there.
  const ScreenSnapshot saved = kit.save_screen();
  clear_screen(visit);
  kit.print(kPlainHeading);
  for (const std::string& line : record.lines) kit.printf("%s", shown_line(line).c_str());
  green_pause(visit);
  kit.restore_screen(saved);
}

// Compares device and inode of the open descriptor with whatever the name points at now. It is
// false when either call fails, which covers a queue renamed or removed since the open.
bool same_file(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

std::optional<std::vector<Byte>> take_over_queue(const std::string& queue, const std::string& taken) {
  // flock works on a read-only descriptor, so the owner needs no write access to take the queue.
  FileHandle held(::open(queue.c_str(), O_RDONLY | O_CLOEXEC));
  if (!held) return std::nullopt;
  // A writer holding the queue makes this a failed rename, as on DOS: the
  // records are taken at a later poll. Writers that opened the queue before
  // the rename find, once they have the lock, that it is no longer the queue.
  if (::flock(held.fd(), LOCK_EX | LOCK_NB) != 0 || !same_file(held.fd(), queue) ||
      ::rename(queue.c_str(), taken.c_str()) != 0)
    return std::nullopt;
  // Reading goes through the descriptor opened before the rename, which now names the taken file.
  // The lock lasts until that handle closes.
  return read_whole_file(held.fd());
}

std::string own_action_path(const Visit& visit) { return visit.program_file("ACTION." + visit.paths.node); }
std::string own_taken_path(const Visit& visit) { return visit.program_file("ACTTEMP." + visit.paths.node); }

void send_node_action(Visit& visit, const ActionRecord& record, int target) {
  const auto bytes = encode_action(record);
  if (target != kEveryOtherNode) {
    deliver(visit, target, bytes);
    return;
  }
  // The own node comes from the leading digits of the node string, so it is skipped among nodes 1
  // to total_nodes.
  const int own_node = read_decimal_prefix(visit.paths.node);
  for (int node = 1; node <= visit.settings.total_nodes; ++node) {
    if (node != own_node) deliver(visit, node, bytes);
  }
}

std::string announcement_line(std::string_view name, std::string_view keyword) {
  for (const Announcement& announcement : kAnnouncements) {
    if (announcement.keyword != keyword) continue;
    const std::string who(name);
    // snprintf cuts a longer announcement to kActionLineWidth - 1 characters.
    char line[kActionLineWidth];
    std::snprintf(line, sizeof line, announcement.line, who.c_str(), kProgramName);
    return line;
  }
  return {};
}

void announce(Visit& visit, std::string_view name, std::string_view keyword) {
  ActionRecord record;
  record.lines[0] = announcement_line(name, keyword);
  if (record.lines[0].empty()) return;
  send_node_action(visit, record, kEveryOtherNode);
}

void check_node_actions(Visit& visit, bool) {
  DoorKit& kit = visit.kit;
  const std::string queue = own_action_path(visit);
  // The attribute is reset on this path and at the end, but not when the take-over fails.
  if (!file_exists(queue)) {
    kit.set_attribute(kGreenOnBlack);
    return;
  }
  const std::string taken = own_taken_path(visit);
  // A taken copy left by an earlier check is removed before the rename.
  if (file_exists(taken)) ::unlink(taken.c_str());
  const std::optional<std::vector<Byte>> bytes = take_over_queue(queue, taken);
  if (!bytes) return;

  PlayerRecord& p = visit.player;
  // The heal is offered once, before any record's changes are applied.
  if (hit_points_low(p.hit_points, p.max_hit_points, p.level)) offer_quick_heal(visit);
  for (const ActionRecord& record : decode_action_queue(*bytes)) {
    apply_changes(p, record.changes);
    show_action(visit, record);
  }
  ::unlink(taken.c_str());
  save_player_record(visit, p, p.account, kModeHost);
  kit.set_attribute(kGreenOnBlack);
}

}  // namespace kes
