// A door that runs one fight of the real combat engine against a fixture
// opponent, for the fight's end-to-end tests (until the battles start
// fights in the program itself, this is how a test reaches one).
//
//   fight_door PROGRAM-DIR NODE HOST-DIR [--monster] [--ambush N] [--battle]
//              [--opponent NAME,WEAPON,HP,STRENGTH,DEFENSE,GOLD,GEMS,EXPERIENCE]
//
// It starts like a visit: KESSAVAR.CFG and INTERBBS.CFG of PROGRAM-DIR,
// INFO.<node> of HOST-DIR, the caller's warrior from PLAYER.DAT. Then it
// fights, prints "Fight result R" and the opponent as
// "Opponent HP GOLD GEMS EXPERIENCE DEAD", waits for a key and ends. On
// every way out the warrior is saved to PLAYER.DAT and INFO.<node> is
// written back, as the program's exit handler does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "combat/fight.h"
#include "league/league_table.h"
#include "shell/doorkit/door_kit.h"
#include "shell/settings.h"
#include "shell/visit.h"
#include "store/host_node_info.h"
#include "store/player_store.h"

namespace {

// Eight opponent fields in the order NAME, WEAPON, HP, STRENGTH, DEFENSE, GOLD, GEMS, EXPERIENCE.
// These defaults are fought when no --opponent is given.
struct Options {
  std::string program_dir;
  std::string node;
  std::string host_dir;
  bool monster = false;
  bool battle = false;
  std::int16_t ambush = 0;
  std::vector<std::string> opponent{"Grukk", "Club", "30", "40", "10", "700", "1", "500"};
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

// The three directories come first and in order. An unknown argument, or --ambush or --opponent
// with no value after it, fails the parse, and main then prints the usage and returns 2.
bool parse(int argc, char** argv, Options& o) {
  if (argc < 4) return false;
  o.program_dir = argv[1];
  o.node = argv[2];
  o.host_dir = argv[3];
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--monster") {
      o.monster = true;
    } else if (arg == "--battle") {
      o.battle = true;
    } else if (arg == "--ambush" && i + 1 < argc) {
      o.ambush = static_cast<std::int16_t>(std::atoi(argv[++i]));
    } else if (arg == "--opponent" && i + 1 < argc) {
      o.opponent = split(argv[++i]);
      // Fewer or more than eight fields is a usage error rather than a partly filled opponent.
      if (o.opponent.size() != 8) return false;
    } else {
      return false;
    }
  }
  return true;
}

// atoi and atol give 0 for text that is not a number, so a misspelt field fights as zero.
std::int16_t i16(const std::string& text) { return static_cast<std::int16_t>(std::atoi(text.c_str())); }
std::int32_t i32(const std::string& text) { return static_cast<std::int32_t>(std::atol(text.c_str())); }

// Fills visit.monster for --monster and visit.opponent otherwise; main picks the matching fight
// mode with the same flag.
void fill_opponent(kes::Visit& visit, const Options& o) {
  const auto& f = o.opponent;
  if (o.monster) {
    kes::MonsterRecord& m = visit.monster;
    m.name = f[0];
    m.weapon = f[1];
    m.hit_points = i16(f[2]);
    m.strength = i16(f[3]);
    m.defense = i16(f[4]);
    m.gold = i32(f[5]);
    m.gems = i16(f[6]);
    m.experience = i32(f[7]);
    m.screen_number = 7;
    for (int i = 0; i < 6; ++i) m.text[i] = "Monster line " + std::to_string(i + 1);
    // Set after the loop, so these two lines win over the generic text if their indexes fall among
    // the first six.
    m.text[kes::kDeathCryLine] = "The monster howls and falls.";
    m.text[kes::kVictoryPhraseLine] = "The monster feasts on your bones.";
    return;
  }
  kes::PlayerRecord& w = visit.opponent;
  // Both names get the plain text, so the opponent has no colour codes in either.
  w.plain_name.set(f[0]);
  w.name.set(f[0]);
  w.weapon_name.set(f[1]);
  w.hit_points = i16(f[2]);
  w.strength = i16(f[3]);
  w.defense = i16(f[4]);
  w.gold = i32(f[5]);
  w.gems = i16(f[6]);
  w.experience = i32(f[7]);
  for (int i = 0; i < kes::kDescriptionLines; ++i) kes::set_line(w.description[i], "Warrior line " + std::to_string(i + 1));
  kes::set_line(w.death_line, "Tell my realm I fought well...");
  kes::set_line(w.kill_line, "Your realm will weep tonight!");
}

// Minutes left come from the kit at exit time, so the time spent in the door is what goes back
// into INFO.<node>. If the file cannot be opened, nothing is written and nothing is reported.
void write_info_back(kes::Visit& visit) {
  const std::string path = visit.paths.info_dir + "INFO." + visit.paths.node;
  const std::string text = kes::format_node_info(visit.node_info, visit.kit.caller().minutes_left,
                                                 visit.kit.has_rip(), visit.kit.has_ansi());
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: fight_door PROGRAM-DIR NODE HOST-DIR [--monster] [--ambush N] [--battle] "
                         "[--opponent NAME,WEAPON,HP,STRENGTH,DEFENSE,GOLD,GEMS,EXPERIENCE]\n");
    return 2;
  }
  std::unique_ptr<kes::DoorKit> kit = kes::make_door_kit();
  kes::Visit visit(*kit);
  visit.paths.program_dir = options.program_dir;
  visit.paths.node = options.node;
  visit.paths.info_dir = options.host_dir;
  visit.paths.host_dir = options.host_dir;
  visit.paths.config_file = options.program_dir + "KESSAVAR.CFG";
  visit.paths.log_file = options.program_dir + "FIGHTDOOR.LOG";

  // Read before the kit starts. On an error main returns 1 without starting the kit, so no exit
  // callback runs and nothing is written back.
  const kes::NodeInfoResult info = kes::read_node_info(options.host_dir + "INFO." + options.node);
  if (info.error != kes::NodeInfoError::None) return 1;
  visit.node_info = info.info;

  kes::KitSetup& setup = kit->setup();
  setup.program_name = "FightDoor";
  setup.program_title = "Fight test door";
  setup.log_file = visit.paths.log_file;
  setup.config_file = visit.paths.config_file;
  setup.keyword_handler = [&visit](const std::string& keyword, const std::string& value) {
    kes::apply_config_keyword(visit.settings, keyword, value);
  };
  setup.caller.name = kes::caller_name(visit.node_info);
  setup.caller.graphics = kes::caller_has_ansi(visit.node_info) ? kes::Graphics::Ansi : kes::Graphics::Plain;
  setup.caller.minutes_left = visit.node_info.minutes_left;
  setup.caller.local = true;
  // The warrior is saved only after a successful load, so a failed load at startup never writes an
  // unloaded record over the caller's account. INFO.<node> is written back on every exit that
  // reaches the kit.
  setup.before_exit = [&visit] {
    if (visit.warrior_loaded) {
      kes::save_player_record(visit, visit.player, visit.player.account, kes::kModeHost);
    }
    write_info_back(visit);
  };
  kit->start();

  if (kes::load_player_record(visit, visit.player, visit.node_info.account, kes::kModeHost) != 0) {
    // Ends through the kit with errorlevel 1; the warrior is not saved because warrior_loaded is
    // still false.
    kit->exit(1, false);
    return 1;
  }
  visit.warrior_loaded = true;
  kes::read_league_table(visit);
  fill_opponent(visit, options);

  // The battle flag is set only for the length of this one fight and cleared before the results
  // are printed.
  visit.battle_in_progress = options.battle;
  const int result = kes::fight(visit, options.ambush, options.monster ? kes::FightMode::Monster
                                                                      : kes::FightMode::Warrior);
  visit.battle_in_progress = false;
  kit->printf("\n\rFight result %d\n\r", result);
  if (options.monster) {
    const kes::MonsterRecord& m = visit.monster;
    // The DEAD column is printed as a constant 0 for a monster; only a warrior's dead field is
    // reported.
    kit->printf("Opponent %d %ld %d %ld 0\n\r", m.hit_points, static_cast<long>(m.gold), m.gems,
                static_cast<long>(m.experience));
  } else {
    const kes::PlayerRecord& w = visit.opponent;
    kit->printf("Opponent %d %ld %d %ld %d\n\r", w.hit_points, static_cast<long>(w.gold), w.gems,
                static_cast<long>(w.experience), w.dead);
  }
  kit->print("Fight door done");
  kit->get_key(true);
  kit->exit(0, false);
  return 0;
}
