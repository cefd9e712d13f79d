/*
 * Test kit. ScriptedLine plays a queue of key and event items against a fake clock and keeps the
 * output, log lines and commands. ScriptedKitImpl wraps it in BasicKit, and its methods fill or
 * read the line's public fields. The clock moves only through sleep_ms, set_clock_ms, waiting
 * reads that reach a timed item or time out, and waits for file changes. polled_empty_ and armed_
 * make a poll that follows an empty poll and a sleep take the next untimed key.
 */
#include "shell/doorkit/scripted_kit.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "shell/doorkit/basic_kit.h"

namespace kes {
namespace {

// A test's keys are typed by a caller who answers when the door waits: a
// waiting read takes the next key at once, and so does a poll that follows
// an empty poll and a sleep (the menus' polling key wait). A poll that
// merely looks whether keys wait (the terminal probe, the check for a key
// during a screen) sees only keys given with type_at whose time has come.
// Once the script is empty, a waiting read is a carrier loss, and so is
// polling for a minute of scripted time.
constexpr std::uint64_t kIdleWithoutKeysMs = 60'000;
// Counts polls as well as time, so that a loop polling an empty script without ever sleeping still
// ends.
constexpr int kIdlePollsWithoutKeys = 10'000;

// With no at_ms, the item is given when the door waits; with at_ms, it is given once the clock
// reaches that time. Event items made by line_event_at have empty bytes.
struct ScriptItem {
  std::optional<std::uint64_t> at_ms;
  std::string bytes;
  std::optional<LineEvent> event;  // instead of the bytes
};

// One item per key: an escape sequence stays whole.
std::vector<std::string> split_keys(std::string_view keys) {
  std::vector<std::string> units;
  std::size_t pos = 0;
  while (pos < keys.size()) {
    std::size_t end = pos + 1;
    if (keys[pos] == 27 && end < keys.size() && (keys[end] == '[' || keys[end] == 'O')) {
      ++end;
      if (keys[pos + 1] == 'O') {
        if (end < keys.size()) ++end;
      } else {
        while (end < keys.size() && !(keys[end] >= 0x40 && keys[end] <= 0x7E)) ++end;
        if (end < keys.size()) ++end;
      }
    }
    units.emplace_back(keys.substr(pos, end - pos));
    pos = end;
  }
  return units;
}

// Bytes that KeyDecoder turns back into the same key. An unknown key gives an empty string, and
// split_keys adds no item for it.
std::string key_bytes(int key) {
  switch (key) {
    case kKeyUp:
      return "\x1b[A";
    case kKeyDown:
      return "\x1b[B";
    case kKeyRight:
      return "\x1b[C";
    case kKeyLeft:
      return "\x1b[D";
    case kKeyShiftTab:
      return "\x1b[Z";
    default:
      if (key >= 1 && key <= 255) return std::string(1, static_cast<char>(key));
      return {};
  }
}

class ScriptedLine final : public KitLine {
 public:
  void open() override {}
  void close() override {}

  // Finds a never-empty script to be read as a whole item per call, so KeyDecoder never has to
  // wait for the rest of a sequence.
  LineRead read(std::string& into, int timeout_ms) override {
    if (script.empty()) return read_from_empty_script(timeout_ms);
    idle_since_.reset();
    const ScriptItem& front = script.front();
    const bool waiting = timeout_ms != 0;
    // A timed item counts only once its time has come; an untimed one goes to a waiting read, or
    // to a poll once a sleep has armed it.
    bool available = front.at_ms ? clock >= *front.at_ms : (waiting || armed_);
    if (!available && front.at_ms && waiting) {
      // A waiting read jumps the clock to a timed item's time when it falls within the wait.
      // Example: at clock 1000 with an item at 1500, a 300 ms read times out at 1300; the next 300
      // ms read jumps to 1500 and takes the item.
      if (timeout_ms < 0 || *front.at_ms <= clock + static_cast<std::uint64_t>(timeout_ms)) {
        clock = *front.at_ms;
        available = true;
      } else {
        clock += static_cast<std::uint64_t>(timeout_ms);
        return LineRead::Timeout;
      }
    }
    // Noting the empty poll lets a sleep that follows arm the next untimed key.
    if (!available) {
      polled_empty_ = true;
      return LineRead::Timeout;
    }
    // Copied before pop_front, which ends the life of the front reference.
    const std::optional<LineEvent> event = front.event;
    into += front.bytes;
    script.pop_front();
    armed_ = false;
    polled_empty_ = false;
    if (!event) return LineRead::Data;
    switch (*event) {
      case LineEvent::HangUpSignal:
        signals |= kSignalHangup;
        return LineRead::Signal;
      case LineEvent::TerminateSignal:
        signals |= kSignalTerminate;
        return LineRead::Signal;
      case LineEvent::Closed:
        break;
    }
    // Closed reports the end of the line; the item's bytes are still appended.
    return LineRead::Closed;
  }

  LineWrite write(std::string_view bytes, std::int64_t) override {
    // drop_after is a byte budget. With a budget of 5, an 8-byte write keeps 5 bytes and reports
    // Closed, and after that every non-empty write is Closed with nothing kept.
    if (drop_after && bytes.size() > *drop_after) {
      output.append(bytes.substr(0, *drop_after));
      *drop_after = 0;
      return LineWrite::Closed;
    }
    // A write that uses the budget exactly still counts as Done.
    if (drop_after) *drop_after -= bytes.size();
    output.append(bytes);
    return LineWrite::Done;
  }
  FileWatch watch_file(const std::string&) override { return watch; }

  // Reports a change only with event watching on and a change queued; otherwise this is a plain
  // read.
  LineRead read_or_change(std::string& into, int timeout_ms) override {
    if (watch != FileWatch::Events || changes.empty()) return read(into, timeout_ms);
    const std::uint64_t change_at = changes.front();
    if (change_at > clock) {
      // A key that comes first (an untimed one comes at once to a waiting
      // read) is read first; so is the end of a shorter wait.
      const bool key_first = !script.empty() && (script.front().at_ms ? *script.front().at_ms < change_at : timeout_ms != 0);
      // A poll never waits for a change, and a positive timeout that ends before the change goes
      // to read(); a negative timeout waits for the change whatever its time.
      const bool too_far = timeout_ms == 0 || (timeout_ms > 0 && change_at > clock + static_cast<std::uint64_t>(timeout_ms));
      if (key_first || too_far) return read(into, timeout_ms);
      // The clock jumps to the change; a change whose time has already passed is reported at once,
      // before any keys.
      clock = change_at;
    }
    changes.pop_front();
    return LineRead::Changed;
  }

  bool reads_whole_keys() const override { return true; }
  // Thrown-away input also forgets the poll state, so no later sleep hands over a key that was
  // cleared.
  void input_cleared() override {
    polled_empty_ = false;
    armed_ = false;
  }
  // Output between an empty poll and a sleep disarms it, so a look for keys during a screen takes
  // no untimed key.
  void output_sent() override { polled_empty_ = false; }

  std::uint64_t now_ms() override { return clock; }
  // A negative sleep leaves the clock where it is.
  void sleep_ms(int ms) override {
    if (polled_empty_) armed_ = true;
    clock += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  }
  // Returns the bits and clears them.
  unsigned take_signals() override { return std::exchange(signals, 0u); }

  void write_log(const std::string&, std::string_view line) override { log_lines.emplace_back(line); }
  CommandEnd run_command(const std::string& command_line, const std::string&) override {
    commands.push_back(command_line);
    // The status is 0 or 1 as the test set it; the command is never left running.
    return {command_succeeds ? 0 : 1, false, false};
  }
  [[noreturn]] void end_process(int errorlevel, bool hang_up) override {
    // Throws rather than exiting, so the test can catch the end and inspect errorlevel and
    // hang_up.
    throw KitExited{errorlevel, hang_up};
  }

  std::deque<ScriptItem> script;
  std::uint64_t clock = 0;
  unsigned signals = 0;
  std::optional<std::size_t> drop_after;
  std::string output;
  std::vector<std::string> log_lines;
  std::vector<std::string> commands;
  bool command_succeeds = true;
  FileWatch watch = FileWatch::Unsupported;
  std::deque<std::uint64_t> changes;

 private:
  // With the script empty, a waiting read is a carrier loss. Polls count idle time from the first
  // empty poll (any read of a script item clears it): after 60000 ms of scripted time, or on the
  // 10001st poll, the line is closed.
  LineRead read_from_empty_script(int timeout_ms) {
    if (timeout_ms != 0) return LineRead::Closed;
    if (!idle_since_) {
      idle_since_ = clock;
      idle_polls_ = 0;
    }
    if (clock - *idle_since_ >= kIdleWithoutKeysMs || ++idle_polls_ > kIdlePollsWithoutKeys) {
      return LineRead::Closed;
    }
    polled_empty_ = true;
    return LineRead::Timeout;
  }

  bool polled_empty_ = false;
  bool armed_ = false;
  std::optional<std::uint64_t> idle_since_;
  int idle_polls_ = 0;
};

class ScriptedKitImpl final : public BasicKit<ScriptedKit> {
 public:
  ScriptedKitImpl(std::unique_ptr<ScriptedLine> line, Graphics graphics)
      : BasicKit<ScriptedKit>(std::move(line)) {
    setup().caller.graphics = graphics;
  }

  void type(std::string_view keys) override { add(std::nullopt, keys); }
  void type_key(int key) override { add(std::nullopt, key_bytes(key)); }
  // Counts items, not bytes: an escape sequence or an event is one item.
  std::size_t keys_left() const override { return script_line().script.size(); }

  std::string output() const override { return script_line().output; }
  // Returns the output so far and leaves it empty.
  std::string take_output() override { return std::exchange(script_line().output, std::string()); }
  const VirtualScreen& screen() const override { return shadow(); }
  std::string log_text() const override {
    std::string text;
    for (const std::string& line : script_line().log_lines) text += line + "\n";
    return text;
  }
  std::string commands_run() const override {
    std::string text;
    for (const std::string& command : script_line().commands) {
      if (!text.empty()) text += '\n';
      text += command;
    }
    return text;
  }
  void set_command_result(bool success) override { script_line().command_succeeds = success; }

  void set_graphics(Graphics graphics) override { setup().caller.graphics = graphics; }
  void set_clock_ms(std::uint64_t ms) override { script_line().clock = ms; }
  void type_at(std::uint64_t at_ms, std::string_view keys) override { add(at_ms, keys); }
  // The Break bit reaches the door through the next take_signals(), not through the script.
  void press_break() override { script_line().signals |= kSignalBreak; }
  void line_event_at(std::uint64_t at_ms, LineEvent event) override {
    script_line().script.push_back({at_ms, {}, event});
  }
  void drop_line_after(std::size_t bytes) override { script_line().drop_after = bytes; }
  int before_exit_runs() const override { return exit_callbacks_run(); }
  void set_file_watch(FileWatch watch) override { script_line().watch = watch; }
  void file_changed_at(std::uint64_t at_ms) override { script_line().changes.push_back(at_ms); }

 private:
  // The constructor passes a ScriptedLine to BasicKit; these casts rely on line() returning it.
  ScriptedLine& script_line() { return static_cast<ScriptedLine&>(line()); }
  const ScriptedLine& script_line() const { return static_cast<const ScriptedLine&>(line()); }
  void add(std::optional<std::uint64_t> at_ms, std::string_view keys) {
    // Each key becomes its own item with the same time, so keys given to type_at all become
    // available together at at_ms.
    for (std::string& unit : split_keys(keys)) script_line().script.push_back({at_ms, std::move(unit), std::nullopt});
  }
};

}  // namespace

std::unique_ptr<ScriptedKit> make_scripted_kit(Graphics graphics) {
  return std::make_unique<ScriptedKitImpl>(std::make_unique<ScriptedLine>(), graphics);
}

}  // namespace kes
