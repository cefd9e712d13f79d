// Which bytes go on the wire: remote callers get code page 437 as it is; a
// sysop playing on a local UTF-8 console gets UTF-8 so that box drawing
// shows right.
//
// KESSAVAR_UTF8=1 in the environment turns the translation on for any
// session, KESSAVAR_UTF8=0 turns it off; otherwise a local session (local
// caller, CONFIG or view mode) is translated when LC_ALL, LC_CTYPE or LANG
// (the first one set) names UTF-8.
#pragma once

#include <functional>
#include <string>

namespace kes {

using EnvironmentLookup = std::function<const char*(const char* name)>;

bool utf8_output_wanted(const EnvironmentLookup& environment, bool local_session);

// A byte the terminal draws as a character, as UTF-8 (control bytes drawn
// as characters become their PC glyphs).
std::string drawn_byte_utf8(unsigned char byte);

}  // namespace kes
