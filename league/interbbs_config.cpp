/*
 * Reads the league configuration text into a LeagueTable. read_league_lines splits the raw file
 * into lines of bounded length. apply_league_lines then splits each line into keyword and value:
 * LinkWith starts a new realm, LinkName and LinkNumber go to the realm just started, and every
 * other keyword goes to the settings table, which ignores keywords it does not know.
 * find_own_realm_number scans the same lines separately for the LinkNumber that follows this
 * system's own LinkWith. realms_with_address and realm_name_in look realms up in the filled table.
 */
#include "league/interbbs_config.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "store/decimal_text.h"

namespace kes {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Used only when trimming the end of a line, so a CR or LF left there goes too.
bool is_space_or_line_end(char c) { return is_blank(c) || c == '\r' || c == '\n'; }

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim_trailing(std::string_view text) {
  while (!text.empty() && is_space_or_line_end(text.back())) text.remove_suffix(1);
  return text;
}

// The first blank-separated word and what follows it.
std::string_view first_word(std::string_view text) {
  // Stops only at a space or tab, so a trailing CR stays part of the word until it is trimmed.
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return text.substr(0, end);
}

// Narrowing keeps the low bits: an 8-bit setting of 255 reads back as -1.
std::int8_t low_8_bits(std::int32_t value) {
  // Example: 300 keeps its low byte, 44. Going through unsigned types makes the wrap well defined.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)));
}
std::int16_t low_16_bits(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// A decimal fraction such as "2" or "2.5"; junk, infinities and NaN give 0.
float read_league_fraction(std::string_view text) {
  // The sign is taken off by hand because from_chars does not accept a leading '+'.
  text = skip_blanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Requiring a digit or '.' first keeps words such as "inf" or "nan" from being parsed.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return 0.0f;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error != std::errc() || !std::isfinite(value)) return 0.0f;
  // A value beyond float range reads as 0 instead of turning infinite on conversion.
  if (value > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

// Only TRUE, in any letter case, counts as true; anything else, including an empty value, is
// false.
bool read_league_flag(std::string_view value) { return equal_ignoring_case(value, "TRUE"); }

struct SplitLine {
  std::string_view keyword;
  std::string_view value;
};

// Comment from the first ';' on, keyword cut to its first 32 characters,
// value without the blanks around it.
bool split_league_line(std::string_view line, SplitLine& out) {
  // Example: "  LinkName  Far Realm ; west" gives keyword "LinkName" and value "Far Realm".
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  line = skip_blanks(line);
  std::string_view keyword = first_word(line);
  // Blank lines and lines holding only a comment return false and are skipped.
  if (trim_trailing(keyword).empty()) return false;
  std::string_view value = trim_trailing(skip_blanks(line.substr(keyword.size())));
  keyword = trim_trailing(keyword);
  if (keyword.size() > kLeagueKeywordLength) keyword = keyword.substr(0, kLeagueKeywordLength);
  out = {keyword, value};
  return true;
}

using SettingSetter = void (*)(LeagueSettings&, std::string_view);

struct SettingKeyword {
  std::string_view keyword;
  SettingSetter apply;
};

// The 8-bit and 16-bit settings keep only the low bits of the decimal value, so an out-of-range
// number wraps instead of failing. Courier_Percentage is read as a fraction and divided by 100, so
// 2.5 gives 0.025.
constexpr SettingKeyword kSettingKeywords[] = {
    {"Tourney_Length",
     [](LeagueSettings& s, std::string_view v) { s.tourney_length = low_16_bits(read_decimal_prefix(v)); }},
    {"Max_Resurrections",
     [](LeagueSettings& s, std::string_view v) { s.max_resurrections = low_8_bits(read_decimal_prefix(v)); }},
    {"Max_Human_Fights",
     [](LeagueSettings& s, std::string_view v) { s.max_human_fights = low_8_bits(read_decimal_prefix(v)); }},
    {"Max_Forest_Fights",
     [](LeagueSettings& s, std::string_view v) { s.max_forest_fights = low_8_bits(read_decimal_prefix(v)); }},
    {"Max_InterBBS_Fights",
     [](LeagueSettings& s, std::string_view v) { s.max_interbbs_fights = low_8_bits(read_decimal_prefix(v)); }},
    {"Max_Gold_Transferred",
     [](LeagueSettings& s, std::string_view v) { s.max_gold_transferred = read_decimal_prefix(v); }},
    {"Max_Gems_Transferred",
     [](LeagueSettings& s, std::string_view v) { s.max_gems_transferred = low_16_bits(read_decimal_prefix(v)); }},
    {"Max_Inventory_Transferred",
     [](LeagueSettings& s, std::string_view v) {
       s.max_inventory_transferred = low_8_bits(read_decimal_prefix(v));
     }},
    {"Min_Army_Cost", [](LeagueSettings& s, std::string_view v) { s.min_army_cost = read_decimal_prefix(v); }},
    {"Army_Cost_Per_Player",
     [](LeagueSettings& s, std::string_view v) { s.army_cost_per_player = read_decimal_prefix(v); }},
    {"Max_Army_Cost", [](LeagueSettings& s, std::string_view v) { s.max_army_cost = read_decimal_prefix(v); }},
    {"Courier_Percentage",
     [](LeagueSettings& s, std::string_view v) { s.courier_percentage = read_league_fraction(v) / 100.0f; }},
    {"Check_For_Cheating",
     [](LeagueSettings& s, std::string_view v) { s.check_for_cheating = read_league_flag(v); }},
    {"Check_For_Illegal_IGMs",
     [](LeagueSettings& s, std::string_view v) { s.check_for_illegal_igms = read_league_flag(v); }},
    {"Check_For_Dupes", [](LeagueSettings& s, std::string_view v) { s.check_for_dupes = read_league_flag(v); }},
};

// Keywords match without regard to letter case, and the first matching entry wins; an unknown
// keyword changes nothing.
bool apply_setting(LeagueSettings& settings, const SplitLine& line) {
  for (const SettingKeyword& entry : kSettingKeywords) {
    if (equal_ignoring_case(line.keyword, entry.keyword)) {
      entry.apply(settings, line.value);
      return true;
    }
  }
  return false;
}

// Adds a realm at the end of the table; false when memory ran out.
bool add_realm(LeagueTable& table, std::string_view address) {
  try {
    RealmLink link;
    // The address is cut to kLinkAddressLength characters before it is stored.
    link.link_address = std::string(address.substr(0, kLinkAddressLength));
    table.links.push_back(std::move(link));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

// Each LF ends a line and drops one CR just before it. A last line with no LF is still kept.
std::vector<std::string> read_league_lines(std::FILE* file) {
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;
  bool past_nul = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    in_line = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      in_line = false;
      past_nul = false;
      continue;
    }
    // past_nul resets at each LF, so a NUL cuts off only the rest of its own line.
    if (c == '\0') past_nul = true;
    // One more than the limit is kept so that a CR before the LF can go.
    if (!past_nul && line.size() <= kLeagueLineLength) line.push_back(static_cast<char>(c));
  }
  if (in_line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  for (std::string& each : lines) {
    // The extra character kept above is cut here when it was not a CR.
    if (each.size() > kLeagueLineLength) each.resize(kLeagueLineLength);
  }
  return lines;
}

std::uint8_t find_own_realm_number(const std::vector<std::string>& lines,
                                   std::string_view address) {
  // Matching is by substring anywhere in a line. The first non-comment line containing both
  // "LinkWith" and the address marks this system's own realm, and the next line containing
  // "LinkNumber" gives its number.
  bool own_line_seen = false;
  for (const std::string& whole : lines) {
    const std::string_view line = skip_blanks(whole);
    if (line.empty() || line[0] == ';') continue;
    if (!own_line_seen) {
      own_line_seen = line.find("LinkWith") != std::string_view::npos &&
                      line.find(address) != std::string_view::npos;
      continue;
    }
    if (line.find("LinkNumber") == std::string_view::npos) continue;
    const std::string_view second_word =
        first_word(skip_blanks(line.substr(first_word(line).size())));
    // The second word is read as decimal and kept to its low byte: "LinkNumber 3" gives 3, and 259
    // gives 3 too. The function returns 0 when no such pair is found.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(read_decimal_prefix(second_word)));
  }
  return 0;
}

int apply_league_lines(const std::vector<std::string>& lines, LeagueTable& table) {
  int left_out = 0;
  // A realm that could not be added takes its LinkName and LinkNumber lines
  // with it instead of handing them to the realm before.
  bool current_realm_kept = false;
  // current_realm_kept starts false, so LinkName and LinkNumber lines that come before any
  // LinkWith are ignored.
  for (const std::string& whole : lines) {
    SplitLine line;
    if (!split_league_line(whole, line)) continue;
    if (equal_ignoring_case(line.keyword, "LinkWith")) {
      current_realm_kept = add_realm(table, line.value);
      if (!current_realm_kept) ++left_out;
    } else if (equal_ignoring_case(line.keyword, "LinkName")) {
      if (current_realm_kept) {
        // Every realm's callers see the name: no control byte of it reaches them.
        table.links.back().link_name = harmless_text(line.value.substr(0, kLinkNameLength));
      }
    } else if (equal_ignoring_case(line.keyword, "LinkNumber")) {
      if (current_realm_kept) table.links.back().link_number = low_16_bits(read_decimal_prefix(line.value));
    } else {
      // Every other keyword goes to the settings, so realm lines and setting lines can be mixed in
      // any order.
      apply_setting(table.settings, line);
    }
  }
  // Counts only the realms that could not be added because memory ran out.
  return left_out;
}

std::vector<int> realms_with_address(const LeagueTable& table, std::string_view address) {
  std::vector<int> numbers;
  for (const RealmLink& link : table.links) {
    // Matches exactly. An empty address matches nothing, and several realms sharing one address
    // all appear.
    if (!address.empty() && link.link_address == address) numbers.push_back(link.link_number);
  }
  return numbers;
}

std::string realm_name_in(const LeagueTable& table, std::string_view system_name, int number) {
  // The first link with a matching number wins. A number that is neither this system's own nor any
  // link's, such as 7, gives "BBS 7 (Unknown)".
  if (number == table.own_realm) return std::string(system_name);
  for (const RealmLink& link : table.links) {
    if (link.link_number == number) return link.link_name;
  }
  return "BBS " + std::to_string(number) + " (Unknown)";
}

}  // namespace kes
