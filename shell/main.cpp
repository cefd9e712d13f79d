// Program entry.
#include <string>
#include <vector>

#include "shell/doorkit/door_kit.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  // Each argument is copied, the program's own name included, because run_program finds the
  // program directory from that name.
  std::vector<std::string> args(argv, argv + argc);
  auto kit = kes::make_door_kit();
  return kes::run_program(args, *kit);
}
