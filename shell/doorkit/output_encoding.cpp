/*
 * Decides from an environment lookup whether output is translated to UTF-8, and turns single drawn
 * bytes into UTF-8.
 */
#include "shell/doorkit/output_encoding.h"

#include <cctype>
#include <string_view>

#include "shell/doorkit/virtual_screen.h"

namespace kes {
namespace {

// Compares ignoring case, hyphens and underscores: "en_US.UTF-8" becomes "enus.utf8", which
// matches.
bool names_utf8(std::string_view locale) {
  std::string low;
  for (char c : locale) {
    if (c != '-' && c != '_') low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return low.find("utf8") != std::string::npos;
}

}  // namespace

bool utf8_output_wanted(const EnvironmentLookup& environment, bool local_session) {
  if (!environment) return false;
  const char* forced = environment("KESSAVAR_UTF8");
  // Any other non-empty value, "0" among them, turns translation off, even for a local session.
  if (forced && *forced) return std::string_view(forced) == "1";
  if (!local_session) return false;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = environment(name);
    // Only the first variable that is set decides.
    if (value && *value) return names_utf8(value);
  }
  return false;
}

std::string drawn_byte_utf8(unsigned char byte) { return cp437_to_utf8(byte, true); }

}  // namespace kes
