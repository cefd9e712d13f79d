// The program's entry: command line, run modes, the normal start-up of a
// visit and the two exit handlers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/visit.h"

namespace kes {

enum class RunMode { Usage, Config, View, Normal };

struct CommandLine {
  RunMode mode = RunMode::Usage;
  std::string node;           // as typed
  std::string host_dir;       // at most 59 characters, as typed
  bool third_argument = false;
};

CommandLine parse_command_line(const std::vector<std::string>& args);
// The node argument forms file names: only a plain number is accepted.
bool is_plain_node_number(std::string_view node);
// Directory of the program as started (not following symlinks), ending in '/'.
std::string program_directory(const std::string& argv0);
// KESSA<nnn>.LOG in the program directory; 000 for a missing or non-numeric node.
std::string log_file_name(const std::string& program_dir, const std::string& node);
std::string with_trailing_slash(const std::string& dir);
// The first executable `name` in the directories of PATH; `name` itself when
// there is none.
std::string find_on_path(const std::string& name);
std::string usage_text();

// Runs the program with an already made kit; returns the exit code for the
// modes that end without the kit (usage, missing configuration).
int run_program(const std::vector<std::string>& args, DoorKit& kit);

}  // namespace kes
