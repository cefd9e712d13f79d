// Screen art from readable sources (demo-realm/screens/NAME.txt): UTF-8
// pictures with colour rules, turned into NAME.ANS (CP437 with ANSI colours)
// and NAME.ASC (CP437 only) for the program to show.
//
//   # comment
//   paint green                               every character not painted later
//   paint cyan | glyphs ═║╔╗╚╝                these characters
//   paint bright red | rows 8 | glyphs ▀      these characters on screen row 8
//   paint white | rows 16-23 | cols 73-77     everything in the rectangle
//   === ans ===
//   ...the picture for ANSI callers, row 1 first...
//   === asc ===
//   ...the picture for plain-text callers (the ans picture when missing)...
//
// Later rules win. Colours are the door kit's colour words. A picture has at
// most 24 rows of at most 79 columns, so that showing it never scrolls the
// caller's screen, and no character that a terminal would take as a control.
#pragma once

#include <string>
#include <string_view>

namespace standin {

struct CompiledScreen {
  std::string ans;    // bytes of NAME.ANS
  std::string asc;    // bytes of NAME.ASC
  std::string error;  // "line N: ..." when the source is wrong
  bool ok() const { return error.empty(); }
};

CompiledScreen compile_screen(std::string_view source);

}  // namespace standin
