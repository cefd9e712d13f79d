// The caller's real line: standard input and output, as Linux BBS packages
// hand them to a door. A terminal goes into raw mode for the visit and back
// on every way out; waits sleep in poll(); SIGHUP and SIGTERM end the visit
// and SIGINT or SIGQUIT is Ctrl-Break, all acted on by the kit between
// calls (the handlers only note the signal and wake the wait).
#pragma once

#include <memory>

#include "shell/doorkit/kit_line.h"

namespace kes {

std::unique_ptr<KitLine> make_stdio_line(int in_fd = 0, int out_fd = 1);

}  // namespace kes
