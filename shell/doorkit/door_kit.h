// The door kit: every byte that reaches the caller, every key that comes
// back, the time limit, the log and the way out go through this interface.
// The real kit drives the caller's line (standard input and output); the
// scripted kit (scripted_kit.h) runs the same code against keys from a test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// Attribute byte: bits 0-2 foreground, 3 bright, 4-6 background, 7 flashing.
using Attr = std::uint8_t;

// Keys that get_key may return besides plain bytes (1-255).
enum Key : int {
  kKeyNone = 0,
  kKeyUp = 0x148,
  kKeyDown = 0x150,
  kKeyLeft = 0x14B,
  kKeyRight = 0x14D,
  kKeyShiftTab = 0x10F,
  kKeyEscape = 27,
  kKeyEnter = 13,
  kKeyTab = 9,
  kKeyBackspace = 8,
};

enum class Graphics { Plain, Ansi, Rip };  // RIP callers also have ANSI

// What the host hands the kit about the caller (read from its node files).
struct CallerData {
  std::string name;        // "first last", or just first
  std::string alias;
  Graphics graphics = Graphics::Plain;
  int minutes_left = 60;
  int com_port = 0;        // 0 = local
  std::uint32_t port_address = 0;
  char port_irq = 0;
  long line_speed = 0;     // 0 = local
  bool local = false;
  std::string info_dir;    // where the caller information came from
};

// The kit's own configuration keywords, applied while it starts.
struct KitConfig {
  std::string sysop_name;
  std::string system_name;
  std::string bbs_dir;     // empty when the file has no BBSDir line
  bool disable_logging = false;
  std::string log_file_name;  // empty = keep the name the program set
};

// Everything the program sets before start().
struct KitSetup {
  std::string program_name;
  std::string program_title;
  std::string status_line;
  // top-left, top, top-right, left, bottom-left, bottom-right, bottom, right
  std::array<unsigned char, 8> frame_chars{218, 196, 191, 179, 192, 217, 196, 179};
  std::string log_file;
  std::string config_file;
  bool local_mode = false;  // CONFIG and view modes: no caller line
  CallerData caller;
  // Called once per configuration line whose keyword the kit does not own.
  std::function<void(const std::string& keyword, const std::string& value)> keyword_handler;
  // Called after the configuration file has been read; fills `caller`.
  std::function<void(KitSetup&)> caller_info_reader;
  // Runs exactly once on every way out after start(); replaceable while running.
  std::function<void()> before_exit;
};

// How an edit field ended.
enum class EditEnd { Accepted, Next, Previous, Cancelled };

struct EditFieldOptions {
  bool edit_existing = false;  // start from the buffer's text
  bool next_previous = false;  // Tab/Down end with Next, Shift-Tab/Up with Previous
  bool escape_cancels = false;
};

// How a write by another process to a watched file reaches a waiting door.
enum class FileWatch {
  Unsupported,  // the line waits only for keys: the program looks on a rhythm of its own
  Events,       // a write (created, written and closed, renamed there) ends the wait at once
  Looked,       // a network file system, whose notices miss other machines' writes: the
                // waits end for keys only, and the program looks at the file on its rhythm
};

// What ended wait_key_or_change: a key, a change of a watched file, or
// neither (the time given ran out).
struct KeyOrChange {
  int key = kKeyNone;
  bool changed = false;
};

// Why the line went quiet, if it did.
enum class KitError { None, NoCarrier, CarrierLost, TimeUp };

// Errorlevels of the ways out the kit takes on its own.
inline constexpr int kExitCarrierLost = 2;  // end of input, read error, SIGHUP
inline constexpr int kExitTerminated = 3;   // SIGTERM
inline constexpr int kExitTimeUp = 4;       // the caller's minutes ran out

// Edit field templates: one character per place of the field. '9' takes a
// digit, 'A' a letter or a blank, any other character any key of code 32 or
// more.
inline std::string field_template(int width, char kind = 'X') {
  return std::string(static_cast<std::size_t>(width > 0 ? width : 0), kind);
}

// An opaque saved copy of the caller's 80 x 25 screen.
struct ScreenSnapshot {
  std::vector<std::uint16_t> cells;  // (attr << 8) | char, row by row
  int cursor_row = 1, cursor_col = 1;
  Attr attr = 7;
  // The part a window covers (the whole screen for save_screen).
  int left = 1, top = 1, right = 80, bottom = 25;
};

using WindowHandle = std::shared_ptr<ScreenSnapshot>;

class DoorKit {
 public:
  virtual ~DoorKit() = default;

  // ---- before and at start ----
  virtual KitSetup& setup() = 0;
  // Reads the configuration file (kit keywords applied, the rest handed to
  // the keyword handler), calls the caller-information reader, opens the line.
  virtual void start() = 0;
  virtual bool started() const = 0;
  virtual const KitConfig& config() const = 0;
  virtual const CallerData& caller() const = 0;
  virtual CallerData& caller() = 0;
  virtual void set_before_exit(std::function<void()> callback) = 0;

  // ---- output ----
  // printf formatting first, then colour descriptions between delimiters.
  virtual void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // The same colour handling without printf formatting.
  virtual void print(std::string_view text) = 0;
  virtual void set_colour_delimiter(char delimiter) = 0;
  virtual char colour_delimiter() const = 0;
  virtual void put_char(char c) = 0;
  virtual void repeat_char(char c, int count) = 0;
  virtual void display(std::string_view bytes) = 0;           // raw bytes
  virtual void display_emulated(std::string_view bytes) = 0;  // ANSI interpreted
  virtual void clear_screen() = 0;
  virtual void clear_to_end_of_line() = 0;
  virtual void set_cursor(int row, int col) = 0;  // 1-based; ANSI only
  virtual void set_attribute(Attr attr) = 0;
  virtual Attr attribute() const = 0;
  virtual void set_status_line(std::string_view text) = 0;
  // While output is held, what is printed gathers and goes to the line in
  // one piece when the door next waits (for a key, in a sleep, on a
  // command), when the last hold ends, or once a few screenfuls have
  // gathered. Holds nest.
  virtual void hold_output(bool held) { (void)held; }
  virtual bool send_file(const std::string& path) = 0;  // .RIP/.ANS/.ASC as they are

  // ---- input ----
  virtual int get_key(bool wait) = 0;  // 0 when nothing waits and !wait
  virtual void clear_key_buffer() = 0;
  virtual char get_answer(std::string_view choices) = 0;
  // Echoes keys in [lowest, highest] (never control keys) until Enter, at
  // most max_length of them; Backspace and Delete erase. No line end is
  // printed after Enter.
  virtual std::string input_string(int max_length, unsigned char lowest, unsigned char highest) = 0;
  // The field is as wide as the template (see field_template). Enter
  // accepts; with next_previous Tab and Down end with Next, Shift-Tab and Up
  // with Previous; with escape_cancels Escape ends with Cancelled and leaves
  // the text as it was.
  virtual EditEnd edit_field(std::string& text, const std::string& templ, int row, int col,
                             Attr normal, Attr selected, char fill, EditFieldOptions options) = 0;

  // ---- windows and screens ----
  virtual void draw_box(int left, int top, int right, int bottom, Attr attr) = 0;
  virtual WindowHandle window_create(int left, int top, int right, int bottom,
                                     std::string_view title, Attr border, Attr title_attr,
                                     Attr inside) = 0;
  virtual void window_remove(const WindowHandle& window) = 0;
  virtual ScreenSnapshot save_screen() = 0;
  virtual void restore_screen(const ScreenSnapshot& snapshot) = 0;
  // Items separated by '|', '^' before each hot key; 1-based choice, 0 on Escape.
  virtual int popup_menu(std::string_view title, std::string_view items, int row, int col) = 0;

  // ---- line, time, log, processes ----
  virtual bool carrier() = 0;
  virtual KitError last_error() const = 0;
  virtual bool has_ansi() const = 0;
  virtual bool has_rip() const = 0;
  virtual void log(std::string_view line) = 0;
  virtual void logf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual bool run_command(const std::string& command_line) = 0;
  // Monotonic milliseconds and a plain sleep, so that timing code can run on
  // a scripted clock in tests.
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
  // Asks that a write by another process to the file at `path` end
  // wait_key_or_change; says how such writes will be seen.
  virtual FileWatch watch_file(const std::string& path) {
    (void)path;
    return FileWatch::Unsupported;
  }
  // Waits up to timeout_ms (negative: no limit) for a key or a change of a
  // watched file, ending the door on time-up or carrier loss as get_key does.
  virtual KeyOrChange wait_key_or_change(int timeout_ms) {
    (void)timeout_ms;
    return {get_key(false), false};
  }
  // Milliseconds until the caller's minutes left next go down by one;
  // negative when they are not counted down.
  virtual int ms_until_minutes_left_change() { return -1; }
  // True once after the sysop or caller pressed Ctrl-Break (SIGINT/SIGQUIT).
  virtual bool take_break() = 0;
  // Ends the door: runs the before-exit callback once, restores the terminal
  // and ends the process with errorlevel % 256. Returns only when an exit is
  // already under way (so the before-exit callback can finish its work); a
  // non-zero errorlevel given then replaces the one the door ends with.
  virtual void exit(int errorlevel, bool hang_up) = 0;
};

// Holds the kit's output for as long as it lives (see hold_output).
class HeldOutput {
 public:
  explicit HeldOutput(DoorKit& kit) : kit_(kit) { kit_.hold_output(true); }
  ~HeldOutput() { kit_.hold_output(false); }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

 private:
  DoorKit& kit_;
};

// The kit on the caller's real line (standard input and output).
std::unique_ptr<DoorKit> make_door_kit();

}  // namespace kes
