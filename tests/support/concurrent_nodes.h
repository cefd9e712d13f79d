// Several nodes at once in the tests: child processes that start together
// at a gate, and a scripted kit that runs on real time, so that the opens
// with retry really pause between their tries as they do on a BBS.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "shell/doorkit/scripted_kit.h"

namespace kes::test {

// The scripted kit with real time: the opens with retry really pause, as
// they do on a BBS, so that a node holding a lock a little longer (the
// machine is busy) does not exhaust the others' tries at once.
class RealTimeKit final : public DoorKit {
 public:
  // Holds the scripted kit by reference, so the kit has to outlive this wrapper. Every call except
  // now_ms and sleep_ms goes straight to it.
  explicit RealTimeKit(ScriptedKit& inner) : inner_(inner) {}

  KitSetup& setup() override { return inner_.setup(); }
  void start() override { inner_.start(); }
  bool started() const override { return inner_.started(); }
  const KitConfig& config() const override { return inner_.config(); }
  // std::as_const picks the inner kit's const overload, so this const caller() never reaches the
  // writable one.
  const CallerData& caller() const override { return std::as_const(inner_).caller(); }
  CallerData& caller() override { return inner_.caller(); }
  void set_before_exit(std::function<void()> callback) override { inner_.set_before_exit(std::move(callback)); }
  // The text is formatted here into a 4096-byte buffer and handed to print. vsnprintf cuts longer
  // text to 4095 characters plus the terminator.
  void printf(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    inner_.print(text);
  }
  void print(std::string_view text) override { inner_.print(text); }
  void set_colour_delimiter(char delimiter) override { inner_.set_colour_delimiter(delimiter); }
  char colour_delimiter() const override { return inner_.colour_delimiter(); }
  void put_char(char c) override { inner_.put_char(c); }
  void repeat_char(char c, int count) override { inner_.repeat_char(c, count); }
  void display(std::string_view bytes) override { inner_.display(bytes); }
  void display_emulated(std::string_view bytes) override { inner_.display_emulated(bytes); }
  void clear_screen() override { inner_.clear_screen(); }
  void clear_to_end_of_line() override { inner_.clear_to_end_of_line(); }
  void set_cursor(int row, int col) override { inner_.set_cursor(row, col); }
  void set_attribute(Attr attr) override { inner_.set_attribute(attr); }
  Attr attribute() const override { return inner_.attribute(); }
  void set_status_line(std::string_view text) override { inner_.set_status_line(text); }
  bool send_file(const std::string& path) override { return inner_.send_file(path); }
  int get_key(bool wait) override { return inner_.get_key(wait); }
  void clear_key_buffer() override { inner_.clear_key_buffer(); }
  char get_answer(std::string_view choices) override { return inner_.get_answer(choices); }
  std::string input_string(int max_length, unsigned char lowest, unsigned char highest) override {
    return inner_.input_string(max_length, lowest, highest);
  }
  EditEnd edit_field(std::string& text, const std::string& templ, int row, int col, Attr normal,
                     Attr selected, char fill, EditFieldOptions options) override {
    return inner_.edit_field(text, templ, row, col, normal, selected, fill, options);
  }
  void draw_box(int left, int top, int right, int bottom, Attr attr) override {
    inner_.draw_box(left, top, right, bottom, attr);
  }
  WindowHandle window_create(int left, int top, int right, int bottom, std::string_view title,
                             Attr border, Attr title_attr, Attr inside) override {
    return inner_.window_create(left, top, right, bottom, title, border, title_attr, inside);
  }
  void window_remove(const WindowHandle& window) override { inner_.window_remove(window); }
  ScreenSnapshot save_screen() override { return inner_.save_screen(); }
  void restore_screen(const ScreenSnapshot& snapshot) override { inner_.restore_screen(snapshot); }
  int popup_menu(std::string_view title, std::string_view items, int row, int col) override {
    return inner_.popup_menu(title, items, row, col);
  }
  bool carrier() override { return inner_.carrier(); }
  KitError last_error() const override { return inner_.last_error(); }
  bool has_ansi() const override { return inner_.has_ansi(); }
  bool has_rip() const override { return inner_.has_rip(); }
  void log(std::string_view line) override { inner_.log(line); }
  // Formats the same way as printf, into the same size of buffer, and hands the text to log.
  void logf(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    inner_.log(text);
  }
  bool run_command(const std::string& command_line) override { return inner_.run_command(command_line); }
  // Milliseconds of the steady clock, whose epoch is unspecified, so only the difference between
  // two readings means anything. Unlike the scripted kit's time, it moves on its own.
  std::uint64_t now_ms() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  // A real sleep of the calling thread. A retry loop that pauses between opens therefore gives
  // another process time to finish with its lock.
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool take_break() override { return inner_.take_break(); }
  void exit(int errorlevel, bool hang_up) override { inner_.exit(errorlevel, hang_up); }

 private:
  ScriptedKit& inner_;
};

// Every child waits at the gate until the parent has started them all, so
// that they really run at the same time.
struct Gate {
  // The pipe is made before any fork, so each child inherits both ends.
  Gate() { EXPECT_EQ(::pipe(ends), 0); }
  // Opening on destruction keeps children from waiting forever when a test leaves before it opens
  // the gate.
  ~Gate() { open_gate(); }
  // read returns 0 only once every copy of the write end is closed. That means the child's own
  // copy (closed here), the parent's (closed by open_gate) and those of any sibling that has not
  // yet reached this call.
  void wait_in_child() {
    ::close(ends[1]);
    char c;
    while (::read(ends[0], &c, 1) > 0) {
    }
  }
  // Closing the parent's write end releases every waiting child at once. The read end is closed
  // too, as the parent never reads. Both ends are reset to -1, so a second call, such as the
  // destructor's, closes nothing twice.
  void open_gate() {
    if (ends[1] >= 0) ::close(ends[1]);
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

// Forks a child that waits at the gate and then runs body. The parent gets the child's pid, or -1
// when fork failed.
inline pid_t start(Gate& gate, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // After the gate opens, _exit skips the atexit handlers, static destructors and stdio flushing
    // inherited from the test process. The value body returns becomes the exit status, of which
    // wait_for sees the low 8 bits.
    gate.wait_in_child();
    ::_exit(body());
  }
  return pid;
}

// Blocks until the child ends. A child killed by a signal, or a failed waitpid, gives -1 instead
// of an exit status.
inline int wait_for(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace kes::test
