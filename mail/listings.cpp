// The listings of warriors and realms, the score menu and the chooser that
// picks any warrior of the league by a part of his name.
#include "mail/listings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "combat/healing.h"
#include "league/league_table.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"
#include "store/record_layout.h"

namespace kes {

namespace {

constexpr int kLocalLinesPerPage = 18;
constexpr int kLeagueLinesPerPage = 15;
constexpr int kRealmLinesPerPage = 15;
constexpr int kRuleWidth = 79;
constexpr int kNameLength = 20;
constexpr int kRealmDigits = 5;

// ---------------------------------------------------------------- the realm files
//
// A walk over the league listing loads every warrior it shows from his
// realm's BBSDATA file. Each realm file is read whole the first time one of
// its warriors is asked for, so that a walk over a full league opens each
// file once instead of once per warrior. Only the fields of the realm record
// are taken; the description file is only checked to open, as a load would.

class RealmFiles {
 public:
  explicit RealmFiles(Visit& visit) : visit_(visit) {}

  // The fields of the warrior's realm record that a listing shows or tests,
  // decoded into `record` (its realm and account set); false when a load of
  // him would fail or find nothing.
  bool load(int realm, int account, PlayerRecord& record) {
    const std::optional<std::span<const Byte>> bytes = record_bytes(realm, account);
    if (!bytes) return false;
    decode_record(kListedFields, *bytes, record);
    record.plain_name.set(strip_colour_codes(record.name.view()));
    record.realm = static_cast<std::int16_t>(realm);
    record.account = static_cast<std::int16_t>(account);
    record.is_npc = 0;
    return true;
  }

  bool has_read(int realm) const {
    return realm < 0 || realm >= static_cast<int>(files_.size()) || files_[static_cast<std::size_t>(realm)].read;
  }

  // Whether the warrior's name without colour codes holds `part` (already
  // in lower case), letter case ignored; false when he cannot be loaded.
  bool name_holds(int realm, int account, std::string_view lower_part) {
    const std::optional<std::span<const Byte>> bytes = record_bytes(realm, account);
    if (!bytes) return false;
    // The stored text: a length byte, then the characters.
    const Byte* name = bytes->data() + kName.offset;
    const std::size_t length = std::min<std::size_t>(name[0], kName.width - 1);
    std::array<char, kName.width> plain{};
    std::size_t n = 0;
    for (std::size_t i = 1; i <= length; ++i) {
      const char c = static_cast<char>(name[i]);
      if (c == '`') {
        ++i;  // the code character goes with its backquote
        continue;
      }
      plain[n++] = lower_ascii(c);
    }
    return std::string_view(plain.data(), n).find(lower_part) != std::string_view::npos;
  }

 private:
  static constexpr RecordField kName = field_named(kRealmLayout, "name")[0];
  static constexpr std::array<RecordField, 6> kListedFields{
      kName,
      field_named(kRealmLayout, "hit_points")[0],
      field_named(kRealmLayout, "level")[0],
      field_named(kRealmLayout, "dead")[0],
      field_named(kRealmLayout, "game_wins")[0],
      field_named(kRealmLayout, "player_kills")[0],
  };

  struct RealmFile {
    bool read = false;
    bool loads = false;
    std::vector<Byte> bytes;
  };

  std::string realm_file(const char* stem, int realm) const {
    return visit_.program_file(std::string(stem) + "." + std::to_string(realm));
  }

  void report_open_error(const std::string& path) {
    visit_.kit.printf("ERROR OPENING %s\n\r", path.c_str());
    visit_.kit.logf("ERROR Opening: %s", path.c_str());
  }

  void read_realm(int realm, RealmFile& file) {
    file.read = true;
    const std::string warriors = realm_file("BBSDATA", realm);
    // This realm's own file may not be there yet; that is no error.
    if (!file_exists(warriors)) {
      if (realm != visit_.league.own_realm) report_open_error(warriors);
      return;
    }
    FileHandle handle = open_handle_with_retry(visit_.kit, warriors, O_RDONLY);
    std::optional<std::vector<Byte>> content = handle ? read_whole_file(handle.fd()) : std::nullopt;
    if (!content) {
      report_open_error(warriors);
      return;
    }
    const std::string descriptions = realm_file("DESCDATA", realm);
    if (::access(descriptions.c_str(), R_OK) != 0) {
      report_open_error(descriptions);
      return;
    }
    file.bytes = std::move(*content);
    file.loads = true;
  }

  std::optional<std::span<const Byte>> record_bytes(int realm, int account) {
    if (realm < 0 || realm >= static_cast<int>(files_.size()) || account < 0) return std::nullopt;
    RealmFile& file = files_[static_cast<std::size_t>(realm)];
    if (!file.read) read_realm(realm, file);
    const std::size_t at = static_cast<std::size_t>(account) * kRealmRecordSize;
    if (!file.loads || at + kRealmRecordSize > file.bytes.size()) return std::nullopt;
    return std::span<const Byte>(file.bytes.data() + at, kRealmRecordSize);
  }

  Visit& visit_;
  std::array<RealmFile, 256> files_{};
};

// A warrior deleted by the host keeps the name "X".
bool is_deleted(const PlayerRecord& record) { return equal_ignoring_case(record.plain_name.view(), "X"); }

bool shown_when_living_only(const Visit& visit, const PlayerRecord& record) {
  return record.dead == 0 && record.hit_points > 0 && record.realm != visit.league.own_realm;
}

std::string shown_name(const PlayerRecord& record) { return harmless_text(record.plain_name.view()); }

// The realm at position `number` (1-based) of the link table, if there is one.
std::optional<int> realm_at_position(const Visit& visit, std::int32_t number) {
  if (number < 1 || number > static_cast<std::int32_t>(visit.league.links.size())) return std::nullopt;
  return visit.league.links[static_cast<std::size_t>(number - 1)].link_number;
}

std::int32_t read_realm_position(Visit& visit) {
  return read_decimal_prefix(visit.kit.input_string(kRealmDigits, '0', '9'));
}

// ---------------------------------------------------------------- local players

void local_players_header(Visit& visit) {
  clear_screen(visit);
  visit.kit.printf("`bright white`Listing of all VESK Players.\n\r\n\r");
  visit.kit.printf("  `bright green`%s   %-20s   %s  %s  %s  %s  %s\n\r", "Number", "Player's Name",
                   "Class", "Level", "Experience", "Status", "On Now?");
  visit.kit.print("`dark green`");
  print_rule(visit);
  visit.kit.print("\n\r");
}

const char* class_text(const PlayerRecord& record) {
  switch (record.skill_focus) {
    case 1: return "`bright blue`Knight";
    case 2: return "`magenta`Mage  ";
    default: return "`cyan`Thief ";
  }
}

const char* status_text(const PlayerRecord& record) {
  return record.dead == kDeadMarker ? "`red` Dead " : "`bright white` Alive";
}

const char* on_now_text(const PlayerRecord& record) {
  return record.on_now == 1 ? "`bright flashing red`   Yes" : "`bright black`   No";
}

void print_local_player(Visit& visit, const RosterEntry& entry, const PlayerRecord& record) {
  const std::string name = shown_name(record);
  const long experience = record.experience;
  if (entry.source == kModeNpc) {
    visit.kit.printf(
        "`bright green`Quenoran`dark green`   `bright white`%-20s   %s  %3d %12ld %s  %s\n\r",
        name.c_str(), class_text(record), record.level, experience, status_text(record),
        on_now_text(record));
  } else {
    // The number the local lookup takes for this warrior: his account + 1.
    visit.kit.printf(
        " `bright green`%4d`dark green`) -   `bright white`%-20s   %s  %3d %12ld %s  %s\n\r",
        entry.account + 1, name.c_str(), class_text(record), record.level, experience,
        status_text(record), on_now_text(record));
  }
}

// ---------------------------------------------------------------- league players

struct LeagueTitle {
  const char* screen;
  const char* first_page;
  const char* later_pages;
};

void league_players_header(Visit& visit, int selector, bool first_page) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  if (selector == kEveryRealm) {
    show_screen(visit, "KESVA004");
    kit.print("\n\r");
    if (!kit.has_ansi())
      kit.print(first_page ? "\n\r`bright white`Listing of all Players in this Tournament.\n\r"
                           : "`bright white`Listing of all Players in this Tournament.\n\r");
  } else if (selector == kTopFifteen) {
    show_screen(visit, "KESVA012");
    kit.print("\n\r");
    if (!kit.has_ansi()) kit.print("\n\r\n\r`Bright white`Inter-BBS Top Player Scores Listing\n\r");
  } else {
    show_screen(visit, "KESVA010");
    kit.print("\n\r");
    if (!kit.has_ansi()) {
      if (selector == visit.league.own_realm) {
        kit.print("\n\r\n\r`Bright white`Player Scores Listing for this BBS\n\r");
      } else {
        const std::string realm = harmless_text(realm_name(visit, selector));
        kit.printf(first_page ? "`bright white`Listing of all Players on `bright cyan`%s.\n\r"
                              : "`bright white`Listing of all Players on `Bright cyan`%s.\n\r",
                   realm.c_str());
      }
    }
  }
  kit.printf("`bright white`  %-5s %-18s %-5s  %-10s  %-5s %-20s\n\r", "Rank", "Player's Handle",
             "Wins", "  Kills", "Level", "     BBS Name");
  kit.print("`dark cyan`");
  print_rule(visit);
  kit.print("\n\r");
}

// The lines of a listing formatted by hand and printed in one piece: a full
// league lists tens of thousands of them.
class PendingLines {
 public:
  explicit PendingLines(Visit& visit) : visit_(visit) {}
  ~PendingLines() { send(); }
  PendingLines(const PendingLines&) = delete;
  PendingLines& operator=(const PendingLines&) = delete;

  // Appends text as it stands (colour codes and all).
  void add_text(std::string_view text) { text_ += text; }
  // Appends `value` right-aligned in `width`, as %<width>d does.
  void add_number(long value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    if (length < width) text_.append(static_cast<std::size_t>(width - length), ' ');
    text_.append(digits, end);
  }
  // Appends `text` left-aligned in `width`, cut at `most` bytes (0: no cut).
  void add_left(std::string_view text, std::size_t width, std::size_t most = 0) {
    if (most != 0 && text.size() > most) text = text.substr(0, most);
    text_ += text;
    if (text.size() < width) text_.append(width - text.size(), ' ');
  }
  void send() {
    if (text_.empty()) return;
    visit_.kit.print(text_);
    text_.clear();
  }

 private:
  Visit& visit_;
  std::string text_;
};

// The names of the realms as a listing shows them, each looked up once.
class RealmNames {
 public:
  explicit RealmNames(Visit& visit) : visit_(visit) {}
  const std::string& operator()(int realm) {
    const std::size_t at = static_cast<std::size_t>(realm) % names_.size();
    if (!names_[at]) names_[at] = harmless_text(realm_name(visit_, realm));
    return *names_[at];
  }

 private:
  Visit& visit_;
  std::array<std::optional<std::string>, 256> names_;
};

// Whether the caller has pressed a key, asking the line at most once for
// each millisecond of the kit's clock: nobody can tell the difference, and a
// full league's listing would otherwise ask it some forty thousand times.
class KeyLook {
 public:
  explicit KeyLook(DoorKit& kit) : kit_(kit) {}
  bool pressed() {
    const std::uint64_t now = kit_.now_ms();
    if (looked_ && now == last_look_ms_) return false;
    looked_ = true;
    last_look_ms_ = now;
    return kit_.get_key(false) != 0;
  }

 private:
  DoorKit& kit_;
  bool looked_ = false;
  std::uint64_t last_look_ms_ = 0;
};

void add_league_player(PendingLines& lines, RealmNames& realm_names, int rank,
                       const PlayerRecord& record) {
  const std::string name = shown_name(record);
  const std::string& realm = realm_names(record.realm);
  // "`bright white` %3d   `cyan`%-18s `bright cyan`%5d  `cyan`%7d  %6d      `bright blue`%-20.20s\n\r",
  // written out by hand: a full league lists tens of thousands of these.
  lines.add_text("`bright white` ");
  lines.add_number(rank, 3);
  lines.add_text("   `cyan`");
  lines.add_left(std::string_view(name.c_str()), 18);
  lines.add_text(" `bright cyan`");
  lines.add_number(record.game_wins, 5);
  lines.add_text("  `cyan`");
  lines.add_number(record.player_kills, 7);
  lines.add_text("  ");
  lines.add_number(record.level, 6);
  lines.add_text("      `bright blue`");
  lines.add_left(std::string_view(realm.c_str()), 20, 20);
  lines.add_text("\n\r");
}

// After a page of the league listing: true when the caller goes on.
bool next_league_page(Visit& visit) {
  visit.kit.print(
      "        `dark cyan`< `bright cyan`Press [`bright cyan`Enter`cyan`] to continue, or "
      "[`bright cyan`Spacebar`cyan`] to cancel`dark cyan` >");
  const int key = key_wait(visit);
  visit.kit.print("\n\r");
  return key != ' ';
}

// ---------------------------------------------------------------- the chooser

constexpr std::string_view kChooserChoices =
    "(`bright cyan`N`cyan`)o, `bright cyan`y`cyan`)es, `bright cyan`b`cyan`)y BBS, "
    "`bright cyan`H`cyan`)eal or `bright cyan`q`cyan`)uit";

std::string ask_warrior_name(Visit& visit, std::string_view prompt) {
  DoorKit& kit = visit.kit;
  if (kit.has_ansi()) {
    WindowHandle window = kit.window_create(5, 19, 75, 22, "Make your choice", 9, 11, 0);
    kit.set_attribute(3);
    kit.set_cursor(20, 7);
    kit.print(prompt);
    kit.set_cursor(21, 7);
    std::string name = kit.input_string(kNameLength, 32, 127);
    kit.window_remove(window);
    return name;
  }
  const ScreenSnapshot saved = kit.save_screen();
  kit.print(prompt);
  kit.print("\n\r");
  std::string name = kit.input_string(kNameLength, 32, 127);
  kit.restore_screen(saved);
  return name;
}

// ---------------------------------------------------------------- score menu

void draw_score_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA006");
  if (kit.has_ansi()) kit.print("\n\r");
  kit.print("          `bright green`1`green`) All player scores for this tournament\r\n");
  kit.print("          `bright green`2`green`) Player scores on this BBS\r\n");
  kit.print("          `bright green`3`green`) Top 15 players on all BBS's for this tournament\r\n");
  kit.print("          `bright green`4`green`) Average BBSs scores for this tournament\r\n");
  kit.print("          `bright green`5`green`) Total BBSs scores for this tournament\r\n");
  kit.print("          `bright green`6`green`) Scores for all players on a BBS\n\r\n\r");
  kit.print("          `bright green`L`green`)ast tournaments top 15 BBSs and top 15 players\r\n");
  kit.print("\n\r          `bright green`S`green`)top reading\r\n");
}

// Scores of one realm, asked for by its position in the realm list; false
// when the caller goes straight back to the menu.
bool scores_of_chosen_realm(Visit& visit) {
  show_realm_list(visit);
  if (visit.league.own_realm == 0) return true;
  visit.kit.print("`cyan`Enter the BBS number you wish to see scores for: `bright green`");
  const std::optional<int> realm = realm_at_position(visit, read_realm_position(visit));
  if (!realm) return false;
  list_league_players(visit, *realm, false);
  return true;
}

void last_tournament(Visit& visit) {
  clear_screen(visit);
  if (!show_screen(visit, "LST15BBS"))
    visit.kit.print(
        "`bright green`\n\r\n\rThere is no record of the top BBSs for the previous tournament.\n\r\n\r");
  green_pause(visit);
  clear_screen(visit);
  if (!show_screen(visit, "LST15PLY"))
    visit.kit.print(
        "`bright green`\n\r\n\rThere is no record of the top players for the previous "
        "tournament.\n\r\n\r");
  green_pause(visit);
}

// ---------------------------------------------------------------- participating realms

void participating_realms_header(Visit& visit, bool averages, bool first_page) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA013");
  if (!kit.has_ansi()) kit.print("\n\r\n\r`Bright white`Participating BBSs Listing\n\r");
  // Later pages give the name five more columns.
  kit.printf(first_page ? "  `bright white`%-5s %-25.25s %-8s %-13s %-13s\n\r"
                        : "  `bright white`%-5s %-30s %-8s %-13s %-13s\n\r",
             "Rank", "BBS Name", "Players", averages ? "  Ave Wins" : " Total Wins",
             averages ? "Ave Kills" : "Total Kills");
  kit.print("`dark cyan`");
  print_rule(visit);
  kit.print("\n\r");
}

}  // namespace

// ---------------------------------------------------------------- rules

std::vector<RealmScore> realm_scores(const std::vector<RealmLink>& links,
                                     const std::vector<ListingEntry>& listing, bool averages) {
  std::vector<RealmScore> scores;
  scores.reserve(links.size());
  for (const RealmLink& link : links) {
    RealmScore score;
    score.realm = static_cast<std::uint8_t>(link.link_number);
    for (const ListingEntry& entry : listing) {
      if (entry.realm != score.realm) continue;
      score.wins = static_cast<std::uint16_t>(score.wins + entry.game_wins);
      score.kills = static_cast<std::uint16_t>(score.kills + entry.player_kills);
      score.players = static_cast<std::uint8_t>(score.players + 1);
    }
    if (averages) {
      if (score.players != 0) {
        score.wins = static_cast<std::uint16_t>(score.wins / score.players);
        score.kills = static_cast<std::uint16_t>(score.kills / score.players);
      } else {
        score.wins = 0;
        score.kills = 0;
      }
    }
    insert_realm_score(scores, score);
  }
  return scores;
}

bool ranks_above(const RealmScore& a, const RealmScore& b) {
  if (a.wins != b.wins) return a.wins > b.wins;
  if (a.kills != b.kills) return a.kills > b.kills;
  return a.players > b.players;
}

void insert_realm_score(std::vector<RealmScore>& ranked, const RealmScore& score) {
  // After every realm that does not rank below it: among equals the realm
  // computed first (the earlier in the league table) keeps the higher rank.
  auto at = ranked.begin();
  while (at != ranked.end() && !ranks_above(score, *at)) ++at;
  ranked.insert(at, score);
}

// ---------------------------------------------------------------- screens

void print_rule(Visit& visit) {
  visit.kit.repeat_char(visit.kit.has_ansi() ? static_cast<char>(196) : '-', kRuleWidth);
}

void list_local_players(Visit& visit) {
  build_local_roster(visit, true);
  local_players_header(visit);
  PlayerRecord record;
  int line = 0;
  for (const RosterEntry& entry : visit.roster) {
    const int mode = entry.source == kModeNpc ? kModeNpc : kModeHost;
    if (load_player_record(visit, record, entry.account, mode) != 0) continue;
    print_local_player(visit, entry, record);
    if (++line % kLocalLinesPerPage == 0) {
      green_pause(visit);
      local_players_header(visit);
    }
  }
}

void list_league_players(Visit& visit, int selector, bool living_only) {
  // Each page reaches the caller in one piece, when the pause after it waits.
  HeldOutput held(visit.kit);
  league_players_header(visit, selector, true);
  visit.kit.clear_key_buffer();
  RealmFiles files(visit);
  PendingLines lines(visit);
  RealmNames realm_names(visit);
  KeyLook key(visit.kit);
  PlayerRecord record;
  int shown = 0;
  for (const ListingEntry& entry : visit.listing) {
    // A key ends the listing and goes no further.
    if (key.pressed()) return;
    if (selector != kEveryRealm && selector != kTopFifteen && selector != entry.realm) continue;
    // What is listed so far is printed before a realm file is read: should
    // the read wait for another node, it reaches the caller meanwhile.
    if (!files.has_read(entry.realm)) lines.send();
    if (!files.load(entry.realm, entry.account, record) || is_deleted(record)) continue;
    if (living_only && !shown_when_living_only(visit, record)) continue;
    add_league_player(lines, realm_names, ++shown, record);
    if (shown % kLeagueLinesPerPage == 0) {
      lines.send();
      if (selector == kTopFifteen) return;
      if (!next_league_page(visit)) return;
      league_players_header(visit, selector, false);
    }
  }
}

void list_every_league_player(Visit& visit) { list_league_players(visit, kEveryRealm, false); }
void list_top_players(Visit& visit) { list_league_players(visit, kTopFifteen, false); }

bool find_league_warrior(Visit& visit, std::string_view text) {
  if (text.empty()) return false;
  RealmFiles files(visit);
  const std::string lower_text = to_lower_ascii(text);
  for (const ListingEntry& entry : visit.listing) {
    if (!files.name_holds(entry.realm, entry.account, lower_text)) continue;
    if (load_player_record(visit, visit.opponent, entry.account, realm_mode(entry.realm)) != 0)
      continue;
    const std::string realm = realm_name(visit, entry.realm);
    const std::string question = "`cyan`Do you mean `bright cyan`" + shown_name(visit.opponent) +
                                 " `cyan`on `bright cyan`" + harmless_text(realm) +
                                 "`cyan` (`bright cyan`Y`cyan`/`bright cyan`n`cyan`, or "
                                 "`bright cyan`q`cyan`uit) ?";
    const char key = choice_prompt(visit, question, "", "YNQ\r", 0);
    if (key == 'Q') return false;
    if (key == 'N') continue;
    visit.chooser.realm = entry.realm;
    visit.chooser.account = entry.account;
    return true;
  }
  choice_prompt(visit,
                "`Bright cyan`" + harmless_text(text) +
                    "`cyan` is an Invalid Name!  List the players for valid names.",
                "Press any key to continue", "ANY", 0);
  return false;
}

int choose_warrior(Visit& visit, std::string_view question, std::string_view name_prompt,
                   bool living_only) {
  for (;;) {
    const char key = choice_prompt(visit, question, kChooserChoices, "YNBHQ\r", 1);
    if (key == 'Q') return 0;
    if (key == 'H') {
      quick_heal(visit, true);
      continue;
    }
    if (key == 'B') {
      show_realm_list(visit);
      visit.kit.print(living_only
                          ? "`cyan`List LIVING warriors on BBS number (`bright cyan`0`cyan` aborts)?: `bright green`"
                          : "`cyan`List warriors on BBS number (`bright cyan`0`cyan` aborts)?: `bright green`");
      // A number beyond the realms of the league is refused as 0 is.
      const std::optional<int> realm = realm_at_position(visit, read_realm_position(visit));
      if (!realm) return 0;
      list_league_players(visit, *realm, living_only);
      cyan_pause(visit);
    } else if (key == 'Y') {
      list_league_players(visit, kEveryRealm, living_only);
      cyan_pause(visit);
    }
    if (find_league_warrior(visit, ask_warrior_name(visit, name_prompt))) return 1;
  }
}

void score_menu(Visit& visit) {
  for (;;) {
    draw_score_menu(visit);
    const int key = key_wait(visit);
    switch (key) {
      case 'S':
      case '\r':
      case '\n':
        return;
      case '1':
        list_league_players(visit, kEveryRealm, false);
        break;
      case '2':
        list_league_players(visit, visit.league.own_realm, false);
        break;
      case '3':
        list_league_players(visit, kTopFifteen, false);
        break;
      case '4':
        list_participating_realms(visit, true);
        break;
      case '5':
        list_participating_realms(visit, false);
        break;
      case '6':
        if (!scores_of_chosen_realm(visit)) continue;
        break;
      case 'L':
        last_tournament(visit);
        continue;
      default:
        continue;
    }
    cyan_pause(visit);
  }
}

void list_participating_realms(Visit& visit, bool averages) {
  build_league_listing(visit, ListingOrder::ByRealm);
  const std::vector<RealmScore> scores = realm_scores(visit.league.links, visit.listing, averages);
  participating_realms_header(visit, averages, true);
  if (visit.league.own_realm == 0) {
    visit.kit.print("\n\r`bright green`This Tournament Game has NOT been setup for Inter-BBS\n\r");
  } else {
    int rank = 0;
    for (const RealmScore& score : scores) {
      const std::string name = harmless_text(realm_name(visit, score.realm));
      visit.kit.printf("  `bright white`%3d   `cyan`%-25.25s %5u      `bright cyan`%5u      %5u\n\r",
                       ++rank, name.c_str(), unsigned{score.players}, unsigned{score.wins},
                       unsigned{score.kills});
      if (rank % kRealmLinesPerPage == 0) {
        cyan_pause(visit);
        participating_realms_header(visit, averages, false);
      }
    }
  }
  // The other listings rank by score again.
  build_league_listing(visit, ListingOrder::ByScore);
}

}  // namespace kes
