/*
 * Applies one keyword and value from the configuration file to Settings. Keyword matching ignores
 * case. The keyword is checked against the node count, poll time and multitasker keywords, then
 * against three tables that reach text, yes/no and daily-limit settings through member pointers. A
 * keyword that matches nothing changes nothing. Daily limits are parsed by read_config_byte, which
 * keeps only the low byte of the number.
 */
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string_view>

#include "shell/settings.h"
#include "shell/doorkit/text_case.h"
#include "store/decimal_text.h"

namespace kes {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The sign and the digits of a decimal number after leading blanks; anything
// else ends it. The digits are handed to `add_digit` one by one.
template <typename AddDigit>
bool read_decimal(std::string_view text, AddDigit add_digit) {
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Only one sign is accepted, and text after the digits is ignored; when no digits follow,
  // add_digit is never called.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) add_digit(text[at] - '0');
  return negative;
}

}  // namespace

// The daily limits keep the low byte of the number as typed, exactly, however
// long it is: only the value modulo 256 is ever needed.
std::int8_t read_config_byte(std::string_view text) {
  unsigned low_byte = 0;
  const bool negative =
      read_decimal(text, [&](int digit) { low_byte = (low_byte * 10 + digit) & 0xFFu; });
  // Example: "-1" gives low_byte 1, then 255, which reads as -1 once cast to int8.
  if (negative) low_byte = (256 - low_byte) & 0xFFu;
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(low_byte));
}

namespace {

void apply_yes_no(bool& setting, std::string_view value) {
  // A value that is neither Yes nor No, in any case, leaves the setting as it was.
  if (equal_ignoring_case(value, "Yes")) setting = true;
  if (equal_ignoring_case(value, "No")) setting = false;
}

Multitasker read_multitasker(std::string_view value) {
  if (equal_ignoring_case(value, "DV")) return Multitasker::DesqView;
  if (equal_ignoring_case(value, "WIN")) return Multitasker::Windows;
  if (equal_ignoring_case(value, "OS2")) return Multitasker::Os2;
  // Any unrecognised value selects no multitasker.
  return Multitasker::None;
}

struct DailyLimitKey {
  const char* keyword;
  DailyService service;
};

constexpr DailyLimitKey kDailyLimitKeys[] = {
    {"TraderBuy", kTraderBuy},
    {"ConjurerSpy", kConjurerSpy},
    {"ConjurerConjure", kConjurerConjure},
    {"ConjurerInfect", kConjurerInfect},
    {"Conjurerplague", kConjurerPlague},
    {"ConjurerrainFire", kConjurerRainFire},
    {"ConjurerGiveHope", kConjurerGiveHope},
    {"ConjurerLiftCurse", kConjurerLiftCurse},
    {"FRIARCleanTown", kFriarCleanTown},
    {"FRIARDonate", kFriarDonate},
    {"FRIARExorcism", kFriarExorcism},
    {"FRIARSendfood", kFriarSendFood},
    {"TerroristAssault", kTerroristAssault},
    {"TerroristBombBank", kTerroristBombBank},
    {"TerroristPoison", kTerroristPoison},
    {"TerroristRob", kTerroristRob},
};
// The table must have exactly as many rows as there are daily services.
static_assert(std::size(kDailyLimitKeys) == kDailyServiceCount);

struct YesNoKey {
  const char* keyword;
  bool Settings::*setting;
};

constexpr YesNoKey kYesNoKeys[] = {
    {"CRASH", &Settings::crash},
    {"Hold", &Settings::hold},
    {"EraseOnSend", &Settings::erase_on_send},
    {"EraseOnReceive", &Settings::erase_on_receive},
    {"IgnoreZonePoint", &Settings::ignore_zone_point},
    {"NetworkNews", &Settings::network_news},
};

struct TextKey {
  const char* keyword;
  std::string Settings::*setting;
};

constexpr TextKey kTextKeys[] = {
    {"LEAGUE", &Settings::league},
    {"ThisBBSAddress", &Settings::this_bbs_address},
    {"NETMAILDIR", &Settings::netmail_dir},
    {"INBOUNDDIR", &Settings::inbound_dir},
    {"MaintainSHA256", &Settings::maintain_sha256},
};

}  // namespace

void apply_config_keyword(Settings& settings, const std::string& keyword, const std::string& value) {
  // Each branch and table is checked on its own, so a keyword that none of them knows leaves
  // settings unchanged.
  if (equal_ignoring_case(keyword, "Total_Nodes")) {
    settings.total_nodes = read_decimal_prefix(value);
  } else if (equal_ignoring_case(keyword, "POLLTIME")) {
    settings.poll_time = read_decimal_prefix(value);
  } else if (equal_ignoring_case(keyword, "Multitasker")) {
    settings.multitasker = read_multitasker(value);
  }
  for (const TextKey& key : kTextKeys) {
    if (equal_ignoring_case(keyword, key.keyword)) settings.*key.setting = value;
  }
  for (const YesNoKey& key : kYesNoKeys) {
    if (equal_ignoring_case(keyword, key.keyword)) apply_yes_no(settings.*key.setting, value);
  }
  for (const DailyLimitKey& key : kDailyLimitKeys) {
    // daily_limit is indexed by the service, so table order does not matter.
    if (equal_ignoring_case(keyword, key.keyword)) settings.daily_limit[key.service] = read_config_byte(value);
  }
}

}  // namespace kes
