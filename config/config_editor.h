// The sysop's configuration editor (the CONFIG mode).
#pragma once

namespace kes {

struct Visit;

void run_config_editor(Visit& visit);

}  // namespace kes
