// MAINTAIN.EXE, the league's maintenance program.
//
//   MAINTAIN.EXE MAINTAIN   the daily run, as the door starts it: quiet, the
//                           summary goes to MAINTAIN.LOG only (standard
//                           output is the caller's line then)
//   MAINTAIN.EXE run        the same run for the sysop or cron, with the
//                           summary on standard output
//   MAINTAIN.EXE status     each realm's last exchange and what waits
#include <cstdio>
#include <string>

#include "maintain/maintenance.h"
#include "shell/doorkit/text_case.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "usage: MAINTAIN.EXE MAINTAIN | run | status\n"
    "  MAINTAIN  the daily run as the door starts it (summary in MAINTAIN.LOG)\n"
    "  run       the same run, with its summary on standard output\n"
    "  status    each realm's last exchange and what waits in the outbound\n";

}  // namespace

int main(int argc, char** argv) {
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
