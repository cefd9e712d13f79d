// The league's fairness checks at the start of a visit: one warrior per BBS
// user in the whole league, the daily fight limits, and only the add-on
// modules the league allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

struct Visit;

// Publishes the caller's warrior to this realm's data file, then runs the
// checks the league switches on; may end the visit.
void league_checks(Visit& visit);
// The add-ons of the host's 3RDPARTY.DAT against IGMINFO.DAT; may end the visit.
void illegal_module_check(Visit& visit);

// PLAYINFO.DAT: one record per suspected cheat, appended.
struct CheatRecord {
  std::int16_t realm = 0;
  std::int16_t account = 0;
  std::int16_t forest_fights = 0;
  std::int16_t player_fights = 0;
};
inline constexpr std::size_t kCheatRecordSize = 8;
std::string cheat_record_bytes(const CheatRecord& record);

// NEWDATA.DAT: this realm and the number of illegal modules found.
inline constexpr std::size_t kIllegalCountSize = 4;
std::string illegal_count_bytes(std::int16_t realm, std::int16_t count);

// Whether the caller has more fights than the league allows; never when a
// limit is -1 (off).
bool exceeds_fight_limits(std::int16_t forest_fights, std::int16_t player_fights, std::int16_t kids,
                          std::int8_t max_forest_fights, std::int8_t max_human_fights);

// IGMINFO.DAT: 13-byte records, each a file name ended by a zero byte.
inline constexpr std::size_t kAllowedNameSize = 13;
std::vector<std::string> allowed_module_names(std::string_view bytes);

// The module's file name in a program line of 3RDPARTY.DAT: from after the
// last "\" or "/" before the line's first full stop to that full stop and
// the three characters after it. Nothing when the line has no full stop.
std::optional<std::string> add_on_file_name(std::string_view program_line);

// What the walk through 3RDPARTY.DAT finds, in the order it finds it.
struct AddOnFinding {
  enum Kind { MissingExtension, Illegal } kind;
  std::string menu_line;  // for Illegal: the menu line, colour codes removed
};
std::vector<AddOnFinding> judge_add_on_list(std::string_view list, const std::vector<std::string>& allowed);

}  // namespace kes
