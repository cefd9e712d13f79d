// INTERBBS.CFG as text: the search for this realm's own number and the
// builder of the link table and league settings, both over lines already
// read, so that they can be checked without files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_table.h"

namespace kes {

constexpr std::size_t kLeagueLineLength = 87;
constexpr std::size_t kLeagueKeywordLength = 32;
constexpr std::size_t kLinkAddressLength = 23;
constexpr std::size_t kLinkNameLength = 20;

// Every line of the stream without its line end. A line is cut at its first
// NUL byte and at kLeagueLineLength characters; the rest of an overlong line
// is dropped rather than read as a line of its own.
std::vector<std::string> read_league_lines(std::FILE* file);


// This realm's number: the second word of the first line holding
// "LinkNumber" after the first line holding both "LinkWith" and `address`
// (exact case, anywhere in the line), modulo 256; 0 when there is none.
std::uint8_t find_own_realm_number(const std::vector<std::string>& lines,
                                   std::string_view address);

// Applies the lines to `table`: LinkWith opens a realm at the end of the
// links, LinkName and LinkNumber fill the latest one, the settings keywords
// set the settings. Returns how many realms were left out for lack of memory.
int apply_league_lines(const std::vector<std::string>& lines, LeagueTable& table);

// The numbers of the realms whose LinkWith address is exactly `address`. A
// league file must name each BBS once; two entries mean it is not sure which
// realm this BBS is.
std::vector<int> realms_with_address(const LeagueTable& table, std::string_view address);

// The name of realm `number`: `system_name` for this realm, else the name of
// the first link with that number, else "BBS <number> (Unknown)".
std::string realm_name_in(const LeagueTable& table, std::string_view system_name, int number);

}  // namespace kes
