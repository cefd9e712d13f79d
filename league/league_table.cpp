#include "league/league_table.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "league/interbbs_config.h"
#include "shell/visit.h"
#include "store/open_retry.h"

namespace kes {

namespace {

constexpr const char* kLeagueFileName = "INTERBBS.CFG";

// The league file is read once, through the shared open, so a file that
// another node is rewriting is waited for. When that open fails the search
// for this realm's number gives up (a local game), but a plain read may still
// give the table and the settings.
std::optional<std::vector<std::string>> read_league_file(Visit& visit, const std::string& path) {
  // A missing league file is reported, not created empty by the open.
  FilePtr file;
  if (file_exists(path)) file = open_stream_with_retry(visit.kit, path, "t", Sharing::DenyWrite);
  if (file) return read_league_lines(file.get());
  visit.kit.printf("`bright red`Unable to open %s, forcing local game.\n\r", path.c_str());
  return std::nullopt;
}

std::vector<std::string> read_league_file_plainly(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return {};
  std::vector<std::string> lines = read_league_lines(file);
  std::fclose(file);
  return lines;
}

void build_links_and_settings(Visit& visit, const std::vector<std::string>& lines) {
  visit.league.settings = LeagueSettings{};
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
  const std::optional<std::vector<std::string>> lines = read_league_file(visit, path);
  if (lines) visit.league.own_realm = find_own_realm_number(*lines, visit.settings.this_bbs_address);
  build_links_and_settings(visit, lines ? *lines : read_league_file_plainly(path));
}

const char* realm_name(Visit& visit, int number) {
  visit.league.name_buffer = realm_name_in(visit.league, visit.kit.config().system_name, number);
  return visit.league.name_buffer.c_str();
}

}  // namespace kes
