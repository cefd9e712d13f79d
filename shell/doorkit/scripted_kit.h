// A door kit for tests: keys come from the test, output goes to a virtual
// screen, time runs on a scripted clock. When the script has no keys left a
// waiting read is a carrier loss, which ends the door as on a real line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/virtual_screen.h"

namespace kes {

// Thrown by ScriptedKit::exit after the before-exit callback ran, so that a
// test can see how the door ended.
struct KitExited {
  int errorlevel = 0;
  bool hang_up = false;
};

// What may happen to the caller's line instead of a key.
enum class LineEvent {
  HangUpSignal,     // SIGHUP
  TerminateSignal,  // SIGTERM
  Closed,           // end of input: the line dropped
};

class ScriptedKit;
std::unique_ptr<ScriptedKit> make_scripted_kit(Graphics graphics = Graphics::Ansi);

class ScriptedKit : public DoorKit {
 public:
  // Keys the caller will type, in order: plain bytes, or special keys.
  virtual void type(std::string_view keys) = 0;
  virtual void type_key(int key) = 0;
  virtual std::size_t keys_left() const = 0;

  // Everything sent to the caller since the start (or the last take).
  virtual std::string output() const = 0;
  virtual std::string take_output() = 0;
  virtual const VirtualScreen& screen() const = 0;
  // Lines written to the log, without time stamps.
  virtual std::string log_text() const = 0;
  // Commands passed to run_command, newline-separated; and what they return.
  virtual std::string commands_run() const = 0;
  virtual void set_command_result(bool success) = 0;

  virtual void set_graphics(Graphics graphics) = 0;
  virtual void set_clock_ms(std::uint64_t ms) = 0;
  // Key arrivals: the next `type` lands only when the clock reaches `at_ms`.
  virtual void type_at(std::uint64_t at_ms, std::string_view keys) = 0;
  virtual void press_break() = 0;
  // In the script's order, like keys: the event happens when a read gets to
  // it and the clock has reached `at_ms` (a waiting read moves the clock).
  virtual void line_event_at(std::uint64_t at_ms, LineEvent event) = 0;
  // The line drops once `bytes` more bytes have been sent: the write that
  // would pass them fails, as on a line that hung up during output.
  virtual void drop_line_after(std::size_t bytes) = 0;
  virtual int before_exit_runs() const = 0;
  // What watch_file answers (Unsupported unless set: the menus then wait on
  // their polling rhythm), and writes of another node to a watched file:
  // with Events a waiting read ends at `at_ms` with the change.
  virtual void set_file_watch(FileWatch watch) = 0;
  virtual void file_changed_at(std::uint64_t at_ms) = 0;
};

}  // namespace kes
