// Telegrams: up to three lines from this caller to the caller on another
// node of the same BBS (main menu N).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kes {

struct Visit;

void send_telegram(Visit& visit);

// The three record lines of a telegram from `sender` with the typed lines
// (an untyped line is empty). `windowed` callers' lines carry the sender's
// name and line up under it; plain callers' lines go as typed.
std::array<std::string, 3> telegram_lines(std::string_view sender, const std::array<std::string, 3>& typed,
                                          bool windowed);

}  // namespace kes
