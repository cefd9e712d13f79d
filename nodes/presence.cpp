/*
 * Writes this node's presence file and reads the other nodes' per-node files, both to list who is
 * on line and to find a warrior by number or name. Other nodes' files are read through
 * read_node_file using the retrying open. A file that is absent or cannot be opened counts as an
 * empty node. list_online prints the nodes first, then the arena's non-player warriors from the
 * local roster, pausing at page breaks. find_target loads the chosen warrior into visit.opponent,
 * searching either the on-line nodes' presence files or the local roster, and prints its own
 * failure messages.
 */
#include "nodes/presence.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "nodes/node_records.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/program_identity.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "store/player_store.h"

namespace kes {
namespace {

// The node and the non-player part of the listing pause every 18 lines.
constexpr int kLinesPerPage = 18;
constexpr int kRuleWidth = 79;
constexpr unsigned char kRuleAnsi = 196;

constexpr const char* kListTitle = "`Bright white`List of Players and NPCs On-line : ";
constexpr const char* kNodePageTitle = "`Bright Green`List of Players On-line: ";
constexpr const char* kNpcPageTitle = "`bright white`List of Players On-line.";
// %3d pads the node number to three columns, so the node lines stay aligned.
constexpr const char* kNobody = "     `Dark Green`Node `Bright Green`%3d`Dark Green` : `Bright Red`Nobody\n\r";
constexpr const char* kCallerOnNode =
    "     `Dark Green`Node `Bright green`%3d`Dark Green` : `Bright Green`%s `Dark Green`at`Bright Green` %s\n\r";
constexpr const char* kInArena =
    "                 `Dark Green`(In the Arena as `Bright Green`%s`Dark Green`)\n\r";
constexpr const char* kNpcInArena =
    "     `Bright green`Quenoran`Dark Green` : `Bright Green`%s `Dark Green`at `magenta`Quenora's Arena of "
    "Warriors`dark green`.\n\r";
constexpr const char* kInvalidNode =
    "`Bright Red`%s is an Invalid Node Number!  `dark green`List on-line players for valid nodes.";
constexpr const char* kInvalidName =
    "`Bright Red`%s is an Invalid Name!  `dark green`List on-line players for valid nodes.";
constexpr const char* kDoYouMean =
    "`Dark green`Do you mean `bright green`%s`dark green` (`bright green`Y`dark green`/`bright green`n`dark "
    "green`) ?";

void remove_if_present(const std::string& path) {
  if (file_exists(path)) ::unlink(path.c_str());
}

// The first `width` bytes of a file another node or program wrote; nothing
// when the file is not there (its caller has just left).
std::optional<std::vector<Byte>> read_node_file(Visit& visit, const std::string& path, std::size_t width) {
  if (!file_exists(path)) return std::nullopt;
  FilePtr file = open_stream_with_retry(visit.kit, path, "b", Sharing::DenyWrite);
  if (!file) return std::nullopt;
  std::vector<Byte> bytes(width);
  // The vector is cut to the count fread returned, so a file still being written yields fewer than
  // width bytes rather than garbage.
  bytes.resize(std::fread(bytes.data(), 1, width, file.get()));
  return bytes;
}

std::optional<PresenceRecord> read_presence(Visit& visit, int node) {
  // At most 63 bytes are read; decode_presence pads a short read with zeros.
  const auto bytes = read_node_file(visit, node_file_path(visit, "ZOQ_IGMS", node), 63);
  if (!bytes) return std::nullopt;
  return decode_presence(*bytes);
}

// The arena's name for the caller of `node`, when he is inside it.
std::optional<std::string> arena_name(Visit& visit, int node) {
  // The arena name is at most 21 bytes and is cut at its first zero byte.
  const auto bytes = read_node_file(visit, node_file_path(visit, "INCHAT", node), 21);
  if (!bytes) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(bytes->data());
  return std::string(text, strnlen(text, bytes->size()));
}

void print_rule(Visit& visit) {
  visit.kit.print("`dark green`");
  // The rule character depends on whether the caller has ANSI; without it a row of '-' is drawn.
  visit.kit.repeat_char(visit.kit.has_ansi() ? static_cast<char>(kRuleAnsi) : '-', kRuleWidth);
  visit.kit.print("\n\r");
}

void next_page(Visit& visit, const char* title) {
  // Each new page waits for a key, clears the screen and repeats the title and the rule.
  green_pause(visit);
  clear_screen(visit);
  visit.kit.print(title);
  visit.kit.print("\n\r");
  print_rule(visit);
}

void list_nodes(Visit& visit) {
  DoorKit& kit = visit.kit;
  // Nodes run from 1 to total_nodes; after node 18, 36 and so on, the listing pauses and a new
  // page starts.
  for (int node = 1; node <= visit.settings.total_nodes; ++node) {
    const std::optional<PresenceRecord> presence = read_presence(visit, node);
    if (!presence) {
      kit.printf(kNobody, node);
    } else {
      // These texts come from files other nodes wrote, so they pass through harmless_text before
      // they are printed.
      const std::string name = harmless_text(presence->name);
      const std::string location = harmless_text(presence->location);
      kit.printf(kCallerOnNode, node, name.c_str(), location.c_str());
      if (const std::optional<std::string> arena = arena_name(visit, node)) {
        kit.printf(kInArena, harmless_text(*arena).c_str());
      }
    }
    if (node % kLinesPerPage == 0) next_page(visit, kNodePageTitle);
  }
}

void list_non_players(Visit& visit) {
  build_local_roster(visit, true);
  int count = std::max(visit.settings.total_nodes, 0) + 1;
  PlayerRecord warrior;
  for (const RosterEntry& entry : visit.roster) {
    if (entry.source != kModeNpc) continue;
    ++count;
    // An NPC counts toward the page even when its record fails to load or is marked dead; only
    // NPCs that loaded and are not dead are printed.
    if (load_player_record(visit, warrior, entry.account, kModeNpc) == 0 && warrior.dead != kDeadMarker) {
      visit.kit.printf(kNpcInArena, harmless_text(warrior.plain_name.view()).c_str());
    }
    if (count % kLinesPerPage == 0) next_page(visit, kNpcPageTitle);
  }
}

// "7" is a number; "07", "+7", " 7" and "0" are names.
std::optional<int> typed_number(std::string_view text) {
  const std::int32_t n = read_decimal_prefix(text);
  // The round trip through to_string refuses anything that is not the number's plain spelling, and
  // 0 is refused as well. Example: "12a" is treated as a name.
  if (n == 0 || std::to_string(n) != text) return std::nullopt;
  return n;
}

// The same question for every partly matching name: an equal name is taken
// at once, a name holding the text is offered, and anything but N takes it.
bool name_taken(Visit& visit, std::string_view name, std::string_view typed) {
  if (equal_ignoring_case(name, typed)) return true;
  if (!contains_ignoring_case(name, typed)) return false;
  // A partial match asks the caller. Enter is among the allowed answers and counts as yes.
  visit.kit.printf(kDoYouMean, harmless_text(name).c_str());
  const bool taken = visit.kit.get_answer("YN\r") != 'N';
  visit.kit.print("\n\r");
  return taken;
}

bool load_opponent(Visit& visit, int account, int mode) {
  // load_player_record reports success with 0.
  return load_player_record(visit, visit.opponent, account, mode) == 0;
}

bool find_on_line(Visit& visit, std::string_view text, int* node) {
  DoorKit& kit = visit.kit;
  const std::string shown = harmless_text(text);
  // A typed number addresses a node directly: its presence file must exist and its account must
  // load. node is written only on success and only when given.
  if (const std::optional<int> number = typed_number(text)) {
    const std::optional<PresenceRecord> presence = read_presence(visit, *number);
    if (!presence) {
      kit.printf(kInvalidNode, shown.c_str());
      return false;
    }
    if (!load_opponent(visit, presence->account, kModeHost)) return false;
    if (node) *node = *number;
    return true;
  }
  // The first node whose name is taken wins. A caller who answers N to one match is asked about
  // the next matching node.
  for (int i = 1; i <= visit.settings.total_nodes; ++i) {
    const std::optional<PresenceRecord> presence = read_presence(visit, i);
    if (!presence || !name_taken(visit, presence->name, text)) continue;
    if (!load_opponent(visit, presence->account, kModeHost)) return false;
    if (node) *node = i;
    return true;
  }
  kit.printf(kInvalidName, shown.c_str());
  return false;
}

bool find_local(Visit& visit, std::string_view text) {
  DoorKit& kit = visit.kit;
  const std::string shown = harmless_text(text);
  if (const std::optional<int> number = typed_number(text)) {
    // In local scope a number is an account counted from 1: typing 1 loads account 0.
    if (load_opponent(visit, *number - 1, kModeHost)) return true;
    kit.printf(kInvalidNode, shown.c_str());
    return false;
  }
  build_local_roster(visit, true);
  for (const RosterEntry& entry : visit.roster) {
    if (!name_taken(visit, entry.plain_name, text)) continue;
    // NPC entries load in NPC mode, every other entry in host mode.
    return load_opponent(visit, entry.account, entry.source == kModeNpc ? kModeNpc : kModeHost);
  }
  kit.printf(kInvalidName, shown.c_str());
  return false;
}

}  // namespace

std::string presence_path(const Visit& visit) {
  return visit.program_file("ZOQ_IGMS." + visit.paths.node);
}

std::string node_file_path(const Visit& visit, std::string_view stem, int node) {
  // Example: stem INCHAT and node 7 give INCHAT.7 in the program directory.
  return visit.program_file(std::string(stem) + "." + std::to_string(node));
}

void remove_node_files(Visit& visit, bool with_host_out_file) {
  // Each stem already ends with its dot, so it is joined directly to this node's name.
  for (const char* stem : {"ZOQ_IGMS.", "INCHAT.", "CHAT.", "ACTION.", "ACTTEMP.", "INROOM."}) {
    remove_if_present(visit.program_file(stem + visit.paths.node));
  }
  if (with_host_out_file) {
    remove_if_present(visit.host_file("OUT." + std::to_string(visit.player.account)));
  }
}

bool write_presence(Visit& visit) {
  const std::string path = presence_path(visit);
  // Any old presence file is removed first, then the file is created again with exclusive sharing
  // for the 63-byte write.
  remove_if_present(path);
  FilePtr file = open_stream_with_retry(visit.kit, path, "b", Sharing::Exclusive);
  if (!file) return false;
  // The location is this program's own title, and the account is narrowed to the 16 bits the
  // record holds.
  const PresenceRecord record{visit.player.plain_name.str(), kProgramName,
                              static_cast<std::int16_t>(visit.node_info.account)};
  const auto bytes = encode_presence(record);
  const bool written = std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1;
  // Success needs the whole record written in one item and a successful flush.
  return written && std::fflush(file.get()) == 0;
}

void list_online(Visit& visit) {
  clear_screen(visit);
  visit.kit.print(kListTitle);
  visit.kit.print("\n\r");
  print_rule(visit);
  list_nodes(visit);
  list_non_players(visit);
}

bool find_target(Visit& visit, std::string_view text, TargetScope scope, int* node) {
  // Only on-line scope can report a node; local scope leaves node untouched.
  return scope == TargetScope::OnLine ? find_on_line(visit, text, node) : find_local(visit, text);
}

}  // namespace kes
