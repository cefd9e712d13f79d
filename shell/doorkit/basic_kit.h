// The door kit's operations over a KitLine. The same code runs the real kit
// (BasicKit<DoorKit>) and the scripted kit (BasicKit<ScriptedKit>); the
// definitions live in basic_kit.cpp, instantiated for both.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/key_decoder.h"
#include "shell/doorkit/kit_line.h"
#include "shell/doorkit/virtual_screen.h"

namespace kes {

template <class Interface>
class BasicKit : public Interface {
 public:
  explicit BasicKit(std::unique_ptr<KitLine> line);
  ~BasicKit() override;

  KitSetup& setup() override { return setup_; }
  void start() override;
  bool started() const override { return started_; }
  const KitConfig& config() const override { return config_; }
  const CallerData& caller() const override { return setup_.caller; }
  CallerData& caller() override { return setup_.caller; }
  void set_before_exit(std::function<void()> callback) override;

  void printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void print(std::string_view text) override;
  void set_colour_delimiter(char delimiter) override { delimiter_ = delimiter; }
  char colour_delimiter() const override { return delimiter_; }
  void put_char(char c) override;
  void repeat_char(char c, int count) override;
  void display(std::string_view bytes) override;
  void display_emulated(std::string_view bytes) override;
  void clear_screen() override;
  void clear_to_end_of_line() override;
  void set_cursor(int row, int col) override;
  void set_attribute(Attr attr) override;
  void hold_output(bool held) override;
  Attr attribute() const override { return attr_; }
  void set_status_line(std::string_view text) override;
  bool send_file(const std::string& path) override;

  int get_key(bool wait) override;
  void clear_key_buffer() override;
  char get_answer(std::string_view choices) override;
  std::string input_string(int max_length, unsigned char lowest, unsigned char highest) override;
  EditEnd edit_field(std::string& text, const std::string& templ, int row, int col, Attr normal,
                     Attr selected, char fill, EditFieldOptions options) override;

  void draw_box(int left, int top, int right, int bottom, Attr attr) override;
  WindowHandle window_create(int left, int top, int right, int bottom, std::string_view title,
                             Attr border, Attr title_attr, Attr inside) override;
  void window_remove(const WindowHandle& window) override;
  ScreenSnapshot save_screen() override;
  void restore_screen(const ScreenSnapshot& snapshot) override;
  int popup_menu(std::string_view title, std::string_view items, int row, int col) override;

  bool carrier() override;
  KitError last_error() const override { return error_; }
  bool has_ansi() const override { return setup_.caller.graphics != Graphics::Plain; }
  bool has_rip() const override { return setup_.caller.graphics == Graphics::Rip; }
  void log(std::string_view line) override;
  void logf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  bool run_command(const std::string& command_line) override;
  std::uint64_t now_ms() override;
  void sleep_ms(int ms) override;
  FileWatch watch_file(const std::string& path) override;
  KeyOrChange wait_key_or_change(int timeout_ms) override;
  int ms_until_minutes_left_change() override;
  bool take_break() override;
  void exit(int errorlevel, bool hang_up) override;

 protected:
  KitLine& line() { return *line_; }
  const KitLine& line() const { return *line_; }
  const VirtualScreen& shadow() const { return shadow_; }
  const KitSetup& kit_setup() const { return setup_; }
  int exit_callbacks_run() const { return before_exit_runs_; }
  // Whether the wire gets UTF-8 instead of code page 437 (decided at start).
  virtual bool wants_utf8_output() const { return false; }

 private:

  void ensure_started();
  void open_line();
  void read_configuration();
  void check_line();
  void check_time();
  void update_minutes_left();
  void collect_signals();
  void lose_carrier(KitError error, int errorlevel, std::string_view why);
  void end_door(int errorlevel, bool hang_up);

  // Output: everything goes to the shadow screen and the pending buffer.
  void emit(std::string_view bytes);
  void emit_wire_only(std::string_view bytes);
  void emit_attr(Attr attr);
  void emit_cursor(int row, int col);
  void emit_coloured(std::string_view text);
  void emit_cell_run(int row, int from_col, int to_col, const std::vector<std::uint16_t>& cells);
  void flush();
  // After an output call: the pending bytes go now unless output is held.
  void output_done();
  void reset_colour_for_exit();
  const std::string& log_path() const;

  // Input.
  int next_key(bool wait);
  // Reads what the line has within timeout_ms; with `changes` a change of
  // a watched file also ends the read (and is noted in change_seen_).
  bool pump_line(int timeout_ms, bool changes = false);
  int ms_until_deadline();

  void draw_frame(int left, int top, int right, int bottom, Attr border, Attr inside);
  void draw_title(int left, int top, int right, std::string_view title, Attr attr);
  void repaint(const ScreenSnapshot& snapshot, int left, int top, int right, int bottom);
  void draw_field(const std::string& text, int width, int row, int col, Attr attr, char fill);
  EditEnd edit_field_plain(std::string& text, const std::string& templ);
  // Reads keys with echo and backspace until Enter (`entered`) or the line
  // goes, keeping those `allows` accepts at each position.
  std::string read_echoed_line(const std::function<bool(std::size_t at, int key)>& allows,
                               bool& entered);
  int popup_plain(std::string_view title, const std::vector<std::string>& labels,
                  const std::vector<int>& hot_keys);

  std::unique_ptr<KitLine> line_;
  KitSetup setup_;
  KitConfig config_;
  VirtualScreen shadow_;
  EscapeTracker tracker_;
  KeyDecoder decoder_;
  std::string pending_;
  int output_holds_ = 0;
  char delimiter_ = kDefaultColourDelimiter;
  Attr attr_ = kPlainAttr;
  std::optional<Attr> wire_attr_;
  bool utf8_ = false;
  bool started_ = false;
  bool line_open_ = false;
  bool line_dead_ = false;   // the visit has lost its caller: nothing more is sent
  bool line_gone_ = false;   // the line itself is closed or stuck
  bool output_late_ = false; // the caller's time ran out while his terminal took nothing
  bool exiting_ = false;
  int exit_errorlevel_ = 0;
  bool ended_ = false;
  bool break_pending_ = false;
  bool break_unslept_ = false;
  bool change_seen_ = false;
  KitError error_ = KitError::None;
  bool timed_ = false;  // the caller's minutes are counted down
  std::int64_t deadline_ms_ = 0;
  int minutes_written_ = 0;
  int before_exit_runs_ = 0;
};

}  // namespace kes
