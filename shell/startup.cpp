/*
 * Starts and ends the three kinds of run: a caller's visit from the host, the sysop's
 * configuration editor and the coordinator view. Each one sets up the door kit with prepare_kit,
 * installs a before-exit handler and starts the kit. For a visit, the kit calls
 * read_host_node_files while starting, to fill the caller data from the host's INFO and NODE
 * files. The visit first gets early_exit_handler, which saves the warrior only once he is loaded.
 * It later switches to exit_handler, which also ends spells, writes the daily information and
 * saves to both the host and the realm.
 */
#include "shell/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "league/interbbs_config.h"
#include "mail/coordinator_view.h"
#include "mail/player_info.h"
#include "nodes/node_actions.h"
#include "nodes/presence.h"
#include "shell/background.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/program_identity.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_checks.h"
#include "trade/spells.h"
#include "shell/doorkit/file_text.h"

namespace kes {
namespace {

constexpr char kEnq = 5;
constexpr int kProbeSleepMs = 500;
const char* const kStatusLineTail = " - [F1]=User Info [F10]=Disable Status Line";

// The keyword handler holds a reference to visit, so visit must outlive the kit's reading of the
// configuration file.
void prepare_kit(Visit& visit, bool local_mode) {
  KitSetup& setup = visit.kit.setup();
  setup.program_name = kProgramName;
  setup.program_title = kProgramTitle;
  setup.frame_chars = {218, 196, 183, 179, 212, 188, 205, 186};
  setup.log_file = visit.paths.log_file;
  setup.config_file = visit.paths.config_file;
  setup.local_mode = local_mode;
  setup.keyword_handler = [&visit](const std::string& keyword, const std::string& value) {
    apply_config_keyword(visit.settings, keyword, value);
  };
}

void set_status_line(Visit& visit) {
  visit.kit.set_status_line(std::string(kMakerNotice) + kStatusLineTail);
}

// Errors before the kit has the caller's line go to the console, as the
// host shows them to the sysop.
[[noreturn]] void fail_before_start(const char* format, const std::string& path) {
  // The path is printed into the given format with printf, because the kit has no line to the
  // caller yet.
  std::printf(format, path.c_str());
  std::fflush(stdout);
  std::exit(1);
}

void read_host_node_files(Visit& visit, KitSetup& setup) {
  const std::string info_path = visit.paths.info_dir + "INFO." + visit.paths.node;
  const NodeInfoResult result = read_node_info(info_path);
  // fail_before_start never returns, so the error cases need no break.
  switch (result.error) {
    case NodeInfoError::Missing:
      fail_before_start("ERROR:\a\a %s Does not exist!\n\r", info_path);
    case NodeInfoError::Unreadable:
      fail_before_start("\a\aERROR OPENING %s\n\r", info_path);
    case NodeInfoError::NotNodeInfo:
      fail_before_start("\a\aERROR: %s is not a node information file\n\r", info_path);
    case NodeInfoError::None:
      break;
  }
  const std::string node_path = visit.paths.info_dir + "NODE" + visit.paths.node + ".DAT";
  const std::optional<std::string> node_text = read_file_prefix(node_path, kNodeFileLimit);
  if (!node_text) fail_before_start("ERROR OPENING %s\n\r\a", node_path);

  visit.node_info = result.info;
  const NodePort port = parse_node_file(*node_text);
  CallerData& caller = setup.caller;
  caller.name = caller_name(visit.node_info);
  caller.alias = visit.node_info.alias;
  // RIP wins over ANSI, and ANSI over plain text.
  caller.graphics = visit.node_info.rip                    ? Graphics::Rip
                    : caller_has_ansi(visit.node_info)     ? Graphics::Ansi
                                                           : Graphics::Plain;
  caller.minutes_left = visit.node_info.minutes_left;
  // atoi gives 0 for a port line that is not a number, and port 0 is taken below as a local
  // caller.
  caller.com_port = std::atoi(visit.node_info.port_line.c_str());
  caller.port_address = port.base_address;
  caller.port_irq = port.irq;
  caller.line_speed = caller_line_speed(visit.node_info, visit.third_argument);
  caller.local = caller.com_port == 0;
  caller.info_dir = visit.paths.info_dir;
}

bool line_dropped(Visit& visit) {
  // The line counts as dropped when carrier is gone, or when the last kit error was a carrier loss
  // for a caller with a nonzero line speed.
  return !visit.kit.carrier() ||
         (visit.kit.last_error() == KitError::CarrierLost && visit.kit.caller().line_speed != 0);
}

void write_node_info_back(Visit& visit) {
  const std::string path = visit.host_file("INFO." + visit.paths.node);
  const std::string text =
      format_node_info(visit.node_info, visit.kit.caller().minutes_left, visit.kit.has_rip(),
                       visit.kit.has_ansi());
  // The whole file is rewritten under exclusive sharing. Failing to open it, write every byte or
  // flush it ends the run with status 1.
  FilePtr file = open_file_with_retry(visit.kit, path, "wb", Sharing::Exclusive);
  const bool written = file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
                       std::fflush(file.get()) == 0;
  if (!written) {
    visit.kit.printf("ERROR OPENING %s\n\r", path.c_str());
    visit.kit.log("Error opening the INFO.[NODE] file for update");
    visit.kit.exit(1, false);
  }
}

void save_caller_to_host(Visit& visit) {
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

// Runs when the kit exits before exit_handler is installed. The warrior is saved only if
// load_caller loaded him, and a dropped line first marks him as not online.
void early_exit_handler(Visit& visit) {
  free_local_roster(visit);
  announce(visit, visit.player.plain_name.view(), "LOGOFFNOW!");
  remove_node_files(visit);
  if (visit.warrior_loaded) {
    if (line_dropped(visit)) visit.player.on_now = 0;
    save_caller_to_host(visit);
  }
  write_node_info_back(visit);
}

void exit_handler(Visit& visit) {
  // In special_mode, no spell is ended and nothing is saved, announced or written back; only the
  // listings are freed, the screen is cleared and the key buffer is emptied.
  if (!visit.special_mode) {
    // A spell lasts until the caller leaves; it is never saved for good.
    end_spells(visit);
    if (visit.daily_read) write_daily_info(visit);
    if (line_dropped(visit)) visit.player.on_now = 0;
    save_caller_to_host(visit);
    // The same record is saved twice: once in host mode and once in the mode of the warrior's
    // realm.
    save_player_record(visit, visit.player, visit.player.account, realm_mode(visit.player.realm));
    announce(visit, visit.player.plain_name.view(), "LOGOFFNOW!");
    remove_node_files(visit);
    write_node_info_back(visit);
  }
  free_local_roster(visit);
  free_league_listing(visit);
  visit.kit.clear_screen();
  visit.kit.clear_key_buffer();
}

// Sends Ctrl-E; a terminal that answers it sends keys nobody typed.
bool terminal_answers_enq(Visit& visit) {
  // Clearing the key buffer first means that only keys arriving during the half-second wait count
  // as an answer.
  visit.kit.clear_key_buffer();
  visit.kit.put_char(kEnq);
  idle_sleep(visit, kProbeSleepMs);
  if (visit.kit.get_key(false) == 0) return false;
  discard_waiting_keys(visit);
  return true;
}

void show_enq_notice(Visit& visit) {
  DoorKit& kit = visit.kit;
  clear_screen(visit);
  kit.printf("\r\n`Bright red flashing`*** ATTENTION ***`Bright white`\r\n");
  kit.printf("\r\nThe Realm of Quenora uses Ctrl-E (ENQ) or the 'club' card symbol in ANSIs.");
  kit.printf("\r\nYour terminal responded to this control character with an answerback string.");
  kit.printf("\r\nYou will need to disable all Ctrl-E (ENQ) answerback strings (Including the");
  kit.printf("\r\nCompuserve Quick B transfers) if you wish to play this game without any");
  kit.printf("\r\nproblems.  Some problems you may encounter are scrolling menus, and");
  kit.printf("\r\nother erratic behavior.");
  // Setting slow_menus makes every later show_screen wait and drop waiting keys.
  visit.slow_menus = true;
  kit.printf("\r\nThis program will attempt to slow up menus to account for");
  kit.printf("\r\nyour terminal sending unwanted information.");
  kit.printf("\r\n\r\n`green`Press any key to continue...");
  idle_sleep(visit, kProbeSleepMs);
  kit.get_key(true);
}

void test_terminal(Visit& visit) {
  visit.kit.printf(
      "`cyan`Beginning test for correct Terminal Setup.  Please do NOT touch the keyboard.\n\r");
  if (terminal_answers_enq(visit)) show_enq_notice(visit);
  visit.kit.printf("\n\rTest Completed\n\r");
}

void reset_daily_counters_on_new_host_day(PlayerRecord& player) {
  // New-day counters are reset only when the player's seen day differs from the host day.
  if (player.day_seen != player.host_day) start_new_day(player);
}

void start_kit_for_visit(Visit& visit) {
  prepare_kit(visit, false);
  KitSetup& setup = visit.kit.setup();
  setup.caller_info_reader = [&visit](KitSetup& s) { read_host_node_files(visit, s); };
  setup.before_exit = [&visit] { early_exit_handler(visit); };
  visit.slow_menus = false;
  visit.kit.start();
  // A BBS directory from the kit's configuration replaces the host directory, with a trailing
  // slash so that file names can be appended to it.
  if (!visit.kit.config().bbs_dir.empty()) {
    visit.paths.host_dir = with_trailing_slash(visit.kit.config().bbs_dir);
  }
  set_status_line(visit);
}

void load_caller(Visit& visit) {
  const bool loaded =
      load_player_record(visit, visit.player, visit.node_info.account, kModeHost) == 0;
  if (!loaded || !file_exists(visit.host_file("PLAYER.DAT"))) {
    // Saving a warrior that was never loaded would write an empty record
    // over (or past) the host's player file.
    visit.kit.logf("ERROR: Could not load account %d; visit ended without saving",
                   visit.node_info.account);
    visit.kit.exit(1, false);
    return;
  }
  visit.warrior_loaded = true;
  if (!write_presence(visit)) {
    // The visit never began: nobody was told of the caller, so nobody is
    // told that he left, and the host keeps its INFO.<node> as it wrote it.
    visit.kit.set_before_exit(nullptr);
    ::unlink(presence_path(visit).c_str());  // what a failed write left behind
    visit.kit.printf("ERROR OPENING %s", presence_path(visit).c_str());
    visit.kit.exit(1, false);
  }
}

// A league file naming this BBS in two LinkWith lines leaves its realm
// number in doubt; playing on would send the league records under the wrong
// number, so the visit ends and the sysop learns what to mend.
bool league_names_this_bbs_once(Visit& visit) {
  // A list of fewer than two realms, including an empty one, passes; two or more end the visit.
  const std::vector<int> realms = realms_with_address(visit.league, visit.settings.this_bbs_address);
  if (realms.size() < 2) return true;
  std::string numbers;
  // Realms 2 and 5 give "2, 5".
  for (const int number : realms) numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  const std::string problem = "ERROR: INTERBBS.CFG names this BBS (" + visit.settings.this_bbs_address + ") in " +
                              std::to_string(realms.size()) + " LinkWith lines: realms " + numbers + ".";
  const std::string fix = "Ask the league coordinator for an INTERBBS.CFG with one LinkWith line for this BBS,\n\r"
                          "or correct This BBS's Inter-BBS Address (J) with KESSAVAR CONFIG.";
  visit.kit.printf("`bright red`%s\n\r%s\n\r", problem.c_str(), fix.c_str());
  // The log gets the problem and only the first line of the advice, up to its first line feed.
  visit.kit.logf("%s %s", problem.c_str(), fix.substr(0, fix.find('\n')).c_str());
  visit.kit.exit(1, false);
  return false;
}

}  // namespace

int run_visit(Visit& visit) {
  // The caller's account is not known yet, so the host's OUT.<account> file
  // is left to the clean-up at exit.
  remove_node_files(visit, false);
  start_kit_for_visit(visit);
  // load_caller ends the run unless the warrior is loaded and the presence file is written.
  load_caller(visit);

  title_screen(visit);
  // A first, silent ENQ probe turns on slow menus before any announcement; test_terminal below
  // probes again and shows the notice.
  if (terminal_answers_enq(visit)) visit.slow_menus = true;
  announce(visit, visit.player.plain_name.view(), "LOGONNOW!");
  reset_daily_counters_on_new_host_day(visit.player);
  save_caller_to_host(visit);
  test_terminal(visit);
  // From here on, leaving runs the full exit_handler; until now early_exit_handler stays in place.
  visit.kit.set_before_exit([&visit] { exit_handler(visit); });
  free_league_listing(visit);

  run_daily_maintenance(visit);
  visit.kit.printf("`cyan`Initializing game information...\n\r");
  read_league_table(visit);
  // Stops before the realm record is refreshed, so nothing goes out under an uncertain realm
  // number.
  if (!league_names_this_bbs_once(visit)) return 1;
  refresh_realm_record(visit);
  load_or_create_listing_file(visit);
  read_daily_info(visit);
  // Marks the daily information as read so that exit_handler writes it back; an exit before this
  // point leaves the daily information unwritten.
  visit.daily_read = true;
  league_checks(visit);
  read_incoming_messages(visit);
  update_maintenance_program(visit);
  main_menu(visit);
  visit.kit.exit(0, false);
  return 0;
}

int run_config_mode(Visit& visit) {
  prepare_kit(visit, true);
  // Configuration and view modes also install exit_handler, whose saving is governed by
  // visit.special_mode.
  visit.kit.setup().before_exit = [&visit] { exit_handler(visit); };
  // The sysop's own console, which shows ANSI.
  visit.kit.setup().caller.local = true;
  visit.kit.setup().caller.graphics = Graphics::Ansi;
  visit.kit.start();
  set_status_line(visit);
  run_config_editor(visit);
  visit.kit.exit(0, false);
  return 0;
}

int run_view_mode(Visit& visit) {
  prepare_kit(visit, true);
  visit.kit.setup().before_exit = [&visit] { exit_handler(visit); };
  visit.kit.start();
  set_status_line(visit);
  visit.kit.printf("`bright white`%s\n\r", kProgramName);
  idle_sleep(visit, 1000);
  read_league_table(visit);
  visit.kit.log("Viewing player Data");
  run_coordinator_view(visit);
  visit.kit.exit(0, false);
  return 0;
}

}  // namespace kes
