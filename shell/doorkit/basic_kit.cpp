/*
 * Runs one caller's session over a KitLine for either kit type: start reads the configuration,
 * lets the caller-info reader fill setup_, then opens the line and sets the time deadline. Most
 * public calls first run ensure_started and check_line, so a dropped line, a signal or used-up
 * time ends the visit before anything else happens. Output passes through emit, which follows
 * escape sequences with tracker_ and the screen state with shadow_, and gathers bytes in pending_
 * until flush writes them. Input goes from pump_line into decoder_, and next_key takes keys from
 * there within the time limit. end_door is the single exit path: it flushes, runs before_exit,
 * resets the colour, closes the line and ends the process.
 */
#include "shell/doorkit/basic_kit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <utility>

#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/output_encoding.h"
#include "shell/doorkit/scripted_kit.h"
#include "shell/doorkit/file_text.h"

namespace kes {
namespace {

// The screen size for clamping and cell indexes; a cell of row r and column c sits at (r - 1) *
// kCols + (c - 1).
constexpr int kRows = VirtualScreen::kRows;
constexpr int kCols = VirtualScreen::kCols;
// Turns the caller's minutes_left into the millisecond deadline, and back again.
constexpr std::int64_t kMsPerMinute = 60'000;
// How long a wait for a key or a change lasts once the line has gone (an
// exit under way), so that whoever waits does not spin.
constexpr int kLineGoneWaitMs = 55;
// ASCII DEL; is_erase_key treats it like backspace.
constexpr int kDelete = 127;
// Enough for any screen; a larger count is a mistake, not a drawing.
constexpr int kLongestRepeat = kRows * kCols * 4;
// Screen files are a few kilobytes; this only guards against the absurd.
constexpr std::size_t kLargestSentFile = 4 << 20;
// Ctrl-Z; send_file cuts a file at its first one.
constexpr char kDosEndOfFile = 0x1A;
// A flood of keys must not keep the key buffer clearing for ever.
constexpr int kMostReadsWhenClearing = 64;
// Held output goes out once this much has gathered: a few full screens.
constexpr std::size_t kMostHeldOutputBytes = 16 * 1024;
// A popup also needs a top and a bottom border row, so parse_popup_items stops after this many
// items.
constexpr int kMostPopupItems = kRows - 2;

// Popup colours: border, title, plain item and its hot key, then the highlighted item and its hot
// key.
constexpr Attr kPopupBorder = 0x09;
constexpr Attr kPopupTitle = 0x0B;
constexpr Attr kPopupItem = 0x03;
constexpr Attr kPopupHotKey = 0x0F;
constexpr Attr kPopupBar = 0x1F;
constexpr Attr kPopupBarHotKey = 0x1E;

// The colour reset on the way out may wait this long for a stuck terminal.
constexpr int kLastWriteMs = 250;

// check_time sends this with emit, not print, so that it does not run check_line and check_time
// again.
constexpr const char* kTimeUpNotice = "\r\n\r\nYour time for this visit is used up.  Goodbye!\r\n";

// Both codes erase one character, in read_echoed_line and in edit_field.
bool is_erase_key(int key) { return key == kKeyBackspace || key == kDelete; }

// Lowers only ASCII A to Z, with no locale; special keys above 255 and all other bytes pass
// through unchanged, so hot keys and answers match whatever their case.
int fold_case(int key) {
  return (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
}

// Bytes a terminal would act on instead of drawing; never sent as a cell.
unsigned char drawable(unsigned char c) { return is_terminal_control(c) ? ' ' : c; }

// A cell is blank when its byte is a space or NUL and the upper four bits of its attribute are
// zero; restore_screen skips blank cells at the ends of rows. Example: 0x0720 gives byte ' ' and
// attribute 0x07, so it is blank; 0x1720 gives attribute 0x17 and is not.
bool blank_cell(std::uint16_t cell) {
  const unsigned char c = static_cast<unsigned char>(cell & 0xFF);
  const Attr attr = static_cast<Attr>(cell >> 8);
  return (c == ' ' || c == 0) && (attr & 0xF0) == 0;
}

// Formats in two passes: the first vsnprintf, on a copy of the va_list because a pass uses it up,
// measures the text; the second writes it. A format that gives no text, or fails, yields an empty
// string. Example: "%d" with 42 measures 2, fills a 3-byte buffer including the NUL, then resizes
// to 2.
std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Only byte keys from 32 to 255 can be typed into a field. A '9' in the template takes a digit, an
// 'A' takes a letter or a space, and any other template character takes any such key.
bool template_allows(char kind, int key) {
  if (key < 32 || key > 255) return false;
  switch (kind) {
    case '9':
      return key >= '0' && key <= '9';
    case 'A':
      return key == ' ' || std::isalpha(key);
    default:
      return true;
  }
}

// One popup entry: its label with the '^' markers removed, and its hot key, if it has one.
struct PopupItem {
  std::string label;
  int hot_key = 0;      // folded to lower case; 0 = none
  int hot_offset = -1;  // where the hot key sits in the label
};

// The index of the item whose hot key `key` is, case ignored; -1 for none.
int hot_key_index(const std::vector<int>& hot_keys, int key) {
  // Special keys above 255 never match. A zero entry marks an item with no hot key, so it matches
  // nothing, not even key 0.
  if (key > 255) return -1;
  for (std::size_t i = 0; i < hot_keys.size(); ++i) {
    if (hot_keys[i] != 0 && hot_keys[i] == fold_case(key)) return static_cast<int>(i);
  }
  return -1;
}

// Splits on '|' and takes the character after the first '^' of each item as its hot key; later '^'
// characters are dropped. Example: "^Open|^Quit" gives "Open" and "Quit" with hot keys 'o' and
// 'q', both at offset 0. Because the loop runs while start <= size, an empty string gives one
// empty item and a trailing '|' gives a trailing empty item.
std::vector<PopupItem> parse_popup_items(std::string_view items) {
  std::vector<PopupItem> parsed;
  std::size_t start = 0;
  while (start <= items.size() && parsed.size() < static_cast<std::size_t>(kMostPopupItems)) {
    std::size_t end = items.find('|', start);
    if (end == std::string_view::npos) end = items.size();
    PopupItem item;
    const std::string_view text = items.substr(start, end - start);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '^' && i + 1 < text.size() && item.hot_key == 0) {
        item.hot_offset = static_cast<int>(item.label.size());
        item.hot_key = fold_case(static_cast<unsigned char>(text[i + 1]));
        continue;
      }
      if (text[i] != '^') item.label += text[i];
    }
    parsed.push_back(std::move(item));
    start = end + 1;
  }
  return parsed;
}

}  // namespace

// The kit owns the line from construction on; nothing is opened until start.
template <class I>
BasicKit<I>::BasicKit(std::unique_ptr<KitLine> line) : line_(std::move(line)) {}

template <class I>
BasicKit<I>::~BasicKit() {
  // Only a session that never reached end_door still has its line open here; end_door clears
  // line_open_, so the line is never closed twice.
  if (line_open_) {
    flush();
    line_->close();
  }
}

// ---------------------------------------------------------------- start

template <class I>
void BasicKit<I>::start() {
  // Runs once. The order matters: open_line reads setup_.local_mode and setup_.caller, which the
  // caller-info reader may have filled from the configuration just read.
  if (started_) return;
  started_ = true;
  read_configuration();
  if (setup_.caller_info_reader) setup_.caller_info_reader(setup_);
  open_line();
}

template <class I>
void BasicKit<I>::ensure_started() {
  // The lazy start behind most public calls, so a program may skip start.
  if (!started_) start();
}

template <class I>
void BasicKit<I>::read_configuration() {
  // Fills config_; log_path and log read the log file name and the logging switch from it.
  read_configuration_file(setup_.config_file, config_, setup_.keyword_handler);
}

template <class I>
void BasicKit<I>::open_line() {
  line_->open();
  line_open_ = true;
  // One choice covers both directions: emit converts drawn bytes for output, and the decoder reads
  // UTF-8 input.
  utf8_ = wants_utf8_output();
  decoder_.set_utf8_input(utf8_);
  // The sysop's own sessions (CONFIG, view) have no caller and no time limit.
  timed_ = !setup_.local_mode;
  // minutes_written_ keeps the minutes_left the deadline was built from, so update_minutes_left
  // can see what the program changed since. Example: 30 minutes at now_ms 1,000 gives a deadline
  // of 1,801,000.
  minutes_written_ = setup_.caller.minutes_left;
  deadline_ms_ = static_cast<std::int64_t>(line_->now_ms()) + minutes_written_ * kMsPerMinute;
  if (!setup_.local_mode) logf("%s: %s entered", setup_.program_name.c_str(), setup_.caller.name.c_str());
}

template <class I>
void BasicKit<I>::set_before_exit(std::function<void()> callback) {
  setup_.before_exit = std::move(callback);
}

// ---------------------------------------------------------------- the line

template <class I>
void BasicKit<I>::collect_signals() {
  // A break is recorded even during an exit. When a hang-up and a terminate arrive together, the
  // hang-up goes first; end_door sets exiting_, so the second lose_carrier returns at once and the
  // carrier-lost errorlevel stands.
  const unsigned signals = line_->take_signals();
  if (signals & kSignalBreak) break_pending_ = break_unslept_ = true;
  if (exiting_) return;
  if (signals & kSignalHangup) lose_carrier(KitError::CarrierLost, kExitCarrierLost, "Hang-up signal: the caller's line was dropped");
  if (signals & kSignalTerminate) lose_carrier(KitError::CarrierLost, kExitTerminated, "Terminate signal: ending the visit");
}

template <class I>
void BasicKit<I>::check_line() {
  // Does nothing before start or during an exit, so calls made from the before_exit callback
  // cannot start a second exit.
  if (!started_ || exiting_) return;
  collect_signals();
  // line_dead_ is set by flush, pump_line or run_command when the line fails.
  if (line_dead_) lose_carrier(KitError::CarrierLost, kExitCarrierLost, "Carrier lost: the caller's line was dropped");
  if (output_late_) {
    // The caller's time ran out while his terminal took nothing.
    check_time();
    output_late_ = false;  // the program granted more time meanwhile
  }
}

template <class I>
void BasicKit<I>::update_minutes_left() {
  // Untimed sessions keep their minutes_left untouched.
  if (!timed_) return;
  // The program may grant or take time by changing minutes_left.
  deadline_ms_ += static_cast<std::int64_t>(setup_.caller.minutes_left - minutes_written_) * kMsPerMinute;
  // Example: minutes_written_ 10 and minutes_left raised to 15 by the program move the deadline
  // 300,000 ms later.
  const std::int64_t remaining = deadline_ms_ - static_cast<std::int64_t>(line_->now_ms());
  // Rounds up: 61,000 ms left gives (61,000 + 59,999) / 60,000 = 2 minutes, 60,000 ms gives 1, and
  // nothing left gives 0.
  const std::int64_t minutes = remaining <= 0 ? 0 : (remaining + kMsPerMinute - 1) / kMsPerMinute;
  minutes_written_ = static_cast<int>(std::min<std::int64_t>(minutes, INT_MAX));
  // Both values now agree, so the next call adds no change to the deadline unless the program
  // alters minutes_left again.
  setup_.caller.minutes_left = minutes_written_;
}

template <class I>
void BasicKit<I>::check_time() {
  // update_minutes_left runs first, so time the program granted just now counts before the
  // deadline is compared.
  if (!started_ || exiting_ || !timed_) return;
  update_minutes_left();
  if (static_cast<std::int64_t>(line_->now_ms()) < deadline_ms_) return;
  error_ = KitError::TimeUp;
  // This notice, the log line and the TimeUp error mark the one way a visit ends on time alone.
  emit(kTimeUpNotice);
  flush();  // a terminal that takes nothing holds it no longer: the time is up
  log("Time used up: ending the visit");
  end_door(kExitTimeUp, true);
}

template <class I>
int BasicKit<I>::ms_until_deadline() {
  // -1 means no limit; next_key and wait_key_or_change pass it through as an unbounded wait.
  if (exiting_ || !timed_) return -1;
  const std::int64_t remaining = deadline_ms_ - static_cast<std::int64_t>(line_->now_ms());
  // Clamped to 0 from below, so a deadline that has passed gives a zero timeout rather than a
  // negative one.
  return static_cast<int>(std::clamp<std::int64_t>(remaining, 0, INT_MAX));
}

template <class I>
void BasicKit<I>::lose_carrier(KitError error, int errorlevel, std::string_view why) {
  if (exiting_) return;
  error_ = error;
  line_dead_ = true;
  pending_.clear();
  log(why);
  end_door(errorlevel, true);
}

template <class I>
void BasicKit<I>::end_door(int errorlevel, bool hang_up) {
  if (exiting_) return;  // an exit is under way
  exiting_ = true;
  exit_errorlevel_ = errorlevel;
  // Flushing before the callback sends the program's last output in order ahead of anything the
  // callback prints.
  flush();
  if (started_) {
    // The host gets back only the minutes the caller has not used, however
    // the visit ends (a wait may have lasted many minutes).
    if (line_open_) update_minutes_left();
    // A copy: the callback may replace itself while it runs.
    std::function<void()> callback = setup_.before_exit;
    // The copy is taken and run only once per exit, because exiting_ makes any further end_door
    // return at the top.
    if (callback) {
      ++before_exit_runs_;
      callback();
    }
  }
  // Sends whatever the callback printed.
  flush();
  reset_colour_for_exit();
  // From here on emit does nothing.
  ended_ = true;
  if (line_open_) {
    line_open_ = false;
    line_->close();
  }
  if (started_) logf("Exiting with errorlevel %d", exit_errorlevel_);
  // Reads the member, not the argument, so an errorlevel set by exit during the callback wins. The
  // value is reduced to 0..255 even when negative: -1 gives 255 and 300 gives 44.
  line_->end_process(((exit_errorlevel_ % 256) + 256) % 256, hang_up);
}

template <class I>
void BasicKit<I>::exit(int errorlevel, bool hang_up) {
  // After a finished exit, a further exit goes straight to end_process with its own errorlevel.
  if (ended_) line_->end_process(((errorlevel % 256) + 256) % 256, hang_up);
  if (exiting_) {
    // A failure found while the door is already ending decides its errorlevel.
    if (errorlevel != 0) exit_errorlevel_ = errorlevel;
    return;
  }
  end_door(errorlevel, hang_up);
}

template <class I>
bool BasicKit<I>::carrier() {
  // False once the line is dead or once either carrier error has been recorded.
  return !line_dead_ && error_ != KitError::CarrierLost && error_ != KitError::NoCarrier;
}

// ---------------------------------------------------------------- output

template <class I>
void BasicKit<I>::emit(std::string_view bytes) {
  if (ended_) return;
  while (!bytes.empty()) {
    // Text that needs no conversion skips the byte-by-byte path; the whole run is consumed, and
    // draw_printable's return is how many of its bytes are queued.
    if (tracker_.in_text()) {
      // Printable text, the bulk of every screen, goes out a run at a time.
      const std::size_t run = shadow_.printable_run(bytes);
      if (run > 0) {
        pending_.append(bytes.data(), shadow_.draw_printable(bytes.substr(0, run)));
        bytes.remove_prefix(run);
        continue;
      }
    }
    const char c = bytes.front();
    bytes.remove_prefix(1);
    const unsigned char byte = static_cast<unsigned char>(c);
    // The tracker advances on every byte, so escape sequences split across calls are still
    // followed.
    const bool drawn = tracker_.draws(byte);
    // Writing the last cell makes the caller's terminal scroll.
    if (drawn && shadow_.cursor_row() == kRows && shadow_.cursor_col() == kCols) continue;
    shadow_.feed(std::string_view(&c, 1));
    // Drawn bytes below 0x20 or from 0x7F up go out as drawn_byte_utf8 gives them when the caller
    // takes UTF-8; every other byte, including all escape-sequence bytes, goes out unchanged.
    if (drawn && utf8_ && (byte >= 0x7F || byte < 0x20)) {
      pending_ += drawn_byte_utf8(byte);
    } else {
      pending_ += c;
    }
  }
}

template <class I>
void BasicKit<I>::emit_attr(Attr attr) {
  attr_ = attr;
  if (has_ansi()) {
    if (ended_) {
      // nothing more goes out
    } else if (tracker_.in_text() && shadow_.between_sequences()) {
      // A whole colour change leaves both trackers where they were, and the
      // shadow takes the attribute itself below.
      append_sgr_change(pending_, wire_attr_, attr);
    } else {
      // Otherwise the sequence goes through emit, so the trackers stay right in the middle of
      // other escape sequences.
      emit(sgr_change(wire_attr_, attr));
    }
    wire_attr_ = attr;
  }
  shadow_.set_attr(attr);
}

template <class I>
void BasicKit<I>::emit_cursor(int row, int col) {
  // Without ANSI there is no cursor movement at all; otherwise out-of-range positions are clamped,
  // so row 0 goes to row 1.
  if (!has_ansi()) return;
  emit(cursor_to(std::clamp(row, 1, kRows), std::clamp(col, 1, kCols)));
}

template <class I>
void BasicKit<I>::emit_coloured(std::string_view text) {
  // for_each_colour_piece splits the text at delimiter_; colour pieces go to emit_attr, text
  // pieces to emit.
  for_each_colour_piece(text, delimiter_, [this](const ColourPiece& piece) {
    if (piece.is_colour) {
      emit_attr(piece.attr);
    } else {
      emit(piece.text);
    }
  });
}

template <class I>
void BasicKit<I>::emit_cell_run(int row, int from_col, int to_col,
                                const std::vector<std::uint16_t>& cells) {
  // Row and columns must lie on the screen, because the cell index below is not clamped.
  if (from_col > to_col) return;
  emit_cursor(row, from_col);
  for (int col = from_col; col <= to_col; ++col) {
    const std::uint16_t cell = cells[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
    // emit_attr sends only what differs from the last attribute, so a run of one colour costs a
    // single change.
    emit_attr(static_cast<Attr>(cell >> 8));
    const char c = static_cast<char>(drawable(static_cast<unsigned char>(cell & 0xFF)));
    emit(std::string_view(&c, 1));
  }
}

template <class I>
void BasicKit<I>::hold_output(bool held) {
  // The holds nest and never drop below zero; only the last release flushes. Example: hold, hold,
  // release leaves 1 and sends nothing.
  output_holds_ = std::max(0, output_holds_ + (held ? 1 : -1));
  if (output_holds_ == 0) flush();
}

template <class I>
void BasicKit<I>::output_done() {
  // While held, output is sent only once 16 KiB have gathered.
  if (output_holds_ > 0 && pending_.size() < kMostHeldOutputBytes) return;
  flush();
}

template <class I>
void BasicKit<I>::flush() {
  if (pending_.empty()) return;
  // When the line is dead, closed or late, the queued bytes are thrown away instead of written.
  if (!line_dead_ && line_open_ && !output_late_) {
    // A timed visit's write gives up at the deadline; during an exit, or without a time limit, -1
    // is passed instead.
    const std::int64_t give_up_at = timed_ && !exiting_ ? deadline_ms_ : -1;
    switch (line_->write(pending_, give_up_at)) {
      case LineWrite::Done:
      case LineWrite::Signal:  // the next check of the line ends the visit
        break;
      case LineWrite::Closed:
        // line_gone_ also stops reset_colour_for_exit from trying the line.
        line_dead_ = line_gone_ = true;
        break;
      case LineWrite::Stuck:
        line_dead_ = line_gone_ = true;
        log("The caller's terminal took no output for a minute");
        break;
      case LineWrite::Late:
        output_late_ = true;
        break;
    }
  }
  // Cleared in every case, so output that failed is never retried.
  pending_.clear();
  line_->output_sent();
}

// A local sysop's shell gets its terminal back in plain colours. Only a
// line that may still be there is tried, and not for long.
template <class I>
void BasicKit<I>::reset_colour_for_exit() {
  // Skipped without ANSI, or when the last write was late or the line has gone.
  if (!line_open_ || line_gone_ || output_late_ || !has_ansi()) return;
  if (!wire_attr_ || *wire_attr_ == kPlainAttr) return;
  wire_attr_ = kPlainAttr;
  // Written directly, past pending_ and both trackers, and given at most kLastWriteMs to complete.
  line_->write(kAnsiResetAttributes, static_cast<std::int64_t>(line_->now_ms()) + kLastWriteMs);
}

template <class I>
void BasicKit<I>::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  print(text);
}

template <class I>
void BasicKit<I>::print(std::string_view text) {
  // The order shared by the output calls: start if needed, let check_line end the visit, queue the
  // output, then send it unless held.
  ensure_started();
  check_line();
  emit_coloured(text);
  output_done();
}

template <class I>
void BasicKit<I>::put_char(char c) {
  ensure_started();
  check_line();
  emit(std::string_view(&c, 1));
  output_done();
}

template <class I>
void BasicKit<I>::repeat_char(char c, int count) {
  ensure_started();
  check_line();
  // Zero or negative counts send nothing; larger ones are cut to kLongestRepeat.
  if (count > 0) emit(std::string(static_cast<std::size_t>(std::min(count, kLongestRepeat)), c));
  output_done();
}

template <class I>
void BasicKit<I>::display(std::string_view bytes) {
  ensure_started();
  check_line();
  emit(bytes);
  // Escape sequences in the bytes may have changed the colour.
  attr_ = shadow_.attr();
  if (has_ansi()) wire_attr_ = attr_;
  output_done();
}

template <class I>
void BasicKit<I>::display_emulated(std::string_view bytes) {
  // A caller without ANSI gets only the text; the sequences are removed.
  if (has_ansi()) {
    display(bytes);
  } else {
    display(strip_escape_sequences(bytes));
  }
}

template <class I>
void BasicKit<I>::clear_screen() {
  ensure_started();
  check_line();
  // A plain-text caller's terminal clears on form feed.
  emit(has_ansi() ? kAnsiClearScreen : std::string_view("\f"));
  output_done();
}

template <class I>
void BasicKit<I>::clear_to_end_of_line() {
  ensure_started();
  check_line();
  // With no ANSI nothing is sent, since a plain terminal has no way to clear part of a line.
  if (has_ansi()) emit(kAnsiClearToEndOfLine);
  output_done();
}

template <class I>
void BasicKit<I>::set_cursor(int row, int col) {
  ensure_started();
  check_line();
  emit_cursor(row, col);
  output_done();
}

template <class I>
void BasicKit<I>::set_attribute(Attr attr) {
  ensure_started();
  check_line();
  emit_attr(attr);
  output_done();
}

template <class I>
void BasicKit<I>::set_status_line(std::string_view text) {
  // Remote callers see the door's own screens only; the text is kept.
  setup_.status_line = std::string(text);
}

template <class I>
bool BasicKit<I>::send_file(const std::string& path) {
  ensure_started();
  check_line();
  std::optional<std::string> read = read_file_prefix(path, kLargestSentFile);
  if (!read) return false;
  std::string& bytes = *read;
  // DOS text files end at Ctrl-Z; what follows (a SAUCE record) is no picture.
  bytes.resize(std::min(bytes.find(kDosEndOfFile), bytes.size()));
  display(bytes);
  return true;
}

// ---------------------------------------------------------------- input

template <class I>
bool BasicKit<I>::pump_line(int timeout_ms, bool changes) {
  // Returns true only when bytes arrived; every other outcome records what happened in a flag.
  if (line_dead_ || !line_open_) return false;
  std::string bytes;
  // read_or_change also wakes on a watched-file change; only wait_key_or_change asks for it.
  switch (changes ? line_->read_or_change(bytes, timeout_ms) : line_->read(bytes, timeout_ms)) {
    case LineRead::Data:
      decoder_.feed(bytes, line_->now_ms());
      // The decoder stops waiting for more bytes (see next_key), because this line delivers whole
      // keys.
      if (line_->reads_whole_keys()) decoder_.stop_waiting();
      return true;
    case LineRead::Timeout:
      return false;
    case LineRead::Closed:
      line_dead_ = line_gone_ = true;
      return false;
    case LineRead::Signal:
      // A signal may end the visit here, through lose_carrier.
      collect_signals();
      return false;
    case LineRead::Changed:
      // Consumed by wait_key_or_change.
      change_seen_ = true;
      return false;
  }
  return false;
}

template <class I>
int BasicKit<I>::next_key(bool wait) {
  for (;;) {
    int key = decoder_.next(line_->now_ms());
    if (key != kKeyNone) return key;
    if (line_dead_) {
      // Keys that came before the line went are still the caller's.
      decoder_.stop_waiting();
      key = decoder_.next(line_->now_ms());
      if (key != kKeyNone) return key;
      check_line();
      // check_line ends the visit first; this return happens only when end_process comes back
      // because an exit is already under way.
      return kKeyNone;  // only while an exit is under way
    }
    check_time();
    if (!wait) {
      pump_line(0);
      key = decoder_.next(line_->now_ms());
      // A line that died during the read sends the loop back to the dead-line branch, which takes
      // the keys still buffered.
      if (key != kKeyNone || !line_dead_) return key;
      continue;
    }
    // The wait ends at the deadline, or sooner when the decoder is waiting, so next is asked again
    // once that wait is over. Example: deadline 90,000 ms away and the decoder's wait ending in 50
    // ms gives a 50 ms read.
    int timeout = ms_until_deadline();
    if (decoder_.waiting()) {
      const std::uint64_t now = line_->now_ms();
      const std::uint64_t ends = decoder_.wait_ends_ms();
      const int wait_left = ends > now ? static_cast<int>(std::min<std::uint64_t>(ends - now, INT_MAX)) : 0;
      timeout = timeout < 0 ? wait_left : std::min(timeout, wait_left);
    }
    pump_line(timeout);
  }
}

template <class I>
int BasicKit<I>::get_key(bool wait) {
  ensure_started();
  check_line();
  // Held output waits for nothing but a wait.
  if (wait) {
    // A waiting read flushes even held output, so the caller sees the screen before answering; a
    // non-waiting one respects the holds.
    flush();
  } else {
    output_done();
  }
  if (ended_) {
    // After the exit has finished a wait cannot be served, so the process ends instead of looping.
    if (wait) line_->end_process(kExitCarrierLost, true);
    return kKeyNone;
  }
  return next_key(wait);
}

template <class I>
void BasicKit<I>::clear_key_buffer() {
  ensure_started();
  check_line();
  flush();
  // Drains at most kMostReadsWhenClearing reads, stopping at the first one that brings nothing.
  for (int reads = 0; reads < kMostReadsWhenClearing && pump_line(0); ++reads) {
  }
  decoder_.reset();
  line_->input_cleared();
  // Checked again because a read above may have found the line closed or a signal.
  check_line();
}

template <class I>
char BasicKit<I>::get_answer(std::string_view choices) {
  // No choices means nothing could match, so 0 is returned at once.
  if (choices.empty()) return 0;
  for (;;) {
    const int key = get_key(true);
    if (key == kKeyNone) return 0;
    // Special keys never match a choice.
    if (key > 255) continue;
    for (char choice : choices) {
      // The choice is returned as written, so with choices "YN" the key 'y' returns 'Y'.
      if (fold_case(static_cast<unsigned char>(choice)) == fold_case(key)) return choice;
    }
  }
}

template <class I>
std::string BasicKit<I>::read_echoed_line(const std::function<bool(std::size_t at, int key)>& allows,
                                          bool& entered) {
  std::string text;
  entered = false;
  for (;;) {
    const int key = get_key(true);
    if (key == kKeyNone) return text;
    if (key == kKeyEnter) {
      entered = true;
      return text;
    }
    if (is_erase_key(key)) {
      if (!text.empty()) {
        text.pop_back();
        // Backspace, space, backspace rubs out the echoed character on the terminal.
        emit("\b \b");
        flush();
      }
      continue;
    }
    if (!allows(text.size(), key)) continue;
    const char c = static_cast<char>(key);
    text += c;
    emit(std::string_view(&c, 1));
    flush();
  }
}

template <class I>
std::string BasicKit<I>::input_string(int max_length, unsigned char lowest, unsigned char highest) {
  bool entered = false;
  return read_echoed_line(
      [&](std::size_t at, int key) {
        return key >= 32 && key <= 255 && key >= lowest && key <= highest &&
               static_cast<int>(at) < max_length;
      },
      entered);
}

template <class I>
void BasicKit<I>::draw_field(const std::string& text, int width, int row, int col, Attr attr, char fill) {
  emit_cursor(row, col);
  emit_attr(attr);
  std::string shown;
  for (int i = 0; i < width; ++i) {
    shown += i < static_cast<int>(text.size())
                 ? static_cast<char>(drawable(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])))
                 : static_cast<char>(drawable(static_cast<unsigned char>(fill)));
  }
  emit(shown);
}

template <class I>
EditEnd BasicKit<I>::edit_field(std::string& text, const std::string& templ, int row, int col,
                                Attr normal, Attr selected, char fill, EditFieldOptions options) {
  ensure_started();
  check_line();
  // Without cursor movement the field becomes plain echoed line input.
  if (!has_ansi()) return edit_field_plain(text, templ);
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  // The field is no wider than the template and never runs past the right edge: at col = kCols - 2
  // it holds at most 3 characters.
  const int width = std::min(static_cast<int>(templ.size()), kCols - col + 1);
  // An empty template, or no room at all, accepts at once and leaves text as it was.
  if (width <= 0) return EditEnd::Accepted;
  const Attr attr_before = attr_;
  // With edit_existing the old text, cut to the field width, is the starting point; otherwise
  // editing starts empty.
  std::string buffer = options.edit_existing ? text.substr(0, static_cast<std::size_t>(width)) : std::string();
  // cursor always stays between 0 and buffer.size(), and the buffer is never wider than the field.
  int cursor = static_cast<int>(buffer.size());
  std::optional<EditEnd> end;
  while (!end) {
    draw_field(buffer, width, row, col, selected, fill);
    // A full buffer puts the cursor on the last cell, because the position after it lies outside
    // the field.
    emit_cursor(row, col + std::min(cursor, width - 1));
    flush();
    const int key = get_key(true);
    if (key == kKeyNone) {
      end = EditEnd::Cancelled;
    } else if (key == kKeyEnter) {
      end = EditEnd::Accepted;
    } else if ((key == kKeyTab || key == kKeyDown) && options.next_previous) {
      end = EditEnd::Next;
    } else if ((key == kKeyShiftTab || key == kKeyUp) && options.next_previous) {
      end = EditEnd::Previous;
    } else if (key == kKeyEscape && options.escape_cancels) {
      end = EditEnd::Cancelled;
    } else if (key == kKeyLeft) {
      cursor = std::max(0, cursor - 1);
    } else if (key == kKeyRight) {
      cursor = std::min(static_cast<int>(buffer.size()), cursor + 1);
    } else if (is_erase_key(key)) {
      if (cursor > 0) buffer.erase(static_cast<std::size_t>(--cursor), 1);
    } else if (static_cast<int>(buffer.size()) < width &&
               template_allows(templ[static_cast<std::size_t>(cursor)], key)) {
      buffer.insert(static_cast<std::size_t>(cursor++), 1, static_cast<char>(key));
    }
  }
  // A cancelled edit leaves text alone and redraws its old value in the normal colour.
  if (*end != EditEnd::Cancelled) text = buffer;
  const std::string& shown = *end == EditEnd::Cancelled ? text : buffer;
  draw_field(shown, width, row, col, normal, ' ');
  emit_cursor(row, col + std::min(static_cast<int>(shown.size()), width - 1));
  // The attribute in force before editing is put back, so the program's next output keeps its
  // colour.
  emit_attr(attr_before);
  flush();
  return *end;
}

template <class I>
EditEnd BasicKit<I>::edit_field_plain(std::string& text, const std::string& templ) {
  bool entered = false;
  const std::string typed = read_echoed_line(
      [&](std::size_t at, int key) { return at < templ.size() && template_allows(templ[at], key); },
      entered);
  if (!entered) return EditEnd::Cancelled;
  text = typed;
  return EditEnd::Accepted;
}

// ---------------------------------------------------------------- windows

template <class I>
void BasicKit<I>::draw_frame(int left, int top, int right, int bottom, Attr border, Attr inside) {
  // frame_chars by position: 0, 1 and 2 make the top row, 3 and 7 the left and right sides, and 4,
  // 6 and 5 the bottom row from left to right.
  const auto& frame = setup_.frame_chars;
  // Callers pass only boxes with right > left (Box::drawable), so this never goes negative.
  const auto inner = static_cast<std::size_t>(right - left - 1);
  emit_cursor(top, left);
  emit_attr(border);
  emit(std::string(1, static_cast<char>(frame[0])) + std::string(inner, static_cast<char>(frame[1])) +
       std::string(1, static_cast<char>(frame[2])));
  for (int row = top + 1; row < bottom; ++row) {
    emit_cursor(row, left);
    emit_attr(border);
    emit(std::string(1, static_cast<char>(frame[3])));
    emit_attr(inside);
    emit(std::string(inner, ' '));
    emit_attr(border);
    emit(std::string(1, static_cast<char>(frame[7])));
  }
  emit_cursor(bottom, left);
  emit_attr(border);
  emit(std::string(1, static_cast<char>(frame[4])) + std::string(inner, static_cast<char>(frame[6])) +
       std::string(1, static_cast<char>(frame[5])));
}

template <class I>
void BasicKit<I>::draw_title(int left, int top, int right, std::string_view title, Attr attr) {
  // Leaves a border cell and a pad space on each side. Example: left 10, right 29 gives width 20
  // and room 16; " Menu " is 6 cells and starts at column 10 + (20 - 6) / 2 = 17.
  const int room = right - left + 1 - 4;
  if (title.empty() || room <= 0) return;
  std::string label = " " + std::string(title.substr(0, static_cast<std::size_t>(room))) + " ";
  const int width = right - left + 1;
  emit_cursor(top, left + (width - static_cast<int>(label.size())) / 2);
  emit_attr(attr);
  for (char& c : label) c = static_cast<char>(drawable(static_cast<unsigned char>(c)));
  emit(label);
}

namespace {
// drawable needs at least two columns and two rows, room for the corners.
struct Box {
  int left, top, right, bottom;
  bool drawable() const { return right > left && bottom > top; }
};

// Each edge is clamped on its own and never swapped, so a reversed box stays undrawable.
Box clamp_box(int left, int top, int right, int bottom) {
  return {std::clamp(left, 1, kCols), std::clamp(top, 1, kRows), std::clamp(right, 1, kCols),
          std::clamp(bottom, 1, kRows)};
}
}  // namespace

template <class I>
void BasicKit<I>::draw_box(int left, int top, int right, int bottom, Attr attr) {
  ensure_started();
  check_line();
  const Box box = clamp_box(left, top, right, bottom);
  if (has_ansi() && box.drawable()) {
    draw_frame(box.left, box.top, box.right, box.bottom, attr, attr);
    emit_cursor(box.top + 1, box.left + 1);
  }
  flush();
}

template <class I>
ScreenSnapshot BasicKit<I>::save_screen() {
  ScreenSnapshot snapshot;
  snapshot.cells = shadow_.cells();
  snapshot.cursor_row = shadow_.cursor_row();
  snapshot.cursor_col = shadow_.cursor_col();
  snapshot.attr = attr_;
  return snapshot;
}

template <class I>
WindowHandle BasicKit<I>::window_create(int left, int top, int right, int bottom, std::string_view title,
                                        Attr border, Attr title_attr, Attr inside) {
  ensure_started();
  check_line();
  // The screen is saved before anything is drawn, so window_remove can repaint what the window
  // covers.
  auto window = std::make_shared<ScreenSnapshot>(save_screen());
  const Box box = clamp_box(left, top, right, bottom);
  window->left = box.left;
  window->top = box.top;
  window->right = box.right;
  window->bottom = box.bottom;
  // Without ANSI, or for a box too small, nothing is drawn, yet a handle is still returned for
  // window_remove.
  if (has_ansi() && box.drawable()) {
    draw_frame(box.left, box.top, box.right, box.bottom, border, inside);
    draw_title(box.left, box.top, box.right, title, title_attr);
    emit_cursor(box.top + 1, box.left + 1);
    emit_attr(inside);
  }
  flush();
  return window;
}

template <class I>
void BasicKit<I>::repaint(const ScreenSnapshot& snapshot, int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row) emit_cell_run(row, left, right, snapshot.cells);
  std::vector<std::uint16_t> cells = shadow_.cells();
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      const auto at = static_cast<std::size_t>((row - 1) * kCols + (col - 1));
      cells[at] = snapshot.cells[at];
    }
  }
  shadow_.set_cells(cells);
}

template <class I>
void BasicKit<I>::window_remove(const WindowHandle& window) {
  // A null handle, or a snapshot not the size of the screen, is ignored.
  if (!window || window->cells.size() != static_cast<std::size_t>(kRows * kCols)) return;
  ensure_started();
  check_line();
  const Box box = clamp_box(window->left, window->top, window->right, window->bottom);
  if (has_ansi() && box.drawable()) {
    repaint(*window, box.left, box.top, box.right, box.bottom);
    emit_cursor(window->cursor_row, window->cursor_col);
  }
  // The saved attribute comes back even on a plain terminal, where nothing was repainted.
  emit_attr(window->attr);
  flush();
}

template <class I>
void BasicKit<I>::restore_screen(const ScreenSnapshot& snapshot) {
  // A snapshot that is not the size of the screen is ignored.
  if (snapshot.cells.size() != static_cast<std::size_t>(kRows * kCols)) return;
  ensure_started();
  check_line();
  if (has_ansi()) {
    // The clear happens in kPlainAttr, and each row is drawn only up to its last non-blank cell: a
    // row whose cells past column 12 are blank is drawn from 1 to 12.
    emit_attr(kPlainAttr);
    emit(kAnsiClearScreen);
    for (int row = 1; row <= kRows; ++row) {
      int last = kCols;
      while (last >= 1 && blank_cell(snapshot.cells[static_cast<std::size_t>((row - 1) * kCols + last - 1)])) --last;
      if (last >= 1) emit_cell_run(row, 1, last, snapshot.cells);
    }
    emit_cursor(snapshot.cursor_row, snapshot.cursor_col);
  } else {
    // Without cursor movement the screen is drawn again from the top.
    emit("\f");
    // A row counts as blank only when every one of its cells is blank.
    auto row_blank = [&](int row) {
      for (int col = 1; col <= kCols; ++col) {
        if (!blank_cell(snapshot.cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)])) return false;
      }
      return true;
    };
    int last_row = kRows;
    while (last_row >= 1 && row_blank(last_row)) --last_row;
    for (int row = 1; row <= last_row; ++row) {
      std::string text;
      for (int col = 1; col <= kCols; ++col) {
        text += static_cast<char>(drawable(static_cast<unsigned char>(
            snapshot.cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)] & 0xFF)));
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // No line break after the last row drawn, so the terminal does not scroll past it.
      if (row < last_row) text += "\r\n";
      emit(text);
    }
  }
  // The shadow gets the snapshot itself, whatever this path could draw.
  shadow_.set_cells(snapshot.cells);
  emit_attr(snapshot.attr);
  flush();
}

template <class I>
int BasicKit<I>::popup_menu(std::string_view title, std::string_view items, int row, int col) {
  ensure_started();
  check_line();
  const std::vector<PopupItem> parsed = parse_popup_items(items);
  // No items means nothing to choose, and 0 is returned as for a cancel.
  if (parsed.empty()) return 0;
  std::vector<int> hot_keys;
  for (const PopupItem& item : parsed) hot_keys.push_back(item.hot_key);
  if (!has_ansi()) {
    std::vector<std::string> labels;
    for (const PopupItem& item : parsed) labels.push_back(item.label);
    return popup_plain(title, labels, hot_keys);
  }
  // Wide enough for the title with its padding and border gap, and for each label plus two, yet
  // never wider than the screen. Example: title "Go" and labels "Open" and "Quit" give 6.
  int inner = static_cast<int>(title.size()) + 4;
  for (const PopupItem& item : parsed) inner = std::max(inner, static_cast<int>(item.label.size()) + 2);
  inner = std::min(inner, kCols - 2);
  const int count = static_cast<int>(parsed.size());
  // The box is inner + 2 wide and count + 2 tall; the clamps keep it whole on the screen.
  const int left = std::clamp(col, 1, kCols - (inner + 2) + 1);
  const int top = std::clamp(row, 1, kRows - (count + 2) + 1);
  const WindowHandle window =
      window_create(left, top, left + inner + 1, top + count + 1, title, kPopupBorder, kPopupTitle, kPopupItem);

  auto draw_item = [&](int index, bool highlighted) {
    const PopupItem& item = parsed[static_cast<std::size_t>(index)];
    // One cell holds the leading space, so the label gets inner - 1 cells, cut or padded to
    // exactly that.
    std::string label = item.label.substr(0, static_cast<std::size_t>(inner - 1));
    label.resize(static_cast<std::size_t>(inner - 1), ' ');
    emit_cursor(top + 1 + index, left + 1);
    emit_attr(highlighted ? kPopupBar : kPopupItem);
    emit(" ");
    for (int i = 0; i < static_cast<int>(label.size()); ++i) {
      const bool hot = i == item.hot_offset;
      if (hot) emit_attr(highlighted ? kPopupBarHotKey : kPopupHotKey);
      emit(std::string(1, static_cast<char>(drawable(static_cast<unsigned char>(label[static_cast<std::size_t>(i)])))));
      if (hot) emit_attr(highlighted ? kPopupBar : kPopupItem);
    }
  };

  int selected = 0;
  for (int i = 0; i < count; ++i) draw_item(i, i == selected);
  int choice = -1;
  while (choice < 0) {
    emit_cursor(top + 1 + selected, left + 1);
    flush();
    const int key = get_key(true);
    // Hot keys are checked first, so an item whose hot key is '8' or '2' takes that key away from
    // moving the bar.
    const int hot = hot_key_index(hot_keys, key);
    int move = 0;
    if (hot >= 0) {
      choice = hot + 1;
    } else if (key == kKeyNone || key == kKeyEscape) {
      choice = 0;
    } else if (key == kKeyEnter) {
      choice = selected + 1;
    } else if (key == kKeyUp || key == '8') {  // the number pad without Num Lock
      move = -1;
    } else if (key == kKeyDown || key == '2') {
      move = 1;
    }
    if (move != 0) {
      draw_item(selected, false);
      // Wraps around: up from the first item goes to the last.
      selected = (selected + move + count) % count;
      draw_item(selected, true);
    }
  }
  // Returns 1 for the first item and 0 for Escape or a lost line.
  window_remove(window);
  return choice;
}

template <class I>
int BasicKit<I>::popup_plain(std::string_view title, const std::vector<std::string>& labels,
                             const std::vector<int>& hot_keys) {
  // Only hot keys choose an item here: Enter and the arrows are ignored, and an item without a hot
  // key cannot be picked.
  emit("\r\n");
  emit(title);
  emit("\r\n");
  for (const std::string& label : labels) {
    emit(label);
    emit("\r\n");
  }
  flush();
  for (;;) {
    const int key = get_key(true);
    if (key == kKeyNone || key == kKeyEscape) return 0;
    const int item = hot_key_index(hot_keys, key);
    if (item >= 0) return item + 1;
  }
}

// ---------------------------------------------------------------- log, time, processes

template <class I>
const std::string& BasicKit<I>::log_path() const {
  // A log file name from the configuration overrides the one in setup_.
  return config_.log_file_name.empty() ? setup_.log_file : config_.log_file_name;
}

template <class I>
void BasicKit<I>::log(std::string_view line) {
  // The logging switch in the configuration silences every log line.
  if (config_.disable_logging) return;
  line_->write_log(log_path(), line);
}

template <class I>
void BasicKit<I>::logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  log(text);
}

template <class I>
bool BasicKit<I>::run_command(const std::string& command_line) {
  ensure_started();
  check_line();
  // Flushing first keeps the door's output ahead of the command's.
  flush();
  // What the command prints is the sysop's, as on a local console: the log.
  const std::string output = config_.disable_logging ? std::string() : log_path();
  const CommandEnd end = line_->run_command(command_line, output);
  if (end.left_running) {
    logf("The caller's line ended while \"%s\" ran; it is left to finish on its own",
         command_line.c_str());
  }
  // A line lost during the command ends the visit through the check_line below.
  if (end.line_gone) line_dead_ = line_gone_ = true;
  check_line();
  // True only when the command finished by itself with status 0.
  return !end.left_running && end.status == 0;
}

template <class I>
std::uint64_t BasicKit<I>::now_ms() {
  return line_->now_ms();
}

template <class I>
void BasicKit<I>::sleep_ms(int ms) {
  ensure_started();
  check_line();
  flush();
  // Ctrl-Break ends the sleep it falls into (or the next one, when it came
  // between two); a break nobody takes must not turn every later sleep
  // into a busy loop.
  if (ms > 0 && !std::exchange(break_unslept_, false)) {
    line_->sleep_ms(ms);
    check_line();
    break_unslept_ = false;
  }
  check_time();
}

template <class I>
FileWatch BasicKit<I>::watch_file(const std::string& path) {
  ensure_started();
  // Needs only the line, so there is no check_line here.
  return line_->watch_file(path);
}

template <class I>
KeyOrChange BasicKit<I>::wait_key_or_change(int timeout_ms) {
  ensure_started();
  check_line();
  flush();
  // After the exit has finished, waiting would spin, so the process ends instead.
  if (ended_) line_->end_process(kExitCarrierLost, true);
  const std::uint64_t start = line_->now_ms();
  for (;;) {
    int key = decoder_.next(line_->now_ms());
    // Returns a key, a change with kKeyNone, or an empty result when timeout_ms has passed.
    if (key != kKeyNone) return {key, false};
    if (line_dead_) {
      // Keys that came before the line went are still the caller's.
      decoder_.stop_waiting();
      key = decoder_.next(line_->now_ms());
      if (key != kKeyNone) return {key, false};
      check_line();
      // Only while an exit is under way: no busy loop for the waiter.
      line_->sleep_ms(timeout_ms < 0 ? kLineGoneWaitMs : std::min(timeout_ms, kLineGoneWaitMs));
      return {};
    }
    check_time();
    if (std::exchange(change_seen_, false)) return {kKeyNone, true};
    // The timeout counts from the call, not from each read. Example: timeout_ms 1,000 with 400 ms
    // gone leaves 600, shortened further to the deadline and to the end of the decoder's wait.
    const std::uint64_t waited = line_->now_ms() - start;
    if (timeout_ms >= 0 && waited >= static_cast<std::uint64_t>(timeout_ms)) return {};
    int timeout = timeout_ms < 0 ? -1 : timeout_ms - static_cast<int>(waited);
    const int to_deadline = ms_until_deadline();
    if (to_deadline >= 0) timeout = timeout < 0 ? to_deadline : std::min(timeout, to_deadline);
    if (decoder_.waiting()) {
      const std::uint64_t now = line_->now_ms();
      const std::uint64_t ends = decoder_.wait_ends_ms();
      const int wait_left = ends > now ? static_cast<int>(std::min<std::uint64_t>(ends - now, INT_MAX)) : 0;
      timeout = timeout < 0 ? wait_left : std::min(timeout, wait_left);
    }
    pump_line(timeout, true);
  }
}

template <class I>
int BasicKit<I>::ms_until_minutes_left_change() {
  // -1 means minutes_left will not change by itself.
  if (!started_ || exiting_ || !timed_) return -1;
  update_minutes_left();
  const std::int64_t remaining = deadline_ms_ - static_cast<std::int64_t>(line_->now_ms());
  if (remaining <= 0) return 0;
  // The minutes left are the remaining time rounded up: they go down when
  // the remaining time reaches the next whole minute below it.
  return static_cast<int>((remaining - 1) % kMsPerMinute + 1);
}

template <class I>
bool BasicKit<I>::take_break() {
  // Signals are collected first, so a break that has arrived but was not yet seen still counts.
  if (started_) collect_signals();
  // A break taken here must not also skip the next sleep.
  break_unslept_ = false;
  return std::exchange(break_pending_, false);
}

// The member templates are defined only here, so each kit type that uses them is instantiated
// here.
template class BasicKit<DoorKit>;
template class BasicKit<ScriptedKit>;

}  // namespace kes
