/*
 * Shows the caller's own statistics, the spy's report on another warrior, and the title screen.
 * spy_tiers turns a payment into six gates scaled by the warrior's level. spy_report prints a
 * heading and then each open tier in order, pausing and clearing before tiers 3 and 6, and saves
 * the screen before and restores it after. host_marker maps named flags onto the record's reserved
 * bytes, and spouse_name resolves a marriage through the local roster, building the roster on
 * first need.
 */
#include "mail/player_info.h"

#include <string>

#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"

namespace kes {

// Returns a reference into the record, so a caller can set a flag as well as read it. Five markers
// share host_reserved_17, one byte each at indexes 0 to 4.
std::int8_t& host_marker(PlayerRecord& record, HostMarker marker) {
  switch (marker) {
    case HostMarker::Inn: return record.host_reserved_7;
    case HostMarker::Flirted: return record.host_reserved_8;
    case HostMarker::DoneSecret: return record.host_reserved_13;
    case HostMarker::SeenMaster: return record.host_reserved_17[0];
    case HostMarker::SeenDragon: return record.host_reserved_17[1];
    case HostMarker::SeenViolet: return record.host_reserved_17[2];
    case HostMarker::SeenBard: return record.host_reserved_17[3];
    case HostMarker::WeirdEvent: return record.host_reserved_17[4];
  }
  // Reached only for a value outside the enumerators; it falls back to the inn byte instead of
  // leaving the function without a return.
  return record.host_reserved_7;
}

std::int8_t host_marker(const PlayerRecord& record, HostMarker marker) {
  // The cast only reuses the mutable overload; the byte is copied out through the reference and
  // the record is not written.
  return host_marker(const_cast<PlayerRecord&>(record), marker);
}

// Each tier opens when the payment reaches a multiple of the level. At level 12, tier 1 needs 120,
// tier 2 600, tier 3 1200, tier 4 2400, tier 5 3600 and tier 6 12000. A free view opens tiers 1 to
// 5 outright.
SpyTiers spy_tiers(std::int16_t level, std::int32_t amount_paid, bool free_view) {
  // At level 0 or below every threshold is 0 or less, so even a payment of 0 opens every tier.
  const std::int32_t l = level;
  const auto paid_at_least = [&](std::int32_t times) { return amount_paid >= times * l; };
  SpyTiers tiers;
  tiers.tier[1] = free_view || paid_at_least(10);
  tiers.tier[2] = free_view || paid_at_least(50);
  tiers.tier[3] = free_view || paid_at_least(100);
  tiers.tier[4] = free_view || paid_at_least(200);
  tiers.tier[5] = free_view || paid_at_least(300);
  // Tier 6 is the only one a free view does not open by itself: at level 5 a free view needs 500,
  // a paid one 5000.
  tiers.tier[6] = (free_view && paid_at_least(100)) || paid_at_least(1000);
  return tiers;
}

namespace {

const char* yes_no(bool yes) { return yes ? "Yes" : "No"; }
// A marker reads Yes only when it equals kHostYes; any other value, zero included, prints No.
const char* yes_no(const PlayerRecord& record, HostMarker marker) {
  return yes_no(host_marker(record, marker) == kHostYes);
}
// Any nonzero sex byte reads Female.
const char* sex_of(const PlayerRecord& record) { return record.sex != 0 ? "Female" : "Male"; }

// Values other than 1 and 2, zero and negatives included, read as Thieving.
const char* skill_focus_name(const PlayerRecord& record) {
  switch (record.skill_focus) {
    case 1: return "Warrior";
    case 2: return "Mystical";
    default: return "Thieving";
  }
}

// The warrior at position `married_to` of the local roster.
std::string spouse_name(Visit& visit, const PlayerRecord& record) {
  // -1 means unmarried, and it is tested before the roster is touched, so no roster is built for
  // an unmarried warrior.
  if (record.married_to == -1) return "Not Married";
  // An empty roster is built here on first need and then reused by later calls.
  if (visit.roster.empty()) build_local_roster(visit, false);
  // Any other negative value, or an index past the roster's end, gives Unknown instead of reading
  // outside the roster.
  if (record.married_to < 0 || static_cast<std::size_t>(record.married_to) >= visit.roster.size()) {
    return "Unknown";
  }
  return visit.roster[static_cast<std::size_t>(record.married_to)].plain_name;
}

void separator_line(Visit& visit) {
  DoorKit& kit = visit.kit;
  kit.print("`dark green`");
  // The box-drawing character for ANSI callers, a dash otherwise, 79 wide like print_rule.
  kit.repeat_char(kit.has_ansi() ? static_cast<char>(196) : '-', 79);
  kit.print("\n\r");
}

void show_skill_rows(Visit& visit, const PlayerRecord& p) {
  DoorKit& kit = visit.kit;
  // Each skill has two formats: its number when it has points, the word None otherwise. The left
  // cell ends without a newline, so the use-points cell printed next completes the line.
  static constexpr struct {
    const char* with_points;
    const char* without_points;
  } kSkills[] = {
      {"`DARK GREEN`  Death Knight  : `BRIGHT GREEN`%-17d  ",
       "`DARK GREEN`  Death Knight   : `BRIGHT GREEN`%-17.17s  "},
      {"`DARK GREEN`  Mystical      : `BRIGHT GREEN`%-17d  ",
       "`DARK GREEN`  Mystical       : `BRIGHT GREEN`%-17.17s  "},
      {"`DARK GREEN`  Thieving      : `BRIGHT GREEN`%-17d  ",
       "`DARK GREEN`  Thieving       : `BRIGHT GREEN`%-17.17s  "},
  };
  // Indexes 0, 1 and 2 are Death Knight, Mystical and Thieving, the same order spy_tier_5 reads;
  // each pass prints one two-column line.
  for (std::size_t i = 0; i < 3; ++i) {
    if (p.skill_points[i] != 0) {
      kit.printf(kSkills[i].with_points, p.skill_points[i]);
    } else {
      kit.printf(kSkills[i].without_points, "None");
    }
    if (p.use_points[i] != 0) {
      kit.printf("`DARK GREEN`Use Points           : `BRIGHT GREEN`%-10d\n\r", p.use_points[i]);
    } else {
      kit.printf("`DARK GREEN`Use Points         : `BRIGHT GREEN`%-10s\n\r", "None");
    }
  }
}

// Used for the first page of spy_report and again for the second page that tier 3 opens.
void spy_heading(Visit& visit) {
  visit.kit.print("`bright green`This is what I will tell you.\n\r");
  separator_line(visit);
}

// The lowest tier; when it is shut, spy_refusal prints in its place.
void spy_tier_1(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  kit.printf("`DARK GREEN`Player Name  : `BRIGHT GREEN`%s\n\r", r.plain_name.c_str());
  kit.printf("`DARK GREEN`Player Sex   : `BRIGHT GREEN`%s\n\r", sex_of(r));
  kit.printf("`DARK GREEN`Is Player On Now?         : `BRIGHT GREEN`%s\n\r", yes_no(r.on_now != 0));
  kit.printf("`DARK GREEN`Is the Player in the Inn? : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::Inn));
  // Dead shows Yes only for the kDeadMarker value, not for just any nonzero dead byte.
  kit.printf("`DARK GREEN`Is the Player Dead?       : `BRIGHT GREEN`%s\n\r\n\r",
             yes_no(r.dead == kDeadMarker));
  kit.printf("`DARK GREEN`Player Kills : `BRIGHT GREEN`%d\n\r", r.player_kills);
  kit.printf("`DARK GREEN`Experience   : `BRIGHT GREEN`%ld\n\r", static_cast<long>(r.experience));
  kit.printf("`DARK GREEN`Game Wins    : `BRIGHT GREEN`%d\n\r", r.game_wins);
  kit.printf("`DARK GREEN`Total Lays   : `BRIGHT GREEN`%d\n\r\n\r", r.lays);
}

void spy_refusal(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  kit.printf("`Bright Green`You will have to pay me more than that to find out anything about %s!\n\r\n\r",
             r.plain_name.c_str());
  kit.print("`Bright Green`Remeber, I know how strong your opponents are and you must pay more for\n\r");
  kit.print("`Bright Green`information about stronger opponents.\n\r");
}

void spy_tier_2(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  kit.printf("`DARK GREEN`Married to            : `BRIGHT GREEN`%s\n\r", spouse_name(visit, r).c_str());
  kit.printf("`DARK GREEN`Number of Kids        : `BRIGHT GREEN`%d\n\r", r.kids);
  kit.printf("`DARK GREEN`Last Day Played       : `BRIGHT GREEN`%d\n\r", last_day_played(r));
  kit.printf("`DARK GREEN`Last Day Reincarnated : `BRIGHT GREEN`%d\n\r", last_day_reincarnated(r));
  // Current and maximum hit points on one line.
  kit.printf("`DARK GREEN`Hit Points   : ( `BRIGHT GREEN`%d`Dark Green` of `Bright Green`%d `dark green`) \n\r",
             r.hit_points, r.max_hit_points);
  kit.printf("`DARK GREEN`Defense      : `BRIGHT GREEN`%d\n\r", r.defense);
  kit.printf("`DARK GREEN`Strength     : `BRIGHT GREEN`%d\n\r", r.strength);
  kit.printf("`DARK GREEN`Charm        : `BRIGHT GREEN`%d\n\r", r.charm);
}

void spy_tier_3(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  // Tier 3 starts a new page: the caller reads tiers 1 and 2 first, then the screen clears and the
  // heading repeats before the rest.
  green_pause(visit);
  clear_screen(visit);
  spy_heading(visit);
  kit.printf("`DARK GREEN`Fights left       : `BRIGHT GREEN`%d\n\r", r.forest_fights);
  kit.printf("`DARK GREEN`Human Fights left : `BRIGHT GREEN`%d\n\r", r.player_fights);
  kit.printf("`DARK GREEN`Weapon Name       : `BRIGHT GREEN`%s\n\r", r.weapon_name.c_str());
  kit.printf("`DARK GREEN`Armour Name       : `BRIGHT GREEN`%s\n\r", r.armour_name.c_str());
  kit.printf("`DARK GREEN`Players Level     : `BRIGHT GREEN`%d\n\r", r.level);
  kit.printf("`DARK GREEN`Seen the Master?  : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::SeenMaster));
  kit.printf("`DARK GREEN`Seen the Dragon?  : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::SeenDragon));
}

void spy_tier_4(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  kit.printf("`DARK GREEN`Gold in Hand      : `BRIGHT GREEN`%ld\n\r", static_cast<long>(r.gold));
  kit.printf("`DARK GREEN`Gold in Bank      : `BRIGHT GREEN`%ld\n\r", static_cast<long>(r.bank_gold));
  kit.printf("`DARK GREEN`Gems on Hand      : `BRIGHT GREEN`%d\n\r", r.gems);
  // Only a horse value of exactly 1 counts, as in player_information.
  kit.printf("`DARK GREEN`Does the Player Have a Horse? : `BRIGHT GREEN`%s\n\r", yes_no(r.horse == 1));
}

void spy_tier_5(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  kit.printf("\n\r`DARK GREEN`Player is currently interested in : `BRIGHT GREEN`%s\n\r",
             (std::string(skill_focus_name(r)) + " Skills").c_str());
  kit.printf("`DARK GREEN`Death Knight Skills      : `BRIGHT GREEN`%d\n\r", r.skill_points[0]);
  kit.printf("`DARK GREEN`Death Knight Skills Left : `BRIGHT GREEN`%d\n\r", r.use_points[0]);
  kit.printf("`DARK GREEN`Mystical Skills          : `BRIGHT GREEN`%d\n\r", r.skill_points[1]);
  kit.printf("`DARK GREEN`Mystical Skills Left     : `BRIGHT GREEN`%d\n\r", r.use_points[1]);
  kit.printf("`DARK GREEN`Thieving Skills          : `BRIGHT GREEN`%d\n\r", r.skill_points[2]);
  kit.printf("`DARK GREEN`Thieving Skills Left     : `BRIGHT GREEN`%d\n\r", r.use_points[2]);
}

// Tier 6 also gets a page of its own after a pause, with its own heading in place of spy_heading.
void spy_tier_6(Visit& visit, const PlayerRecord& r) {
  DoorKit& kit = visit.kit;
  green_pause(visit);
  clear_screen(visit);
  kit.print("`BRIGHT green`You have given me so much money, that I will tell you everything else I know!\n\r");
  separator_line(visit);
  kit.printf("`DARK GREEN`Flirted with another player? : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::Flirted));
  kit.printf("`DARK GREEN`Seen Bard     : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::SeenBard));
  kit.printf("`DARK GREEN`Seen Violet   : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::SeenViolet));
  kit.printf("`DARK GREEN`Weapon Number : `BRIGHT GREEN`%d\n\r", r.weapon_number);
  kit.printf("`DARK GREEN`Armour Number : `BRIGHT GREEN`%d\n\r", r.armour_number);
  kit.printf("`DARK GREEN`Has Player Done Secret?   : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::DoneSecret));
  kit.printf("`DARK GREEN`Should Weird Event Occur? : `BRIGHT GREEN`%s\n\r", yes_no(r, HostMarker::WeirdEvent));
  kit.printf("`DARK GREEN`Time Player Entered VESK  : `BRIGHT GREEN`%s\n\r", time_entered(r).c_str());
  kit.printf("`DARK GREEN`Last Day On Stat used     : `BRIGHT GREEN`%d\n\r", r.host_day);
}

}  // namespace

// Reports the caller's own warrior from visit.player, with no tiers. Each printf pair fills the
// left and right column of one line, the left padded to 17 characters.
void player_information(Visit& visit) {
  DoorKit& kit = visit.kit;
  const PlayerRecord& p = visit.player;
  clear_screen(visit);
  kit.printf("`bright green`%s's`green` `DARK GREEN`(`BRIGHT GREEN`%s`green`) Information\n\r",
             p.plain_name.c_str(), sex_of(p));
  separator_line(visit);

  kit.printf("`DARK GREEN`  Gems on Hand  : `BRIGHT GREEN`%-17d  ", p.gems);
  kit.printf("`DARK GREEN`Hit Points           : `BRIGHT GREEN`%d`Dark Green` of `Bright Green`%d`dark green`\n\r",
             p.hit_points, p.max_hit_points);
  kit.printf("`DARK GREEN`  Gold on hand  : `BRIGHT GREEN`%-17ld`green`  ", static_cast<long>(p.gold));
  kit.printf("`DARK GREEN`Gold in bank         : `BRIGHT GREEN`%-10ld`green`\n\r", static_cast<long>(p.bank_gold));
  kit.printf("`DARK GREEN`  Forest Fights : `BRIGHT GREEN`%-17d`green`  ", p.forest_fights);
  kit.printf("`DARK GREEN`Player Fights Left   : `BRIGHT GREEN`%-10d`green`\n\r\n\r", p.player_fights);
  // %-17.17s cuts the weapon and armour names at 17 characters so the right column stays aligned.
  kit.printf("`DARK GREEN`  Weapon        : `BRIGHT GREEN`%-17.17s`green`  ", p.weapon_name.c_str());
  kit.printf("`DARK GREEN`Attack Strength      : `BRIGHT GREEN`%-10d\n\r", p.strength);
  kit.printf("`DARK GREEN`  Armour        : `BRIGHT GREEN`%-17.17s`green`  ", p.armour_name.c_str());
  kit.printf("`DARK GREEN`Defensive Strength   : `BRIGHT GREEN`%-10d\n\r", p.defense);
  kit.printf("`DARK GREEN`  Total Lays    : `BRIGHT GREEN`%-17d`green`  ", p.lays);
  kit.printf("`DARK GREEN`Charm                : `BRIGHT GREEN`%-10d\n\r", p.charm);
  kit.printf("`DARK GREEN`  Experience    : `BRIGHT GREEN`%-17ld  ", static_cast<long>(p.experience));
  kit.printf("`DARK GREEN`Current Player Level : `BRIGHT GREEN`%-10d`green`\n\r", p.level);
  kit.printf("`DARK GREEN`  Player Kills  : `BRIGHT GREEN`%-17d`green`  ", p.player_kills);
  kit.printf("`DARK GREEN`Total Game Wins      : `BRIGHT GREEN`%-10d\n\r", p.game_wins);
  // spouse_name may build the local roster here as a side effect.
  kit.printf("`DARK GREEN`  Married to    : `BRIGHT GREEN`%-17.17s  ", spouse_name(visit, p).c_str());
  kit.printf("`DARK GREEN`Number of Your Kids  : `BRIGHT GREEN`%-d\n\r", p.kids);

  kit.printf("\n\r`bright green`%42s\n\r", "Player Skills");
  show_skill_rows(visit, p);

  kit.printf("\n\r`DARK GREEN`  You are currently interested in `bright green`%s`green` Skills.\n\r",
             skill_focus_name(p));
  if (p.horse == 1) kit.print("`DARK GREEN`  You are travelling with a `bright green`Horse`green`.\n\r");
  // The fairy is read from the node information, not from the record.
  if (visit.node_info.fairy) kit.print("`DARK GREEN`  You currently have a `bright green`Fairy`green`.\n\r");
  kit.print("\n\r");
  green_pause(visit);
}

// amount_paid and free_view alone decide which tiers show; the coordinator's view passes 0 and
// true.
void spy_report(Visit& visit, const PlayerRecord& record, std::int32_t amount_paid, bool free_view) {
  DoorKit& kit = visit.kit;
  const SpyTiers tiers = spy_tiers(record.level, amount_paid, free_view);
  // Saved before the report and restored after the last pause, so the caller returns to the screen
  // he left, whatever pages tiers 3 and 6 added.
  const ScreenSnapshot saved = kit.save_screen();
  clear_screen(visit);
  spy_heading(visit);
  if (tiers.tier[1]) {
    spy_tier_1(visit, record);
  } else {
    spy_refusal(visit, record);
  }
  if (tiers.tier[2]) spy_tier_2(visit, record);
  if (tiers.tier[3]) spy_tier_3(visit, record);
  if (tiers.tier[4]) spy_tier_4(visit, record);
  if (tiers.tier[5]) spy_tier_5(visit, record);
  if (tiers.tier[6]) spy_tier_6(visit, record);
  green_pause(visit);
  kit.restore_screen(saved);
}

// With ANSI, the title and thanks are placed by cursor inside a drawn box, and the cursor is then
// moved below it; plain callers get the same lines one after another.
void title_screen(Visit& visit) {
  DoorKit& kit = visit.kit;
  // The title comes from the kit's setup, not from a constant.
  const std::string& title = kit.setup().program_title;
  clear_screen(visit);
  kit.print("`bright green`");
  if (kit.has_ansi()) {
    kit.draw_box(5, 1, 75, 13, kit.attribute());
    kit.set_cursor(2, 7);
    kit.printf("`bright white`%s TM", title.c_str());
    kit.set_cursor(12, 7);
    kit.print("`green`Thank you to all the beta testers, users and friends.");
    kit.set_cursor(15, 1);
  } else {
    kit.printf("`bright white`%s TM\n\r\n\r", title.c_str());
    kit.print("`green`Thank you to all the beta testers, users and friends.\n\r\n\r");
  }
}

}  // namespace kes
