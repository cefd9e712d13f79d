/*
 * Keeps the daily maintenance program up to date and runs it. update_maintenance_program replaces
 * MAINTAIN.EXE with IN/MAINTAIN.EXE only when the MaintainSHA256 setting matches the new file, and
 * lifts and then restores the read-only permission around the swap. run_daily_maintenance starts
 * the installed program with the argument MAINTAIN when maintenance_due allows it, and quotes its
 * path for the shell.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/sha256.h"
#include "shell/startup.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "shell/doorkit/text_case.h"

namespace kes {
namespace {

// Keeps the file's permission bits and adds only the owner's write bit; a file that stat cannot
// reach, such as a missing one, yields false.
bool make_writable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// Read-only: every write bit cleared. The owner keeps the right to run it.
bool make_read_only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // For example, mode 0644 becomes 0544 and mode 0755 becomes 0555.
  const mode_t mode = ((st.st_mode & 07777) & ~mode_t{0222}) | S_IRUSR | S_IXUSR;
  return ::chmod(path.c_str(), mode) == 0;
}

// A maintenance program that arrives through the league's mail is run on
// every first visit of a day; only one the sysop has vouched for by its
// checksum is installed.
bool update_is_vouched_for(Visit& visit, const std::string& update_path) {
  // The setting is lower-cased before the comparison, and an empty setting refuses every update.
  const std::string wanted = to_lower_ascii(visit.settings.maintain_sha256);
  if (wanted.empty()) {
    visit.kit.log("IN/MAINTAIN.EXE not installed: no MaintainSHA256 setting vouches for it");
    return false;
  }
  const std::optional<std::string> actual = sha256_file_hex(update_path);
  if (!actual || *actual != wanted) {
    visit.kit.log("IN/MAINTAIN.EXE not installed: its SHA-256 does not match MaintainSHA256");
    return false;
  }
  return true;
}

}  // namespace

// Wraps the text in single quotes and writes each quote inside as '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and reaches the shell as one word.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void run_daily_maintenance(Visit& visit) {
  if (!maintenance_due(visit)) return;
  visit.kit.printf("Please wait, doing daily maintenance...\n\r");
  const std::string command_line = visit.paths.program_dir + "MAINTAIN.EXE MAINTAIN";
  // command_line only appears in the error message; run_command gets the quoted form, so a program
  // directory with spaces stays one word.
  const std::string command = shell_quote(visit.paths.program_dir + "MAINTAIN.EXE") + " MAINTAIN";
  if (!visit.kit.run_command(command)) {
    visit.kit.printf("`bright red`ERROR: Spawning %s\n\r", command_line.c_str());
    visit.kit.log("ERROR: Spawning MAINTAIN MAINTAIN.");
  }
}

void update_maintenance_program(Visit& visit) {
  const std::string update = visit.program_file("IN/MAINTAIN.EXE");
  const std::string installed = visit.program_file("MAINTAIN.EXE");
  // Nothing happens without an update file, while INUSE.DAT exists in the program directory, or
  // when the league's own_realm is 1.
  if (!file_exists(update) || file_exists(visit.program_file("INUSE.DAT")) ||
      visit.league.own_realm == 1) {
    return;
  }
  if (!update_is_vouched_for(visit, update)) return;
  visit.kit.printf("\r\n`cyan`Updating MAINTAIN.EXE file\r\n");
  // A missing installed file also fails make_writable, but it is not reported because there is
  // nothing to unlock.
  if (!make_writable(installed) && file_exists(installed)) {
    visit.kit.printf("`bright red`ERROR: Setting files to NON-Read-Only\n\r");
    visit.kit.log("ERROR: Setting files to NON-Read-Only");
  }
  ::unlink(installed.c_str());
  std::rename(update.c_str(), installed.c_str());
  if (!make_read_only(installed)) {
    visit.kit.printf("`bright red`ERROR: Setting files to Read-Only\n\r");
    visit.kit.log("ERROR: Setting files to Read-Only");
  }
}

}  // namespace kes
