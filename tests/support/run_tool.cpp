/*
 * Runs a shell command through popen and reads all of its standard output in 512-byte chunks. The
 * pclose status becomes the exit code, or -1 when the command did not exit normally or popen
 * failed.
 */
#include "tests/support/run_tool.h"

#include <sys/wait.h>

#include <cstdio>
namespace kes::test {

ToolRun run_shell(const std::string& command) {
  ToolRun result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kes::test
