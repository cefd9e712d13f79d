#include "league/league_table.h"

#include <cstdio>

#include "league/interbbs_config.h"
#include "shell/visit.h"
#include "store/open_retry.h"

namespace kes {

namespace {

constexpr const char* kLeagueFileName = "INTERBBS.CFG";

// The search for this realm's number goes through the shared open, so a
// league file that another node is rewriting is waited for.
std::uint8_t read_own_realm_number(Visit& visit, const std::string& path) {
  // A missing league file is reported, not created empty by the open.
  FilePtr file;
  if (file_exists(path)) file = open_stream_with_retry(visit.kit, path, "t", Sharing::DenyWrite);
  if (!file) {
    visit.kit.printf("`bright red`Unable to open %s, forcing local game.\n\r", path.c_str());
    return 0;
  }
  const std::vector<std::string> lines = read_league_lines(file.get());
  return find_own_realm_number(lines, visit.settings.this_bbs_address);
}

void build_links_and_settings(Visit& visit, const std::string& path) {
  visit.league.settings = LeagueSettings{};
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return;
  const std::vector<std::string> lines = read_league_lines(file);
  std::fclose(file);
  const int left_out = apply_league_lines(lines, visit.league);
  for (int i = 0; i < left_out; ++i) {
    visit.kit.printf("`bright red`ERROR: NOT ENOUGH MEMORY FOR IBBS LISTING\n\r");
  }
}

}  // namespace

void read_league_table(Visit& visit) {
  visit.league.links.clear();
  visit.league.own_realm = 0;
  const std::string path = visit.program_file(kLeagueFileName);
  visit.league.own_realm = read_own_realm_number(visit, path);
  build_links_and_settings(visit, path);
}

const char* realm_name(Visit& visit, int number) {
  visit.league.name_buffer = realm_name_in(visit.league, visit.kit.config().system_name, number);
  return visit.league.name_buffer.c_str();
}

}  // namespace kes
