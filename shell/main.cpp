// Program entry.
#include <string>
#include <vector>

#include "shell/doorkit/terminal_kit.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto kit = kes::make_terminal_kit();
  return kes::run_program(args, *kit);
}
