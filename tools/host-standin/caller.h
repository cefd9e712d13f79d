// A caller of the realm: the host's node files written for him, the visit
// started in this terminal, and what the visit changed in his warrior.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/host-standin/realm.h"

namespace standin {

struct CallerOptions {
  int node = 1;
  int account = 0;
  bool plain = false;  // a plain-text terminal instead of ANSI
  bool fairy = false;
  int minutes = 60;
};

// Writes INFO.<node> and NODE<node>.DAT into the host directory for a local
// caller playing the warrior of `options.account`. Empty when done.
std::string write_caller_files(const RealmPaths& realm, const CallerOptions& options);

// Runs the program in this terminal for the caller and waits for it; the
// program's exit status, or -1 when it could not be started.
int run_visit(const RealmPaths& realm, const CallerOptions& options);

// The warrior's host and module records as text, field by field, and the
// fields that differ between two such readings.
struct WarriorSnapshot {
  bool found = false;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string name;
};
WarriorSnapshot read_warrior(const RealmPaths& realm, int account);
std::string describe_changes(const WarriorSnapshot& before, const WarriorSnapshot& after, bool utf8);

bool terminal_is_utf8();

}  // namespace standin
