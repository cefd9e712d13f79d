// INTERBBS.CFG, the league file the coordinator sends to every realm.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "league/interbbs_config.h"
#include "league/league_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> copy(data, data + size);
  // An empty input is read from an empty temporary file, not from a zero-length memory stream.
  std::FILE* file = size == 0 ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
  // If no stream can be opened, the input is skipped.
  if (file == nullptr) return 0;
  const std::vector<std::string> lines = kes::read_league_lines(file);
  std::fclose(file);
  for (const std::string& line : lines) {
    // No line may come back longer than kLeagueLineLength.
    if (line.size() > kes::kLeagueLineLength) __builtin_trap();
  }
  (void)kes::find_own_realm_number(lines, "1:2/3");
  kes::LeagueTable table;
  kes::apply_league_lines(lines, table);
  // Numbers from -6 up to 253 in steps of seven reach negative, small and large realm numbers.
  for (int number = -6; number < 260; number += 7) (void)kes::realm_name_in(table, "Here", number);
  return 0;
}
