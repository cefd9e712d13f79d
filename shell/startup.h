// The run of one visit from the kit's start to its exit, and the two special
// modes.
#pragma once

#include <string>

namespace kes {

struct Visit;

int run_visit(Visit& visit);
int run_config_mode(Visit& visit);
int run_view_mode(Visit& visit);

// Daily maintenance and the update of the maintenance program.
void run_daily_maintenance(Visit& visit);
void update_maintenance_program(Visit& visit);
// `text` quoted for /bin/sh.
std::string shell_quote(const std::string& text);

}  // namespace kes
