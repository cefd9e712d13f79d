/*
 * Builds a RealmSetup for one program directory. KESSAVAR.CFG supplies the sysop's settings and
 * the host's directory and system name. When INTERBBS.CFG can be opened, its lines give the own
 * realm number, one LeagueRealm for each league link in file order, and the Use_Wagon_Wheel
 * switch. The lines are read once and passed both to the league table parser and to the local
 * keyword scan. outbound() then turns the settings into where bundles are written and which zone
 * is assumed.
 */
#include "maintain/realm_setup.h"

#include "league/interbbs_config.h"
#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/file_text.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/program.h"
#include "store/open_retry.h"

namespace kes::maintain {

namespace {

// Spaces and tabs go from both ends, but a carriage return only from the end, so a CRLF line reads
// like an LF one; "  TRUE\r" gives "TRUE".
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The value of a line's keyword when it is `keyword` (letter case ignored);
// comments after ";" dropped.
std::optional<std::string_view> value_of(std::string_view line, std::string_view keyword) {
  // Everything after the first ';' is a comment, so "Use_Wagon_Wheel TRUE ; hub" becomes
  // "Use_Wagon_Wheel TRUE" before the keyword is compared.
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  line = trimmed(line);
  const std::size_t end = line.find_first_of(" \t");
  if (!equal_ignoring_case(line.substr(0, end), keyword)) return std::nullopt;
  // A line holding only the keyword yields an empty value rather than nothing, so it still counts
  // as present.
  return end == std::string_view::npos ? std::string_view() : trimmed(line.substr(end));
}

}  // namespace

const LeagueRealm* RealmSetup::realm(int number) const {
  for (const LeagueRealm& each : realms) {
    if (each.number == number) return &each;
  }
  return nullptr;
}

Outbound RealmSetup::outbound() const {
  Outbound outbound;
  outbound.directory = settings.netmail_dir;
  outbound.ignore_zone_point = settings.ignore_zone_point;
  // When this_bbs_address does not parse, the league's entry for the own realm supplies the
  // address; with neither, zone 1 is assumed.
  std::optional<NodeAddress> own = parse_node_address(settings.this_bbs_address);
  if (!own) {
    if (const LeagueRealm* self = realm(own_realm); self && self->node) own = self->node;
  }
  outbound.default_zone = own ? own->zone : 1;
  return outbound;
}

RealmSetup read_realm_setup(const std::string& program_dir) {
  RealmSetup setup;
  setup.program_dir = with_trailing_slash(program_dir);
  KitConfig kit;
  read_configuration_file(setup.program_file("KESSAVAR.CFG"), kit,
                          [&setup](const std::string& keyword, const std::string& value) {
                            apply_config_keyword(setup.settings, keyword, value);
                          });
  setup.host_dir = with_trailing_slash(kit.bbs_dir);
  setup.system_name = harmless_text(kit.system_name);

  const std::string league_path = setup.program_file("INTERBBS.CFG");
  std::FILE* file = std::fopen(league_path.c_str(), "rb");
  // Without INTERBBS.CFG the setup stays a local game: own_realm 0, no realms and no wagon wheel.
  if (file == nullptr) return setup;
  const std::vector<std::string> lines = read_league_lines(file);
  std::fclose(file);
  // The file is read again by path and kept as text; it is empty when that read fails.
  setup.league_file = read_file_text(league_path).value_or("");
  setup.own_realm = find_own_realm_number(lines, setup.settings.this_bbs_address);
  LeagueTable table;
  apply_league_lines(lines, table);
  for (const RealmLink& link : table.links) {
    LeagueRealm realm;
    realm.number = link.link_number;
    realm.name = link.link_name;
    realm.address = link.link_address;
    realm.node = parse_node_address(link.link_address);
    setup.realms.push_back(std::move(realm));
  }
  // Every matching line is applied in turn, so the last Use_Wagon_Wheel line wins, and any value
  // other than TRUE (case ignored) turns it off.
  for (const std::string& line : lines) {
    if (const auto value = value_of(line, "Use_Wagon_Wheel")) {
      setup.wagon_wheel = equal_ignoring_case(*value, "TRUE");
    }
  }
  return setup;
}

}  // namespace kes::maintain
