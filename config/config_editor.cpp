// The sysop's configuration editor: the main and the advanced menu over the
// values of KESSAVAR.CFG, the save, and the install and uninstall of the
// module in the host game's list of add-ons. Every file it changes is
// replaced whole, never left half written.
#include "config/config_editor.h"

#include <optional>
#include <string>

#include "config/config_file.h"
#include "mail/listings.h"
#include "shell/doorkit/file_text.h"
#include "shell/doorkit/harmless_text.h"
#include "shell/program_identity.h"
#include "shell/visit.h"
#include "store/open_retry.h"

namespace kes {

namespace {

// This name is appended to host_dir with no separator added, so host_dir must already end in one;
// directory_answer adds one when the directory is typed in the editor.
constexpr const char* kAddOnList = "3RDPARTY.DAT";
// A configuration file or add-on list is a few kilobytes.
constexpr std::size_t kLargestFile = 1 << 20;

// The values are edited in memory only; nothing reaches the configuration file until save runs on
// quitting.
struct Editor {
  Visit& visit;
  ConfigValues values;
};

const char* yes_no(bool value) { return value ? "Yes" : "No"; }

// title_format is a printf format whose %s takes the program name. The screen is left in dark cyan
// for the entries drawn after it.
void draw_title(Visit& visit, const char* title_format) {
  DoorKit& kit = visit.kit;
  kit.clear_screen();
  kit.printf(title_format, kProgramName);
  kit.print("`dark red`");
  print_rule(visit);
  kit.print("\n\r`dark cyan`");
}

// The label is padded to 30 columns so the values line up, and each value passes through
// harmless_text before it is printed.
void entry(Visit& visit, char key, const char* label, const std::string& value) {
  visit.kit.printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-30s`bright cyan`%s\n\r", key, label,
                   harmless_text(value).c_str());
}

// %-40.40s pads and also cuts the directory to 40 characters, so a long path cannot wrap the menu
// line.
void directory_entry(Visit& visit, char key, const char* label, const std::string& value) {
  visit.kit.printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-30s`bright cyan`%-40.40s\n\r", key, label,
                   harmless_text(value).c_str());
}

// Only the main settings are drawn here; the crash, hold and erase flags are shown and toggled in
// advanced_menu.
void draw_main_menu(Editor& editor) {
  Visit& visit = editor.visit;
  const ConfigValues& v = editor.values;
  DoorKit& kit = visit.kit;
  draw_title(visit, "`bright white`             %s `dark cyan`Configuration\n\r");
  entry(visit, 'A', "SysOp Name: ", v.sysop_name);
  entry(visit, 'B', "BBS Name: ", v.system_name);
  directory_entry(visit, 'D', "Vesk Directory: ", v.host_dir);
  entry(visit, 'E', "Use Logging: ", yes_no(v.logging));
  entry(visit, 'F', "Total Number of Nodes: ", v.total_nodes);
  entry(visit, 'G', "Inter-BBS League ID Tag: ", v.league);
  entry(visit, 'J', "This BBS's Inter-BBS Address: ", v.address);
  directory_entry(visit, 'K', "NetMail Directory: ", v.netmail_dir);
  directory_entry(visit, 'L', "Inbound Directory: ", v.inbound_dir);
  kit.print("`dark cyan`  [`bright cyan`M`dark cyan`] Advanced Inter-BBS Options\n\r");
  entry(visit, 'N', "Network Wide News: ", yes_no(v.network_news));
  entry(visit, 'O', "Is this a Major BBS System: ", yes_no(v.major_bbs));
  entry(visit, 'P', "Keyboard Polling Rate (in ms): ", v.poll_time);
  kit.printf("`dark cyan`  [`bright cyan`R`dark cyan`] Multitasker O)S/2, D)esqView, W)indows or N)one: `bright cyan`%c\n\r",
             v.multitasker);
  kit.printf("\n\r`dark cyan`  [`bright cyan`I`dark cyan`] Install %s\n\r", kProgramName);
  kit.printf("`dark cyan`  [`bright cyan`U`dark cyan`] Uninstall %s\n\r", kProgramName);
  kit.print("`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Configuration");
}

// The second line of a boxed question or notice, or a line end without the box.
void to_second_line(Visit& visit) {
  // With ANSI the cursor is moved to a fixed position inside the box that run_config_editor draws,
  // instead of printing a line end, so the text stays within the box.
  if (visit.kit.has_ansi()) {
    visit.kit.set_cursor(15, 7);
  } else {
    visit.kit.print("\n\r");
  }
}

// ---------------------------------------------------------------- advanced menu

void advanced_menu(Editor& editor) {
  Visit& visit = editor.visit;
  ConfigValues& v = editor.values;
  DoorKit& kit = visit.kit;
  // The screen is redrawn after every toggle. Q, or any other answer with no case below (including
  // a 0 from get_answer), returns to the main menu.
  for (;;) {
    draw_title(visit, "`bright cyan`                    %s `cyan`Configuration\n\r");
    kit.printf("`dark cyan`  [`bright cyan`A`dark cyan`] %-35s`bright cyan`%s\n\r", "Crash Mail ALL Messages: ",
               yes_no(v.crash));
    kit.printf("`dark cyan`  [`bright cyan`B`dark cyan`] %-35s`bright cyan`%s\n\r", "Hold ALL Messages: ",
               yes_no(v.hold));
    kit.printf("`dark cyan`  [`bright cyan`C`dark cyan`] %-35s`bright cyan`%s\n\r", "Erase Messages After Sending: ",
               yes_no(v.erase_on_send));
    kit.print("`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Back to Main Configuration\n\r\n\r");
    kit.print("`bright white`Press the key corresponding to the option of your choice: `dark cyan`");
    // D and E are accepted and toggle erase_on_receive and ignore_zone_point, even though the menu
    // above does not list them.
    switch (kit.get_answer("ABCDEQ")) {
      case 'A':
        v.crash = !v.crash;
        break;
      case 'B':
        v.hold = !v.hold;
        break;
      case 'C':
        v.erase_on_send = !v.erase_on_send;
        break;
      case 'D':
        v.erase_on_receive = !v.erase_on_receive;
        break;
      case 'E':
        v.ignore_zone_point = !v.ignore_zone_point;
        break;
      default:
        return;
    }
  }
}

// ---------------------------------------------------------------- files

// The add-on list as it is now: nothing when it is missing or unreadable
// (`missing` tells which).
std::optional<std::string> read_add_on_list(const std::string& path, bool& missing) {
  // read_file_prefix gives nothing on failure. missing separates a list that does not exist, which
  // install may create, from one that exists but could not be read, which must not be overwritten.
  std::optional<std::string> text = read_file_prefix(path, kLargestFile);
  missing = !text && !file_exists(path);
  return text;
}

// second_line is a printf format with %s for the program name. The key wait keeps the message on
// screen before the menu is redrawn.
void report_unopened(Visit& visit, const std::string& path, const char* second_line) {
  visit.kit.printf("`bright red`Unable to open %s.\n\r", path.c_str());
  to_second_line(visit);
  visit.kit.printf(second_line, kProgramName);
  visit.kit.get_key(true);
}

std::string add_on_list_path(const Editor& editor) { return editor.values.host_dir + kAddOnList; }

// install reads the current list, appends the module's program line and menu line, and writes the
// whole list back. It reports success only after that write succeeds.
void install(Editor& editor) {
  Visit& visit = editor.visit;
  DoorKit& kit = visit.kit;
  const std::string path = add_on_list_path(editor);
  bool missing = false;
  const std::optional<std::string> list = read_add_on_list(path, missing);
  const std::string program_line = add_on_program_line(editor.values, visit.paths.program_dir);
  // No host directory set: the list would land in whatever directory the
  // editor was started from.
  if (editor.values.host_dir.empty() || (!list && !missing) ||
      !write_file_replacing(path, add_on_list_with_module(list.value_or(""), program_line))) {
    // Reached when no host directory is set, when the list exists but is unreadable, or when the
    // write fails. The short-circuit means the write is tried only if the first two checks pass. A
    // missing list is created holding only the module's two lines.
    report_unopened(visit, path, "Didn't install %s, Hit any key\n\r");
    return;
  }
  // Places the success notice inside the box drawn before act ran.
  if (kit.has_ansi()) kit.set_cursor(13, 7);
  kit.printf("`bright red`%s has been installed!\n\r", kProgramName);
  to_second_line(visit);
  kit.print("Hit a key\n\r");
  kit.get_key(true);
}

void uninstall(Editor& editor) {
  Visit& visit = editor.visit;
  DoorKit& kit = visit.kit;
  const std::string path = add_on_list_path(editor);
  bool missing = false;
  const std::optional<std::string> list =
      editor.values.host_dir.empty() ? std::nullopt : read_add_on_list(path, missing);
  if (!list) {
    report_unopened(visit, path, "Didn't uninstall %s, Press any key\n\r");
    return;
  }
  const std::string program_line = add_on_program_line(editor.values, visit.paths.program_dir);
  // The list is rewritten even when it does not hold the program line; in that case the other
  // lines keep their bytes and the file comes back the same.
  if (!write_file_replacing(path, add_on_list_without_module(*list, program_line))) {
    report_unopened(visit, path, "Didn't uninstall %s\n\r");
    return;
  }
  kit.printf("`bright red`%s has been uninstalled!\n\r", kProgramName);
  to_second_line(visit);
  kit.print("Hit a key\n\r");
  kit.get_key(true);
}

// On a good write the function returns with no message, and the editor then ends. On a failed
// write the old file stays as it was.
void save(Editor& editor) {
  Visit& visit = editor.visit;
  const std::string& path = visit.paths.config_file;
  if (write_file_replacing(path, config_file_text(editor.values))) return;
  // Nothing of the old file is lost; the sysop must know that nothing was saved.
  visit.kit.print("\n\r");
  report_unopened(visit, path, "Didn't save the configuration of %s, Hit any key\n\r");
}

// ---------------------------------------------------------------- the questions

std::string ask(Visit& visit, const char* question, int length, unsigned char lowest = 32,
                unsigned char highest = 127) {
  visit.kit.print(question);
  // lowest and highest bound the characters input_string accepts; the default of 32 to 127 covers
  // printable text, and '0' to '9' restricts a field to digits.
  return visit.kit.input_string(length, lowest, highest);
}

std::string ask_directory(Visit& visit, const char* question, int length) {
  visit.kit.print(question);
  to_second_line(visit);
  // directory_answer appends '/' to a non-empty answer that lacks one. An empty answer stays
  // empty.
  return directory_answer(visit.kit.input_string(length, 32, 127));
}

// False when the sysop quits.
bool act(Editor& editor, char key) {
  Visit& visit = editor.visit;
  DoorKit& kit = visit.kit;
  ConfigValues& v = editor.values;
  // Keys accepted in run_config_editor that have no case here, such as H, fall to default, and the
  // menu is simply redrawn.
  switch (key) {
    case 'A':
      v.sysop_name = ask(visit, "`bright cyan`Enter the SysOp Name: `bright white`", 80);
      break;
    case 'B':
      v.system_name = ask(visit, "`bright cyan`Enter the BBS Name: `bright white`", 80);
      break;
    case 'D':
      v.host_dir = ask_directory(visit, "`bright cyan`Enter your VESK Directory: `bright white`", 128);
      break;
    case 'E':
      v.logging = !v.logging;
      break;
    case 'F':
      // The node count is kept as text of at most four digits; its numeric range is not checked
      // here.
      v.total_nodes = ask(visit, "`bright cyan`Enter the Total Number of Nodes: `bright white`", 4, '0', '9');
      break;
    case 'G':
      v.league = ask(visit, "`bright cyan`Enter the Inter-BBS League ID Tag: `bright white`", 3);
      break;
    case 'J':
      v.address = ask(visit, "`bright cyan`Enter this BBS's Inter-BBS address (e.g. 1:234/56): `bright white`", 15);
      break;
    case 'K':
      v.netmail_dir = ask_directory(
          visit, "`bright cyan`Enter the path to your netmail (*.MSGs) directory: `bright white`", 127);
      break;
    case 'L':
      v.inbound_dir =
          ask_directory(visit, "`bright cyan`Enter the path to your inbound file directory: `bright white`", 127);
      break;
    case 'M':
      advanced_menu(editor);
      break;
    case 'N':
      v.network_news = !v.network_news;
      break;
    case 'O':
      v.major_bbs = !v.major_bbs;
      break;
    case 'P':
      kit.print("`bright green`Higher poll times reduce CPU usage (0 - wait for user input)`yellow`");
      to_second_line(visit);
      // Up to ten digits are accepted. The value is stored as typed, so an empty answer saves an
      // empty PollTime.
      v.poll_time = ask(visit, "`bright green`Enter poll time in milliseconds (50 default): `yellow`", 10, '0', '9');
      break;
    case 'R':
      // Each press advances the cycle D, W, O, N and back to D.
      v.multitasker = next_multitasker(v.multitasker);
      break;
    case 'I':
      install(editor);
      break;
    case 'U':
      uninstall(editor);
      break;
    case 'Q':
      kit.print("`cyan`Save any changes (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? ");
      // Any answer other than N, including Enter, saves. The editor ends either way.
      if (kit.get_answer("YN\r") != 'N') save(editor);
      return false;
    default:
      break;
  }
  return true;
}

}  // namespace

void run_config_editor(Visit& visit) {
  // Starts from ConfigValues' defaults. When the file is missing or unreadable those defaults
  // stay, and they are what is saved on quitting.
  Editor editor{visit, {}};
  if (std::optional<std::string> text = read_file_prefix(visit.paths.config_file, kLargestFile))
    editor.values = read_config_values(*text);
  DoorKit& kit = visit.kit;
  for (;;) {
    draw_main_menu(editor);
    const char key = kit.get_answer("ABDEFGHJKLMNOPRIUQ");
    // get_answer returns 0 when there is no console, so the editor leaves without saving.
    if (key == 0) return;  // the console is gone
    if (kit.has_ansi()) {
      // The box is the area for the question or notice that act prints next. Without ANSI, a line
      // end sets it apart instead.
      kit.draw_box(5, 12, 75, 16, kit.attribute());
      kit.set_cursor(14, 7);
    } else {
      kit.print("\n\r");
    }
    if (!act(editor, key)) return;
  }
}

}  // namespace kes
