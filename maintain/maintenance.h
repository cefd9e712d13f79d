// One maintenance run of a realm, MAINTAIN.EXE: under INUSE.DAT it finishes
// what a killed run left, moves the game day, applies the bundles that the
// mailer brought in, packs what waits in OUT/KESVAMSG.DAT for the other
// realms, and leaves today's date in MAINDATE.DAT.
#pragma once

#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kes::maintain {

struct RunClock {
  std::string today;       // MM/DD/YY, local time
  long long now = 0;       // seconds since 1970
  int lock_wait_ms = 120000;  // how long to wait for another run's INUSE.DAT
};
RunClock clock_now();

struct RealmTraffic {
  int bundles_in = 0;
  int records_in = 0;
  int bundles_out = 0;
  int records_out = 0;
};

struct RunSummary {
  int own_realm = 0;
  std::int16_t game_day = 0;
  std::map<int, RealmTraffic> traffic;  // by realm
  std::vector<std::string> refused;     // one line for each bundle moved aside
  std::vector<std::string> notes;       // anything else the sysop should know
  bool ran = false;                     // false when another run held INUSE.DAT
};

// The whole run on the program directory `program_dir` (ending in '/').
RunSummary run_maintenance(const std::string& program_dir, const RunClock& clock);

// The summary as the sysop reads it (also written to MAINTAIN.LOG).
std::string summary_text(const RunSummary& summary);

// Each realm's last exchange and what waits in the outbound and inbound.
std::string status_text(const std::string& program_dir, const RunClock& clock);

}  // namespace kes::maintain
