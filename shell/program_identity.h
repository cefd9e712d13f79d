// The program's identity strings.
#pragma once

namespace kes {

inline constexpr const char* kProgramName = "Kessavar: IBBS Gaming for VESK v3.00";
inline constexpr const char* kProgramTitle = "The Kessavar (tm) IGM";
// log_file_name takes this name's first five characters as the log prefix, and usage_text shows
// the name in both of its examples.
inline constexpr const char* kProgramFile = "KESSAVAR.EXE";
inline constexpr const char* kAddOnMenuTitle = "`!Kessavar`3:`!B`3attle with `!O`3ther `!R`3ealms";
inline constexpr const char* kMakerNotice = "Kessavar (c) the Kessavar team";

}  // namespace kes
