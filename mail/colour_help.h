// The colour help screen.
#pragma once

namespace kes {

struct Visit;

// Shows the colour codes, waits for a key and restores the caller's screen.
void colour_help(Visit& visit);

}  // namespace kes
