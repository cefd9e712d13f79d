/*
 * Snapshots a realm's directory as a map from relative path to file bytes, diffs two such
 * snapshots, and probes which files are still locked. A test takes files_of() before and after a
 * visit and passes both to changed_files(). locked_files() walks the same tree independently,
 * trying a non-blocking exclusive flock on each regular file.
 */
#include "tests/support/realm_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kes::test {

namespace fs = std::filesystem;

Files files_of(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Symlinks are skipped even when their target is a regular file.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).string()] = read_file(entry.path().string());
  }
  return files;
}

std::vector<std::string> changed_files(const Files& before, const Files& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    // Names come out in the map's sorted order: new or altered paths first, then vanished ones
    // tagged " (removed)".
    if (was == before.end() || was->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : before) {
    if (!after.count(name)) changed.push_back(name + " (removed)");
  }
  return changed;
}

std::vector<std::string> locked_files(const std::string& root) {
  std::vector<std::string> locked;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // LOCK_NB makes the probe fail at once instead of waiting; a lock it does take is dropped by
    // the close below.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) locked.push_back(fs::relative(entry.path(), root).string());
    ::close(fd);
  }
  return locked;
}

}  // namespace kes::test
