// Every file below a realm's directory, for tests that check what a visit
// changed and what it left locked.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kes::test {

// Path below `root` -> bytes, for every regular file (links are skipped).
using Files = std::map<std::string, std::string>;
Files files_of(const std::string& root);

// The paths of `after` that are new or differ from `before`, and those of
// `before` that are gone.
std::vector<std::string> changed_files(const Files& before, const Files& after);

// The files below `root` on which some process still holds a lock.
std::vector<std::string> locked_files(const std::string& root);

}  // namespace kes::test
