// The sysop's settings from KESSAVAR.CFG that belong to the program (the
// door kit keeps its own keywords in KitConfig).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kes {

// Index of each daily limit, in the order of the daily information block.
enum DailyService : int {
  kTraderBuy = 0,
  kConjurerSpy,
  kConjurerConjure,
  kConjurerInfect,
  kConjurerPlague,
  kConjurerRainFire,
  kConjurerGiveHope,
  kConjurerLiftCurse,
  kFriarCleanTown,
  kFriarDonate,
  kFriarExorcism,
  kFriarSendFood,
  kTerroristAssault,
  kTerroristBombBank,
  kTerroristPoison,
  kTerroristRob,
  kDailyServiceCount
};

enum class Multitasker { None, DesqView, Windows, Os2 };

struct Settings {
  int total_nodes = 0;
  std::string league;
  std::string this_bbs_address;
  std::string netmail_dir;
  std::string inbound_dir;
  bool crash = false;
  bool hold = false;
  bool erase_on_send = false;
  bool erase_on_receive = false;
  bool ignore_zone_point = false;
  bool network_news = true;
  int poll_time = 50;
  Multitasker multitasker = Multitasker::None;
  // SHA-256 (hex) that an arriving IN/MAINTAIN.EXE must have to be installed.
  std::string maintain_sha256;
  std::array<std::int8_t, kDailyServiceCount> daily_limit{3, 3, 3, 3, 3, 3, 3, 3,
                                                          3, 3, 3, 3, 3, 3, 3, 3};
};

// The program's keyword handler for KESSAVAR.CFG.
void apply_config_keyword(Settings& settings, const std::string& keyword, const std::string& value);

// A number value: leading blanks, an optional sign, digits; anything else ends
// it and no digits give 0. Out-of-range values saturate.
// A daily limit: the number modulo 256 as a signed byte (300 gives 44).
std::int8_t read_config_byte(std::string_view text);

}  // namespace kes
