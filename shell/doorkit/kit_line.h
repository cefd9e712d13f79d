// What the kit needs from the world: the caller's line, a clock, signals,
// the log file, outside commands and the end of the process. The real line
// is standard input and output; the scripted line plays a test's keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/doorkit/door_kit.h"

namespace kes {

enum class LineRead {
  Data,     // bytes were appended
  Timeout,  // nothing came in time
  Closed,   // end of input or a read error: the caller is gone
  Signal,   // a signal arrived; see take_signals()
  Changed,  // a watched file changed (read_or_change only)
};

enum class LineWrite {
  Done,    // every byte went out
  Closed,  // the line is gone
  Stuck,   // the line took nothing for the stuck-output limit
  Signal,  // a hang-up or terminate signal came first; see take_signals()
  Late,    // the line took nothing until the time given
};

struct CommandEnd {
  int status = -1;            // the exit status; -1 when it could not be run
  bool left_running = false;  // a signal or the line's end came first: the
                              // command goes on alone to its end
  bool line_gone = false;     // the caller's line ended meanwhile
};

enum LineSignal : unsigned {
  kSignalHangup = 1,     // SIGHUP
  kSignalTerminate = 2,  // SIGTERM
  kSignalBreak = 4,      // SIGINT or SIGQUIT: Ctrl-Break
};

class KitLine {
 public:
  virtual ~KitLine() = default;

  // Takes the line for the visit (raw terminal); close() gives it back.
  virtual void open() = 0;
  virtual void close() = 0;

  // Waits up to timeout_ms (0 = only what is there, negative = no limit).
  virtual LineRead read(std::string& into, int timeout_ms) = 0;
  // Sends every byte unless the line is gone (or took nothing for a
  // minute), a hang-up or terminate signal arrives (before or during the
  // write), or the line takes nothing until give_up_at_ms (on now_ms()'s
  // clock; negative: no such limit).
  virtual LineWrite write(std::string_view bytes, std::int64_t give_up_at_ms) = 0;
  // Asks that read_or_change also end when another process writes the file
  // at `path`; says how such writes will be seen.
  virtual FileWatch watch_file(const std::string& path) {
    (void)path;
    return FileWatch::Unsupported;
  }
  // read(), also ending with Changed when a watched file changed.
  virtual LineRead read_or_change(std::string& into, int timeout_ms) { return read(into, timeout_ms); }
  // True when every read ends on a whole key (a test's script), so that a
  // lone Escape needs no wait.
  virtual bool reads_whole_keys() const { return false; }
  // Called when the kit throws away the keys that wait.
  virtual void input_cleared() {}
  // Called whenever the kit sends something.
  virtual void output_sent() {}

  virtual std::uint64_t now_ms() = 0;
  // Ends early when a signal arrives.
  virtual void sleep_ms(int ms) = 0;
  // The LineSignal bits seen since the last call.
  virtual unsigned take_signals() = 0;

  virtual void write_log(const std::string& path, std::string_view line) = 0;
  // Runs the command through the command interpreter with no terminal:
  // its input is empty, its output and errors go to `output_path` (appended;
  // nowhere when empty). The caller's line stays as the kit set it, and
  // neither the caller's keys nor his hang-up reach the command.
  virtual CommandEnd run_command(const std::string& command_line, const std::string& output_path) = 0;
  // Ends the door: the process exits (the scripted line throws KitExited).
  [[noreturn]] virtual void end_process(int errorlevel, bool hang_up) = 0;
};

}  // namespace kes
