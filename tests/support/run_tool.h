// Running the project's tools from a test through the shell.
#pragma once

#include <string>

namespace kes::test {

struct ToolRun {
  int status = -1;      // exit status, -1 when it did not exit normally
  std::string output;   // what it wrote to standard output
};

// Runs `command` with /bin/sh and collects its output.
ToolRun run_shell(const std::string& command);

}  // namespace kes::test
