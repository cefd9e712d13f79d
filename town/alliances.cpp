// The alliances menu: the vote for the magistrate, the tally, the list of
// allies and the magistrate's change of them; and the is-ally check that
// the services acting on other realms ask.
#include "town/alliances.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "league/league_table.h"
#include "mail/listings.h"
#include "nodes/presence.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "store/player_store.h"

namespace kes {

namespace {

constexpr int kTallyLinesPerPage = 20;
constexpr int kAlliesPerPage = 20;
constexpr int kRealmNumberDigits = 3;
constexpr int kVoteAnswerLength = 20;

constexpr std::string_view kNoVoteNotice =
    "\n\r`bright red`Only the first 150 warriors of this realm have a vote for the Magistrate.\n\r";
constexpr std::string_view kNoOfficeNotice =
    "\n\r`bright red`Only the first 150 warriors of this realm can be voted Magistrate.\n\r";

// ---------------------------------------------------------------- the table files

// A table file of this realm: <stem>.<own realm number>, `size` bytes, a new
// file holding `initial` in every byte.
struct TableFile {
  const char* stem;
  std::uint8_t initial;
};
constexpr TableFile kAllyFile{"ALLYINFO", 0};
constexpr TableFile kVoteFile{"MAGIINFO", kNoVote};

std::string table_name(const Visit& visit, const TableFile& table) {
  return std::string(table.stem) + "." + std::to_string(visit.league.own_realm);
}

void report_table_error(Visit& visit, const TableFile& table) {
  const std::string path = visit.program_file(table_name(visit, table));
  visit.kit.printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
  visit.kit.logf("ERROR Opening: %s file", table_name(visit, table).c_str());
}

// Writes the table whole; false (after the message) when the file cannot be
// created, which leaves it as it was.
bool write_table(Visit& visit, const TableFile& table, std::span<const std::uint8_t> bytes) {
  FilePtr file = open_file_with_retry(visit.kit, visit.program_file(table_name(visit, table)), "wb",
                                      Sharing::Exclusive);
  if (!file) {
    report_table_error(visit, table);
    return false;
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// Fills `bytes` from the table file. A missing file is created with the
// initial contents. A file that exists but cannot be opened leaves the
// initial contents in `bytes` and gives false; a short file reads as its
// bytes followed by the initial contents.
bool read_table(Visit& visit, const TableFile& table, std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), table.initial);
  const std::string path = visit.program_file(table_name(visit, table));
  if (!file_exists(path)) {
    write_table(visit, table, bytes);
    return true;
  }
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  if (!file) {
    report_table_error(visit, table);
    return false;
  }
  std::fread(bytes.data(), 1, bytes.size(), file.get());
  return true;
}

// The tables of one visit to the menu. A table whose file could not be read
// is not written back, so that a passing failure never wipes the realm's
// votes or alliances.
struct Tables {
  VoteTable votes{};
  AllyTable allies{};
  bool votes_read = false;
  bool allies_read = false;
};

Tables read_tables(Visit& visit) {
  Tables tables;
  tables.votes_read = read_table(visit, kVoteFile, tables.votes);
  tables.allies_read = read_table(visit, kAllyFile, tables.allies);
  return tables;
}

void write_tables(Visit& visit, const Tables& tables) {
  if (tables.votes_read) write_table(visit, kVoteFile, tables.votes);
  if (tables.allies_read) write_table(visit, kAllyFile, tables.allies);
}

// ---------------------------------------------------------------- screens

std::string local_warrior_name(Visit& visit, int account) {
  PlayerRecord record;
  if (load_player_record(visit, record, account, kModeHost) != 0) return {};
  return harmless_text(record.plain_name.view());
}

void draw_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA026");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`In this time of war and turmoil, allies prove very useful.\n\r");
  kit.print("Only the Magistrate may form alliances, but all of the warriors\n\r");
  kit.print("must obey the Magistrate's wishes.  Vote for your Magistrate\n\r");
  kit.print("carefully.  You may change your vote at anytime and the Magistrate\n\r");
  kit.print("will be updated immediately.\n\r\n\r");
  kit.print("`bright green`A`green`)sk about current votes tally\n\r");
  kit.print("`bright green`C`green`)hange Allies\n\r");
  kit.print("`bright green`L`green`)ist allies\n\r");
  kit.print("`bright green`V`green`)ote for the Magistrate\n\r");
  kit.print("\n\r`bright green`W`green`)alk back\n\r");
}

void tally_header(Visit& visit, const std::string& magistrate) {
  clear_screen(visit);
  show_screen(visit, "KESVA024");
  visit.kit.printf("`cyan`Current Magistrate:`bright white` %s\n\r\n\r", magistrate.c_str());
  visit.kit.printf("`bright white`  %-20.20s %-5s\n\r", "Player's Handle", "Votes");
  visit.kit.print("`dark cyan`");
  print_rule(visit);
  visit.kit.print("\n\r");
}

void votes_tally(Visit& visit, const VoteTable& votes) {
  const std::string magistrate = local_warrior_name(visit, magistrate_of(votes));
  tally_header(visit, magistrate);
  const VoteCounts counts = count_votes(votes);
  int line = 1;
  for (std::size_t account = 0; account < counts.size(); ++account) {
    if (counts[account] == 0) continue;
    const std::string name = local_warrior_name(visit, static_cast<int>(account));
    visit.kit.printf("`cyan`%20.20s - `bright cyan`%3.3d\n\r", name.c_str(), counts[account]);
    if (++line % kTallyLinesPerPage == 0) {
      cyan_pause(visit);
      tally_header(visit, magistrate);
    }
  }
  visit.kit.print("\n\r");
  cyan_pause(visit);
}

void print_ally_entry(Visit& visit, std::size_t position, const AllyTable& allies, bool left) {
  const RealmLink& link = visit.league.links[position - 1];
  const std::string name = harmless_text(link.link_name);
  const char* state = position < allies.size() && allies[position] == 1 ? "ALLY" : "WAR";
  visit.kit.printf(left ? "   `bright cyan`%3d`cyan`) - `bright white`%-20.20s  `cyan`(`bright cyan`%4.4s`cyan`)"
                        : "`bright cyan`%3d`cyan`) - `bright white`%-20.20s  `cyan`(`bright cyan`%4.4s`cyan`)\n\r",
                   static_cast<int>(position), name.c_str(), state);
}

// The realms of the league two to a line with ALLY or WAR; false (after
// saying so) when the game is not part of a league.
bool show_ally_list(Visit& visit, const AllyTable& allies) {
  if (visit.league.own_realm == 0) {
    visit.kit.print("\n\r`bright cyan`This Game has NOT been setup for Inter-BBS\n\r");
    cyan_pause(visit);
    return false;
  }
  visit.kit.print("`dark cyan`");
  print_rule(visit);
  visit.kit.print("\n\r");
  const std::size_t count = visit.league.links.size();
  for (std::size_t left = 1; left <= count; left += 2) {
    print_ally_entry(visit, left, allies, true);
    const std::size_t right = left + 1;
    if (right > count) {
      visit.kit.print("\n\r");
      break;
    }
    print_ally_entry(visit, right, allies, false);
    if (right % kAlliesPerPage == 0) {
      cyan_pause(visit);
      clear_screen(visit);
      show_screen(visit, "KESVA025");
    }
  }
  return true;
}

void list_allies(Visit& visit, const AllyTable& allies) {
  clear_screen(visit);
  show_screen(visit, "KESVA025");
  if (!show_ally_list(visit, allies)) return;
  visit.kit.print("\n\r");
  cyan_pause(visit);
}

void change_allies(Visit& visit, Tables& tables) {
  clear_screen(visit);
  show_screen(visit, "KESVA003");
  const int magistrate = magistrate_of(tables.votes);
  if (visit.player.account != magistrate) {
    const std::string name = local_warrior_name(visit, magistrate);
    choice_prompt(visit, "You are not the Magistrate!  Ask `bright cyan`" + name + "`cyan` to",
                  "to change the Alliances if you want them changed.", "ANY", 0);
    return;
  }
  if (!show_ally_list(visit, tables.allies)) return;
  visit.kit.print("\n\r`cyan`Enter the BBS number to change alliance (`bright cyan`0`cyan` Quit) :`bright cyan` ");
  const std::int32_t number =
      read_decimal_prefix(visit.kit.input_string(kRealmNumberDigits, '0', '9'));
  // Only the realms of the league have a slot to change; any other number is
  // taken as 0.
  if (number >= 1 && number <= static_cast<std::int32_t>(visit.league.links.size()) &&
      number < static_cast<std::int32_t>(kAllySlots))
    flip_alliance(tables.allies, static_cast<std::size_t>(number));
}

// ---------------------------------------------------------------- the vote

bool is_word(std::string_view answer, std::string_view word) {
  return equal_ignoring_case(answer, word) || equal_ignoring_case(answer, word.substr(0, 1));
}

void vote_for_magistrate(Visit& visit, VoteTable& votes) {
  DoorKit& kit = visit.kit;
  // Only the first 150 accounts have a place in the vote table.
  if (!has_vote_slot(visit.player.account)) {
    kit.print(kNoVoteNotice);
    green_pause(visit);
    return;
  }
  std::optional<ScreenSnapshot> before_list;
  for (;;) {
    kit.print("`dark Green`Who do you feel should be the Magistrate, (`bright green`L`dark green`)ist or "
              "(`bright green`Q`dark green`)uit?:  `Bright Green`");
    const std::string answer = kit.input_string(kVoteAnswerLength, 32, 127);
    kit.print("\n\r");
    if (is_word(answer, "LIST")) {
      if (!before_list) before_list = kit.save_screen();
      list_local_players(visit);
      continue;
    }
    if (answer.empty() || is_word(answer, "QUIT")) return;
    if (!find_target(visit, answer, TargetScope::Local)) {
      if (before_list) {
        kit.print("\n\r");
        green_pause(visit);
      }
      return;
    }
    if (before_list) kit.restore_screen(*before_list);
    // Only the first 150 accounts can be counted; a non-player warrior has
    // no account of this realm to vote for.
    if (!has_vote_slot(visit.opponent.account) || visit.opponent.is_npc == 1) {
      kit.print(kNoOfficeNotice);
      green_pause(visit);
      return;
    }
    votes[static_cast<std::size_t>(visit.player.account)] =
        static_cast<std::uint8_t>(visit.opponent.account);
    return;
  }
}

}  // namespace

// ---------------------------------------------------------------- rules

VoteCounts count_votes(const VoteTable& votes) {
  VoteCounts counts{};
  for (const std::uint8_t vote : votes) {
    if (vote < kVoteSlots) ++counts[vote];
  }
  return counts;
}

int magistrate_of(const VoteTable& votes) {
  const VoteCounts counts = count_votes(votes);
  std::size_t magistrate = 0;
  for (std::size_t account = 1; account < counts.size(); ++account) {
    if (counts[account] > counts[magistrate]) magistrate = account;
  }
  return static_cast<int>(magistrate);
}

void flip_alliance(AllyTable& allies, std::size_t slot) {
  if (slot >= allies.size()) return;
  allies[slot] = allies[slot] == 1 ? 0 : 1;
}

// ---------------------------------------------------------------- services

bool is_ally(Visit& visit, int realm) {
  AllyTable allies{};
  if (!read_table(visit, kAllyFile, allies)) return false;
  return realm >= 0 && realm < static_cast<int>(allies.size()) && allies[static_cast<std::size_t>(realm)] == 1;
}

void alliances_menu(Visit& visit) {
  Tables tables = read_tables(visit);
  for (;;) {
    draw_menu(visit);
    switch (key_wait(visit)) {
      case 'A':
        votes_tally(visit, tables.votes);
        break;
      case 'C':
        change_allies(visit, tables);
        break;
      case 'L':
        list_allies(visit, tables.allies);
        break;
      case 'V':
        vote_for_magistrate(visit, tables.votes);
        break;
      case 'W':
      case '\r':
      case '\n':
        write_tables(visit, tables);
        return;
      default:
        break;
    }
  }
}

}  // namespace kes
