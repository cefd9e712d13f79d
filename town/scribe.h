// The scribe Dorave: the caller's description, sent to the other realms on
// request, the information, hints, rules and league instructions, the realm
// list, the player listing and the score tablets.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kes {

struct Visit;
struct LeagueSettings;

// The town menu's scribe service.
void scribe_menu(Visit& visit);
// The rules of the tournament as the league file sets them.
void rules_screen(Visit& visit);

// The text of the description update record: the six description lines,
// the death line and the kill line.
std::string description_update_text(const std::array<std::string, 8>& lines);
// The lines of the rules screen after its heading, for these settings on
// `current_day`.
std::string rules_text(const LeagueSettings& settings, int current_day);

}  // namespace kes
