// MAINTAIN.EXE, the league's maintenance program.
//
//   MAINTAIN.EXE MAINTAIN   the daily run, as the door starts it: quiet, the
//                           summary goes to MAINTAIN.LOG only (standard
//                           output is the caller's line then)
//   MAINTAIN.EXE run        the same run for the sysop or cron, with the
//                           summary on standard output
//   MAINTAIN.EXE status     each realm's last exchange and what waits
//   MAINTAIN.EXE binkd [binkd.conf]
//                           binkd's node lines for the realms this one
//                           exchanges with (those binkd.conf lacks), and a
//                           check of binkd.conf against KESSAVAR.CFG
#include <cstdio>
#include <optional>
#include <string>

#include "maintain/binkd_setup.h"

#include "maintain/maintenance.h"
#include "shell/doorkit/file_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "usage: MAINTAIN.EXE MAINTAIN | run | status | binkd [binkd.conf]\n"
    "  MAINTAIN  the daily run as the door starts it (summary in MAINTAIN.LOG)\n"
    "  run       the same run, with its summary on standard output\n"
    "  status    each realm's last exchange and what waits in the outbound\n"
    "  binkd     binkd's node lines for the league's realms; with binkd.conf,\n"
    "            also checks it against KESSAVAR.CFG\n";

// Prints the node lines binkd lacks and what is wrong; 1 when anything is.
int binkd_command(const std::string& program_dir, const char* config_path) {
  const kes::maintain::RealmSetup setup = kes::maintain::read_realm_setup(program_dir);
  if (setup.own_realm == 0) {
    std::fputs("This BBS is in no league: INTERBBS.CFG does not name ThisBBSAddress of KESSAVAR.CFG.\n", stderr);
    return 1;
  }
  std::optional<kes::maintain::BinkdConfig> config;
  if (config_path != nullptr) {
    const std::optional<std::string> text = kes::read_file_text(config_path);
    if (!text) {
      std::fprintf(stderr, "Cannot read %s: give the path of binkd's configuration file.\n", config_path);
      return 1;
    }
    config = kes::maintain::parse_binkd_config(*text);
  }
  const kes::maintain::BinkdAdvice advice = kes::maintain::binkd_advice(setup, config ? &*config : nullptr);
  for (const std::string& line : advice.node_lines) std::printf("%s\n", line.c_str());
  for (const std::string& problem : advice.problems) std::fprintf(stderr, "ERROR: %s\n", problem.c_str());
  return advice.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 2 || argc == 3) && kes::equal_ignoring_case(argv[1], "binkd")) {
    return binkd_command(kes::program_directory(argv[0]), argc == 3 ? argv[2] : nullptr);
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string program_dir = kes::program_directory(argv[0]);
  const std::string command = argv[1];
  if (kes::equal_ignoring_case(command, "MAINTAIN")) {
    kes::maintain::run_maintenance(program_dir, kes::maintain::clock_now());
    return 0;
  }
  if (kes::equal_ignoring_case(command, "run")) {
    const auto summary = kes::maintain::run_maintenance(program_dir, kes::maintain::clock_now());
    std::fputs(kes::maintain::summary_text(summary).c_str(), stdout);
    return 0;
  }
  if (kes::equal_ignoring_case(command, "status")) {
    std::fputs(kes::maintain::status_text(program_dir, kes::maintain::clock_now()).c_str(), stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
