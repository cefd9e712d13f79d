// Screen libraries: KESSRIP.ART, KESSANS.ART and KESSASC.ART hold many named
// screens in one text file of sections. A section starts with a header line
// "@#" + scrambled name; the lines after it, up to the next header, are the
// scrambled lines of the screen. The program reads them (screens.cpp) and the
// screenlib tool writes them; both use the routines here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

enum class LibraryKind { Rip, Ans, Asc };

constexpr LibraryKind kLibraryKinds[] = {LibraryKind::Rip, LibraryKind::Ans, LibraryKind::Asc};

// Added to every byte when scrambling, subtracted when unscrambling. Chosen so
// that no byte a screen commonly holds scrambles to a line feed: only DEL
// (127) does, and the tool refuses it.
constexpr std::uint8_t kScrambleOffset = 139;

constexpr std::string_view kSectionHeader = "@#";
constexpr std::size_t kMaxScreenName = 8;

std::string_view library_file_name(LibraryKind kind);    // "KESSANS.ART"
std::string_view screen_file_extension(LibraryKind kind);  // ".ANS"
std::optional<LibraryKind> kind_of_extension(std::string_view extension);  // any case

// Restores a header name or a screen line: subtract the offset from every
// byte, swap the first byte with the second and the third with the fourth,
// reverse the whole text, remove trailing blanks.
std::string unscramble_library_text(std::string_view scrambled);
// The inverse, for text without trailing blanks.
std::string scramble_library_text(std::string_view plain);

// A raw line of a library file without its line end (LF or CR LF).
std::string_view library_line_content(std::string_view raw_line);
bool is_section_header(std::string_view line);
// The screen name of a header line; empty for a header that names nothing.
std::string section_name(std::string_view header_line);

// ---- Whole libraries, for the tool ----

struct LibrarySection {
  std::string name;
  std::vector<std::string> lines;  // unscrambled
};

// Every named section in file order; lines before the first header and
// sections whose header names nothing are left out, as the program skips them.
std::vector<LibrarySection> parse_screen_library(std::string_view file_bytes);
// The bytes the caller receives when the section is shown.
std::string section_screen_bytes(const LibrarySection& section, LibraryKind kind);

struct LibraryScreen {
  std::string name;   // 1 to 8 characters
  std::string bytes;  // the screen file's contents
};

struct LibraryBuild {
  std::string bytes;                  // the library file (empty when errors)
  std::vector<std::string> warnings;  // what the library cannot keep exactly
  std::vector<std::string> errors;    // what makes the build fail
};

// Screens are written in the order given.
LibraryBuild build_screen_library(LibraryKind kind, const std::vector<LibraryScreen>& screens);

// Names that are safe as file names and that a header can hold.
bool is_valid_screen_name(std::string_view name);

}  // namespace kes
