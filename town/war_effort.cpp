// Veve's war effort: the tally, contributions, votes, and the army sent by
// the first warrior to leave once the pot has reached the army's price.
//
// WARINFO.DAT is held exclusively from its read to its write: two warriors
// giving gold at the same moment on two nodes both count, and one pot sends
// one army.
#include "town/war_effort.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

#include "combat/random.h"
#include "league/league_message.h"
#include "league/league_table.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "store/player_store.h"

namespace kes {

namespace {

// Opened under Sharing::Exclusive by with_war_chest, so each read, change and write of the pot and
// the votes happens while no other node holds the file.
constexpr const char* kWarFile = "WARINFO.DAT";
// Realm entries shown before the tally pauses and redraws its screen; the count is checked on the
// right-hand entry, so a page holds 12 rows of two.
constexpr int kTallyPairsPerPage = 24;
// The typed vote has at most three digits, 0 to 999.
constexpr int kVoteDigits = 3;
constexpr std::string_view kLineEnd = "\r\n";

// ---------------------------------------------------------------- the file

void report_war_file_error(Visit& visit) {
  visit.kit.printf("`BRIGHT RED`ERROR OPENING %s", visit.program_file(kWarFile).c_str());
  visit.kit.log("ERROR Opening: WARINFO.DAT file");
}

// Reads the file under an exclusive lock, lets `change` alter the contents
// and writes them back before the lock goes, when `change` says so (and
// always for a file that was missing or short). False, after the message,
// when the file cannot be opened or written.
bool with_war_chest(Visit& visit, const std::function<bool(WarChest&)>& change) {
  // When the file cannot be opened, nothing reaches `change`, and the caller gets false after the
  // message.
  FilePtr file = open_file_with_retry(visit.kit, visit.program_file(kWarFile), "r+b", Sharing::Exclusive);
  if (!file) {
    report_war_file_error(visit);
    return false;
  }
  std::string bytes(kWarChestSize, '\0');
  // Shrinks the buffer to the bytes actually read, so a short file yields fewer than kWarChestSize
  // bytes; decode_war_chest pads the rest with zeros.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  WarChest chest = decode_war_chest(bytes);
  const bool changed = change(chest);
  // The write is skipped only when `change` made no change and the file already had its full size;
  // a short file is always written back at full length.
  if (!changed && bytes.size() == kWarChestSize) return true;
  const std::string out = encode_war_chest(chest);
  // Rewinds before writing so the new contents replace the old from offset 0; the flush makes a
  // write failure show before the lock is released.
  if (std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fwrite(out.data(), 1, out.size(), file.get()) != out.size() ||
      std::fflush(file.get()) != 0) {
    report_war_file_error(visit);
    return false;
  }
  return true;
}

// Takes a snapshot under the same lock; the lambda returns false, so nothing is written unless the
// file was short.
std::optional<WarChest> read_war_chest(Visit& visit) {
  WarChest read;
  if (!with_war_chest(visit, [&](WarChest& chest) {
        read = chest;
        return false;
      }))
    return std::nullopt;
  return read;
}

std::int64_t current_price(Visit& visit) {
  build_local_roster(visit, false);
  return army_price(static_cast<int>(visit.roster.size()), visit.league.settings);
}

// ---------------------------------------------------------------- screens

void draw_menu(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  show_screen(visit, "KESVA022");
  if (kit.has_ansi()) kit.set_cursor(1, 1);
  kit.print("`green`You approach the woman and ask the man next to you, `bright green`\"Who is she?\"\n\r");
  kit.print("`green`He tells you her name is `bright magenta`Veve`green`, and then tells you to shut up so he \n\r");
  kit.print("`green`can listen to her.  `bright magenta`\"Ladies, gentleman and warriors you must not\n\r");
  kit.print("miss this opportunity.  We can hire this army and deal a lethal\n\r");
  kit.print("blow to our enemy without losing any of our warriors.  Please give\n\r");
  kit.print("what you can and don't forget to tell me who we should attack\"\n\r\n\r");
  kit.print("`bright green`A`green`)sk about current votes tally\n\r");
  kit.print("`bright green`C`green`)ontribute to the war effort\n\r");
  kit.print("`bright green`V`green`)ote on the destination\n\r");
  kit.print("`bright green`T`green`)alk with the woman\n\r");
  kit.print("\n\r`bright green`W`green`)alk back to town\n\r");
}

// `position` is a 1-based realm number: its name comes from links[position - 1], its votes from
// counts[position]. The left entry leaves the line open for the right one, which ends it.
void tally_entry(Visit& visit, int position, const WarVoteCounts& counts, bool left) {
  const std::string name = harmless_text(visit.league.links[static_cast<std::size_t>(position - 1)].link_name);
  const int votes = position < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(position)] : 0;
  visit.kit.printf(left ? "   `bright cyan`%3d`cyan`) - `bright white`%-20.20s  `cyan`(`bright cyan`%3d`cyan`)"
                        : "`bright cyan`%3d`cyan`) - `bright white`%-20.20s  `cyan`(`bright cyan`%3d`cyan`)\n\r",
                   position, name.c_str(), votes);
}

void show_tally(Visit& visit) {
  DoorKit& kit = visit.kit;
  // The chest and the price are read before the screen is cleared. A failed read has already
  // printed its error, and the tally then shows zero gold and no votes.
  const std::optional<WarChest> chest = read_war_chest(visit);
  const std::int64_t price = current_price(visit);
  clear_screen(visit);
  show_screen(visit, "KESVA003");
  if (visit.league.own_realm == 0) {
    kit.print("\n\r`bright cyan`This Game has NOT been setup for Inter-BBS\n\r");
    cyan_pause(visit);
    return;
  }
  const WarChest shown = chest.value_or(WarChest{});
  kit.printf("`Bright Cyan`%ld`cyan` of `bright cyan`%ld`cyan` gold pieces have been contributed so far.\n\r",
             static_cast<long>(shown.gold), static_cast<long>(price));
  const WarVoteCounts counts = count_war_votes(shown);
  const int realms = static_cast<int>(visit.league.links.size());
  // Entries go in pairs, one row each. Example with 5 realms: rows (1, 2) and (3, 4), then 5
  // alone, ends its line and leaves the loop.
  for (int left = 1; left <= realms; left += 2) {
    tally_entry(visit, left, counts, true);
    const int right = left + 1;
    if (right > realms) {
      kit.print("\n\r");
      break;
    }
    tally_entry(visit, right, counts, false);
    // After entries 24, 48 and so on, the player must press a key before the screen is redrawn and
    // the list goes on.
    if (right % kTallyPairsPerPage == 0) {
      cyan_pause(visit);
      clear_screen(visit);
      show_screen(visit, "KESVA003");
    }
  }
  kit.print("\n\r");
  cyan_pause(visit);
}

// ---------------------------------------------------------------- actions

void contribute(Visit& visit) {
  const std::optional<WarChest> chest = read_war_chest(visit);
  // A failed read has already shown its error; nothing is asked.
  if (!chest) return;
  char first_line[160];
  std::snprintf(first_line, sizeof first_line,
                "`bright cyan`%ld`cyan` of `bright cyan`%ld`cyan` gold pieces have been contributed so far.",
                static_cast<long>(chest->gold), static_cast<long>(current_price(visit)));
  const std::int32_t amount =
      amount_prompt(visit, first_line, "How much do you want to contribute? `bright cyan`", kAmountGold);
  if (amount <= 0) return;
  // On success the pot holds the new sum; whether it reaches the price is checked only when the
  // warrior leaves.
  if (add_war_gold(visit, amount)) return;
  // The pot could not take the gold: the warrior keeps it.
  visit.player.gold += amount;
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

void vote(Visit& visit) {
  // Only checks that the file opens, so the realm list is not shown when the vote could not be
  // stored.
  if (!read_war_chest(visit)) return;
  show_realm_list(visit);
  visit.kit.print("`cyan`Enter the BBS number you want the army to invade (`bright cyan`0`cyan` don't care) :`bright cyan` ");
  const std::int32_t number = read_decimal_prefix(visit.kit.input_string(kVoteDigits, '0', '9'));
  const int account = visit.player.account;
  // Only the first 150 accounts have a place in the file.
  if (account < 0 || account >= static_cast<int>(kWarVoteSlots)) {
    visit.kit.print("\n\r`bright red`Only the first 150 warriors of this realm have a vote.\n\r");
    green_pause(visit);
    return;
  }
  with_war_chest(visit, [&](WarChest& chest) {
    // The account number picks the vote byte, so each warrior has one vote. A new vote replaces
    // the old one, and 0 stands for "don't care".
    chest.votes[static_cast<std::size_t>(account)] = static_cast<std::uint8_t>(number & 0xFF);
    return true;
  });
}

void talk(Visit& visit) {
  clear_screen(visit);
  visit.kit.print("`green`");
  show_screen(visit, "WARINFO");
  green_pause(visit);
}

// Posts two messages through visit.message, which post_message sends: the army to every account of
// the target realm, then a plain notice to every account of this realm. visit.message is
// overwritten for the second.
void send_army(Visit& visit, int target) {
  const std::string target_name = realm_name(visit, target);
  LeagueMessage army;
  army.to_realm = static_cast<std::int16_t>(target);
  army.to_account = kEveryone;
  army.from_account = visit.player.account;
  army.from_realm = visit.player.realm;
  army.action = kActionArmy;
  visit.message = army;
  post_message(visit);

  LeagueMessage notice;
  notice.to_realm = visit.league.own_realm;
  notice.to_account = kEveryone;
  notice.from_account = visit.player.account;
  notice.from_realm = visit.player.realm;
  notice.action = kActionOrdinary;
  notice.text = army_notice_text(target_name);
  visit.message = notice;
  post_message(visit);
}

// On the way out: the first warrior to leave once the pot has reached the
// price sends the army; the pot and the votes start again.
void leave(Visit& visit) {
  const std::int64_t price = current_price(visit);
  const int realms = static_cast<int>(visit.league.links.size());
  std::optional<int> target;
  // The decision and the reset happen under one lock, so when two warriors leave at once only one
  // finds the pot full and sends the army.
  with_war_chest(visit, [&](WarChest& chest) {
    // With no realm in the league there is nowhere to send an army; the pot waits.
    if (chest.gold < price || realms == 0) return false;
    target = voted_target(count_war_votes(chest), realms);
    // With no vote for any realm in the league, a random realm is drawn; the + 1 shifts it because
    // realm numbers start at 1.
    if (!target) target = random_upto(static_cast<std::int16_t>(realms - 1)) + 1;
    // Clears both the gold and every vote for the next army.
    chest = WarChest{};
    return true;
  });
  // `target` is set only when the pot was full and was reset, so this is also the path taken when
  // the file failed to open.
  if (!target) return;
  send_army(visit, *target);
  const std::string name = harmless_text(realm_name(visit, *target));
  choice_prompt(visit, "An army has been sent to `bright cyan`" + name + "`cyan`!",
                "We should hear of their successes soon.", "ANY", 0);
}

}  // namespace

// ---------------------------------------------------------------- rules and layout

WarChest decode_war_chest(std::string_view bytes) {
  // Bytes past kWarChestSize are ignored, and missing bytes stay zero. Layout: gold as a
  // little-endian 32-bit value at offset 0, then the vote bytes from offset 4.
  std::array<Byte, kWarChestSize> raw{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
  WarChest chest;
  chest.gold = read_i32le(raw.data());
  std::copy_n(raw.begin() + 4, kWarVoteSlots, chest.votes.begin());
  return chest;
}

std::string encode_war_chest(const WarChest& chest) {
  std::array<Byte, kWarChestSize> raw{};
  write_i32le(raw.data(), chest.gold);
  std::copy(chest.votes.begin(), chest.votes.end(), raw.begin() + 4);
  return std::string(raw.begin(), raw.end());
}

// Warriors times the cost per player, in 64 bits, then raised to the minimum and cut to the
// maximum; a maximum of -1 means no cap. Example: 10 warriors at 1000 each is 10000, raised to
// 15000 when that is the minimum. The minimum is checked first, so it wins when it is above the
// maximum.
std::int64_t army_price(int warriors, const LeagueSettings& settings) {
  const std::int64_t price = static_cast<std::int64_t>(warriors) * settings.army_cost_per_player;
  if (price < settings.min_army_cost) return settings.min_army_cost;
  if (settings.max_army_cost != -1 && price > settings.max_army_cost) return settings.max_army_cost;
  return price;
}

WarVoteCounts count_war_votes(const WarChest& chest) {
  WarVoteCounts counts{};
  // Every slot counts, empty ones included, so counts[0] holds the "don't care" votes and the
  // unused accounts.
  for (const std::uint8_t vote : chest.votes) ++counts[vote];
  return counts;
}

std::optional<int> voted_target(const WarVoteCounts& counts, int realms) {
  // Only realm numbers from 1 up to `realms` can win; votes for 0 or for a number above `realms`
  // are not counted here.
  const int last = std::min(realms, static_cast<int>(counts.size()) - 1);
  int choice = 1;
  for (int number = 1; number <= last; ++number) {
    // The strict comparison keeps the lower number on a tie. Example: 3 votes each for realms 2
    // and 5 gives 2.
    if (counts[static_cast<std::size_t>(number)] > counts[static_cast<std::size_t>(choice)]) choice = number;
  }
  // No result with no realms, or when the leader, and so every realm, has zero votes.
  if (last < 1 || counts[static_cast<std::size_t>(choice)] == 0) return std::nullopt;
  return choice;
}

std::string army_notice_text(std::string_view realm_name) {
  return "I have the great privilege of informing you that the cost" + std::string(kLineEnd) +
         "for an army has been reached, and without delay an army was" + std::string(kLineEnd) +
         "sent to `bright cyan`" + std::string(realm_name) + "!" + std::string(kLineEnd) + std::string(kLineEnd) +
         "  We should hear of their success in the days to come.";
}

bool add_war_gold(Visit& visit, std::int32_t amount) {
  return with_war_chest(visit, [&](WarChest& chest) {
    // Summed in 64 bits and clamped to the 32-bit range. Example: a pot of 2,147,483,600 plus 100
    // is stored as 2,147,483,647.
    const std::int64_t sum = static_cast<std::int64_t>(chest.gold) + amount;
    chest.gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    return true;
  });
}

// Loops until the warrior leaves. W, Enter and line feed each run leave, so the pot is checked
// against the price on every exit through this menu. Any other key only redraws.
void war_effort_menu(Visit& visit) {
  for (;;) {
    draw_menu(visit);
    switch (key_wait(visit)) {
      case 'A':
        show_tally(visit);
        break;
      case 'C':
        contribute(visit);
        break;
      case 'V':
        vote(visit);
        break;
      case 'T':
        talk(visit);
        break;
      case 'W':
      case '\r':
      case '\n':
        leave(visit);
        return;
      default:
        break;
    }
  }
}

}  // namespace kes
