// Named screens by graphics kind, clear screen and the pauses.
#include <sys/types.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/screen_library.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "shell/doorkit/text_case.h"

namespace kes {

namespace {

constexpr std::string_view kGreenPause =
    "`dark green`< `bright green`Press any key to continue`dark green` >";
constexpr std::string_view kCyanPause =
    "`dark cyan`< `bright cyan`Press any key to continue`dark cyan` >";
constexpr int kPauseIndent = 25;
constexpr int kSlowMenusWaitMs = 500;

// Screen names come from the program, but a name that could leave the
// program directory is never looked up.
bool is_plain_name(std::string_view name) {
  // Refuses an empty name and any name containing a slash or a NUL byte.
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool send_screen_file(Visit& visit, const std::string& name, LibraryKind kind) {
  // The screen file sits in the program directory, named after the screen plus the kind's
  // extension.
  const std::string path = visit.program_file(name + std::string(screen_file_extension(kind)));
  return file_exists(path) && visit.kit.send_file(path);
}

bool show_screen_of_kind(Visit& visit, const std::string& name, LibraryKind kind) {
  // A separate screen file of this kind takes precedence over the library section of the same
  // name.
  return send_screen_file(visit, name, kind) || show_library_section(visit, kind, name);
}

// One line of a library file at a time, whatever its length and bytes.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // getline allocates and grows buffer_ itself, so the buffer is released with free. Copying is
  // deleted so that two readers never free the same buffer.
  ~LineReader() { std::free(buffer_); }

  bool next(std::string_view& line) {
    // The view handed out points into buffer_ and stays valid only until the next call.
    const ssize_t length = ::getline(&buffer_, &capacity_, file_);
    // Zero or -1 means end of file or a read error; either one ends the reading.
    if (length <= 0) return false;
    line = library_line_content(std::string_view(buffer_, static_cast<std::size_t>(length)));
    return true;
  }

 private:
  std::FILE* file_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// Indents by kPauseIndent blanks, prints the prompt and blocks until a key comes; the line end
// after it is optional.
void pause(Visit& visit, std::string_view prompt, bool line_end) {
  visit.kit.repeat_char(' ', kPauseIndent);
  visit.kit.print(prompt);
  visit.kit.get_key(true);
  if (line_end) visit.kit.print("\n\r");
}

}  // namespace

bool show_library_section(Visit& visit, LibraryKind kind, const std::string& name) {
  const std::string path = visit.program_file(std::string(library_file_name(kind)));
  if (!file_exists(path)) return false;
  FilePtr file = open_stream_with_retry(visit.kit, path, "t", Sharing::DenyWrite);
  if (!file) return false;
  LineReader reader(file.get());
  std::string_view line;
  bool found = false;
  // Scans from the top: the first header whose name matches, ignoring case, starts the output, and
  // the next header after it ends the search.
  while (reader.next(line)) {
    if (is_section_header(line)) {
      if (found) break;
      const std::string header_name = section_name(line);
      found = !header_name.empty() && equal_ignoring_case(header_name, name);
      continue;
    }
    if (!found) continue;
    visit.kit.display_emulated(unscramble_library_text(line));
    if (kind == LibraryKind::Asc) visit.kit.display("\r\n");
    // Any waiting key stops the display early; found stays true, so the screen still counts as
    // shown.
    if (visit.kit.get_key(false) != 0) break;
  }
  return found;
}

bool show_screen(Visit& visit, const std::string& name) {
  bool shown = false;
  // Tries RIP, then ANSI, each only if the terminal has it, and falls back to ASC.
  if (is_plain_name(name)) {
    if (visit.kit.has_rip()) shown = show_screen_of_kind(visit, name, LibraryKind::Rip);
    if (!shown && visit.kit.has_ansi())
      shown = show_screen_of_kind(visit, name, LibraryKind::Ans);
    if (!shown) shown = show_screen_of_kind(visit, name, LibraryKind::Asc);
  }
  // For terminals marked as slow, waits half a second and drops the keys they sent, even when
  // nothing was shown.
  if (visit.slow_menus) {
    idle_sleep(visit, kSlowMenusWaitMs);
    discard_waiting_keys(visit);
  }
  return shown;
}

void clear_screen(Visit& visit) {
  visit.kit.clear_screen();
  if (visit.kit.has_rip()) {
    show_screen(visit, "ZOQ_KEYS");
    visit.kit.print("``\n\r\n\r");
  }
}

void green_pause(Visit& visit) { pause(visit, kGreenPause, true); }
void green_pause_no_line_end(Visit& visit) { pause(visit, kGreenPause, false); }
void cyan_pause(Visit& visit) { pause(visit, kCyanPause, true); }

}  // namespace kes
