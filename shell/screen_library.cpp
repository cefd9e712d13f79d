/*
 * Converts between screen files and the scrambled, sectioned text of a screen library, and reads
 * and builds whole libraries. Every stored line goes through scramble_library_text, which reverses
 * the text, swaps its first two byte pairs and adds kScrambleOffset to each byte.
 * unscramble_library_text undoes those steps in reverse order and also drops trailing blanks.
 * parse_screen_library splits a file on line feeds, starts a section at each named header line and
 * unscrambles the lines under it. build_screen_library checks each screen's name and bytes, writes
 * a header, then cuts the screen into lines that survive the round trip, collecting warnings and
 * errors as it goes.
 */
#include "shell/screen_library.h"
#include "shell/doorkit/text_case.h"

#include <algorithm>
#include <cctype>

namespace kes {

namespace {

// A run of an ANS or RIP screen with no line feed is split at this length, then moved to a nearby
// cut that keeps the line good.
constexpr std::size_t kMaxChunk = 200;  // plain bytes per library line of an ANS or RIP screen
constexpr std::string_view kLibraryLineEnd = "\r\n";

// The one plain byte that scrambles to a line feed and so cannot be kept.
constexpr unsigned char kUnstorableByte = static_cast<unsigned char>('\n' - kScrambleOffset);

// Swaps bytes 0 and 1, and bytes 2 and 3, only where they exist; the step is its own inverse, so
// both directions call it. For "abc" only the first pair swaps, giving "bac".
void swap_leading_pairs(std::string& text) {
  if (text.size() >= 2) std::swap(text[0], text[1]);
  if (text.size() >= 4) std::swap(text[2], text[3]);
}

bool ends_with_blank(std::string_view text) { return !text.empty() && text.back() == ' '; }

// Whether the scrambled form of `plain` would begin like a header line.
bool scrambles_to_header(std::string_view plain) {
  // The scrambled text begins with plain's last two bytes in their original order: "xyab" reverses
  // to "baxy" and its first pair swaps to "abyx". So plain[n-2] and plain[n-1], shifted with
  // wrap-around modulo 256, are the bytes to compare; a one-byte line scrambles to one byte and
  // cannot match.
  if (plain.size() < 2) return false;
  const auto shifted = [](char c) { return static_cast<char>(static_cast<unsigned char>(c) + kScrambleOffset); };
  return shifted(plain[plain.size() - 2]) == kSectionHeader[0] &&
         shifted(plain[plain.size() - 1]) == kSectionHeader[1];
}

// A line is stored exactly only if unscrambling, which drops trailing blanks, gives it back
// unchanged and the parser will not take it for a section header.
bool is_good_line(std::string_view plain) {
  return !ends_with_blank(plain) && !scrambles_to_header(plain);
}

std::string describe(const LibraryScreen& screen, LibraryKind kind) {
  return screen.name + std::string(screen_file_extension(kind));
}

// Each stored line is the scrambled text plus CR LF; library_line_content strips that end again
// when reading.
void append_line(std::string& library, std::string_view plain) {
  library += scramble_library_text(plain);
  library += kLibraryLineEnd;
}

// An ASC screen is kept line by line; the program adds "\r\n" to each line.
void add_text_screen(std::string& library, const LibraryScreen& screen, LibraryBuild& build) {
  const std::string what = describe(screen, LibraryKind::Asc);
  std::string_view rest = screen.bytes;
  int line_number = 0;
  bool blanks_dropped = false;
  while (!rest.empty()) {
    ++line_number;
    // Lines are split on LF and the LF is not stored, because the reader adds CR LF after every
    // ASC line. A final line without an LF therefore gains one, which earns a warning.
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      build.warnings.push_back(what + ": the last line gets a line end");
      rest = {};
    } else {
      rest.remove_prefix(end + 1);
    }
    // A CR before the LF is dropped too, so CR LF screens and bare LF screens give the same lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Trailing blanks would be lost on reading anyway, so they are removed here and one warning
    // covers the whole screen.
    while (ends_with_blank(line)) {
      line.remove_suffix(1);
      blanks_dropped = true;
    }
    // The line is still appended, but this error alone makes build_screen_library return no bytes.
    if (scrambles_to_header(line)) {
      build.errors.push_back(what + ": line " + std::to_string(line_number) +
                             " would read as a section header");
    }
    append_line(library, line);
  }
  if (blanks_dropped) build.warnings.push_back(what + ": blanks at the ends of lines are not kept");
}

// An ANS or RIP screen is cut into lines after each line feed, or after
// kMaxChunk bytes, never where the cut would lose a blank or make a header.
void add_graphics_screen(std::string& library, const LibraryScreen& screen, LibraryKind kind,
                         LibraryBuild& build) {
  const std::string_view bytes = screen.bytes;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // A line normally runs to the first LF inclusive, or to kMaxChunk bytes when no LF comes
    // sooner. The LF stays in the line because graphics lines are shown with no added line end.
    std::size_t end = std::min(bytes.size(), start + kMaxChunk);
    const std::size_t line_feed = bytes.find('\n', start);
    if (line_feed != std::string_view::npos && line_feed < end) end = line_feed + 1;
    // The cut moves back until the line neither ends in a blank nor scrambles to a header. For the
    // chunk "ab cd " the line ends after "ab cd", and the blank starts the next line.
    std::size_t cut = end;
    while (cut > start && !is_good_line(bytes.substr(start, cut - start))) --cut;
    // When no shorter line is good, for example a chunk made only of blanks, the cut moves forward
    // past the usual end instead.
    if (cut == start) {
      cut = end;
      while (cut < bytes.size() && !is_good_line(bytes.substr(start, cut - start))) ++cut;
      // If even the whole rest of the screen cannot end well, a warning is given and nothing from
      // start onward is written.
      if (!is_good_line(bytes.substr(start, cut - start))) {
        build.warnings.push_back(describe(screen, kind) + ": blanks at the end are not kept");
        break;
      }
    }
    append_line(library, bytes.substr(start, cut - start));
    start = cut;
  }
}

}  // namespace

// The switch covers every LibraryKind; any other value gets an empty view.
std::string_view library_file_name(LibraryKind kind) {
  switch (kind) {
    case LibraryKind::Rip: return "KESSRIP.ART";
    case LibraryKind::Ans: return "KESSANS.ART";
    case LibraryKind::Asc: return "KESSASC.ART";
  }
  return {};
}

std::string_view screen_file_extension(LibraryKind kind) {
  switch (kind) {
    case LibraryKind::Rip: return ".RIP";
    case LibraryKind::Ans: return ".ANS";
    case LibraryKind::Asc: return ".ASC";
  }
  return {};
}

// The extension must include its dot and is compared without regard to case, so ".ans" gives Ans
// and "ans" gives nullopt.
std::optional<LibraryKind> kind_of_extension(std::string_view extension) {
  for (LibraryKind kind : kLibraryKinds) {
    const std::string_view known = screen_file_extension(kind);
    if (equal_ignoring_case(extension, known)) return kind;
  }
  return std::nullopt;
}

// Subtraction wraps modulo 256 through the unsigned char casts, undoing the addition in
// scramble_library_text exactly.
std::string unscramble_library_text(std::string_view scrambled) {
  std::string text(scrambled);
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) - kScrambleOffset);
  swap_leading_pairs(text);
  std::reverse(text.begin(), text.end());
  while (ends_with_blank(text)) text.pop_back();
  return text;
}

// The steps are reverse, swap, then shift: "abcd" becomes "dcba", then "cdab", then every byte
// plus kScrambleOffset.
std::string scramble_library_text(std::string_view plain) {
  std::string text(plain.rbegin(), plain.rend());
  swap_leading_pairs(text);
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + kScrambleOffset);
  return text;
}

// Removes one LF and then one CR, so LF and CR LF ends both go; a lone CR at the end is removed as
// well.
std::string_view library_line_content(std::string_view raw_line) {
  if (!raw_line.empty() && raw_line.back() == '\n') raw_line.remove_suffix(1);
  if (!raw_line.empty() && raw_line.back() == '\r') raw_line.remove_suffix(1);
  return raw_line;
}

bool is_section_header(std::string_view line) { return line.starts_with(kSectionHeader); }

// The name starts right after the header bytes, so a bare "@#" gives an empty name.
std::string section_name(std::string_view header_line) {
  return unscramble_library_text(header_line.substr(kSectionHeader.size()));
}

std::vector<LibrarySection> parse_screen_library(std::string_view file_bytes) {
  std::vector<LibrarySection> sections;
  bool in_named_section = false;
  // Each raw line keeps its LF, so remove_prefix moves past it; the last line may have none.
  while (!file_bytes.empty()) {
    const std::size_t end = file_bytes.find('\n');
    const std::string_view raw =
        end == std::string_view::npos ? file_bytes : file_bytes.substr(0, end + 1);
    file_bytes.remove_prefix(raw.size());
    const std::string_view line = library_line_content(raw);
    if (is_section_header(line)) {
      std::string name = section_name(line);
      // A header that names nothing closes the current section, so its lines are skipped up to the
      // next named header, as are lines before the first header.
      in_named_section = !name.empty();
      if (in_named_section) sections.push_back({std::move(name), {}});
    } else if (in_named_section) {
      sections.back().lines.push_back(unscramble_library_text(line));
    }
  }
  return sections;
}

// ASC lines were stored without line ends, so CR LF is added after each one, as the program shows
// them. ANS and RIP lines already hold their own LF.
std::string section_screen_bytes(const LibrarySection& section, LibraryKind kind) {
  std::string bytes;
  for (const std::string& line : section.lines) {
    bytes += line;
    if (kind == LibraryKind::Asc) bytes += "\r\n";
  }
  return bytes;
}

// Allows 1 to kMaxScreenName bytes, each an ASCII letter or digit or one of the listed marks. No
// blank is allowed, so a scrambled name never loses a trailing blank.
bool is_valid_screen_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxScreenName) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_-$!#%&@^~").find(c) != std::string_view::npos;
  });
}

LibraryBuild build_screen_library(LibraryKind kind, const std::vector<LibraryScreen>& screens) {
  LibraryBuild build;
  std::string library;
  std::vector<std::string> names_seen;
  for (const LibraryScreen& screen : screens) {
    // Names are compared in upper case, so "Main" and "MAIN" clash. A name is recorded before its
    // validity check, and the later of two equal names is the one refused.
    const std::string upper_name = to_upper_ascii(screen.name);
    if (std::find(names_seen.begin(), names_seen.end(), upper_name) != names_seen.end()) {
      build.errors.push_back(describe(screen, kind) + ": another screen has the same name");
      continue;
    }
    names_seen.push_back(upper_name);
    if (!is_valid_screen_name(screen.name)) {
      build.errors.push_back("\"" + screen.name + "\": a screen name has 1 to 8 letters, digits or _-$!#%&@^~");
      continue;
    }
    // This byte becomes a line feed when scrambled (10 minus 139 wraps to 127, and 127 plus 139
    // wraps back to 10), which would split the library line.
    const std::size_t bad = screen.bytes.find(static_cast<char>(kUnstorableByte));
    if (bad != std::string::npos) {
      build.errors.push_back(describe(screen, kind) + ": byte " + std::to_string(kUnstorableByte) +
                             " at offset " + std::to_string(bad) + " cannot be kept in a library");
      continue;
    }
    // A section is the header bytes, the scrambled name ending in CR LF, then the screen's lines.
    library += kSectionHeader;
    append_line(library, screen.name);
    if (kind == LibraryKind::Asc) {
      add_text_screen(library, screen, build);
    } else {
      add_graphics_screen(library, screen, kind, build);
    }
  }
  // Any error leaves bytes empty, so the caller never gets a partial library; warnings alone do
  // not stop the build.
  if (build.errors.empty()) build.bytes = std::move(library);
  return build;
}

}  // namespace kes
