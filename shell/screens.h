// Named screens, the pauses, the boxed prompts, the key wait and the idle
// sleep that every menu and service uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kes {

struct Visit;

enum AmountKind : int { kAmountGems = 0, kAmountGold = 1, kAmountAsTyped = 3 };

bool show_screen(Visit& visit, const std::string& name);
void clear_screen(Visit& visit);
void green_pause(Visit& visit);
void green_pause_no_line_end(Visit& visit);
void cyan_pause(Visit& visit);
// Returns the key pressed, upper case.
char choice_prompt(Visit& visit, std::string_view line1, std::string_view line2,
                   std::string_view choices, int position);
// The amount, 0 when refused; kinds 0 and 1 take the amount from the player.
std::int32_t amount_prompt(Visit& visit, std::string_view line1, std::string_view line2, int kind);
std::string answer_prompt(Visit& visit, std::string_view line, int max_length,
                          unsigned char lowest, unsigned char highest, int position);
// The same question in the choice prompt's "Make your choice" window (rows
// 10 to 13): the free-text questions of the mail composer.
std::string choice_answer_prompt(Visit& visit, std::string_view line, int max_length,
                                 unsigned char lowest, unsigned char highest);
// Waits for a key while node actions and the death check keep running;
// returns it upper-cased.
int key_wait(Visit& visit);
void idle_sleep(Visit& visit, int milliseconds);

// The background work between two looks at the keyboard. The plain key wait
// runs node actions (not interactive) and the death check; tests hand in
// their own to watch the rhythm.
//
// With `node_queue`, the file that other nodes write this node's actions to,
// the wait sleeps until a key, a write to that file or the next minute of
// the caller's time (spells wear off by it) and runs the work then; on a
// network file system, whose writes from other machines go unnoticed, it
// also looks at the queue on the rhythm the polling wait has. Without it
// (or where the kit cannot wait so) the wait polls on its rhythm.
struct KeyWaitWork {
  std::function<void()> node_actions;
  std::function<void()> death_check;
  std::string node_queue = {};
};
int key_wait(Visit& visit, const KeyWaitWork& work);

// Idle sleeps count clock ticks of about 55 ms on the monotonic clock.
constexpr int kTickMs = 55;
constexpr int kMaxIdleSleepMs = 30000;
// A clock that jumps this many ticks between two looks ends a sleep.
constexpr int kClockJumpTicks = 127;
// The ticks an idle sleep lets pass before it ends on the next one:
// (ms - 10) / 55 after the cap, 0 for 10 ms or less.
int idle_sleep_ticks(int milliseconds);

// Reads and drops every key the caller has already typed.
void discard_waiting_keys(Visit& visit);
// Shows the section `name` of the screen library of `kind` (shell/screen_library.h)
// and tells whether it was found.
enum class LibraryKind;
bool show_library_section(Visit& visit, LibraryKind kind, const std::string& name);

}  // namespace kes
