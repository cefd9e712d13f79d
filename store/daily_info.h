// The caller's per-host-day counters of the town services (KESSAVAR.DAT).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "shell/settings.h"

namespace kes {

struct Visit;

constexpr int kDailyBlockSize = 38;

struct DailyInfo {
  std::array<std::int8_t, kDailyServiceCount> used{};
  std::array<std::uint8_t, 20> reserved{};
  std::int16_t host_day = 0;
};

// The block as stored: 16 counters, 20 reserved bytes, the 16-bit host day.
std::array<std::uint8_t, kDailyBlockSize> encode_daily_block(const DailyInfo& daily);
DailyInfo decode_daily_block(std::span<const std::uint8_t, kDailyBlockSize> bytes);

// A calendar date as MAINDATE.DAT holds it: MM/DD/YY.
std::string maintenance_date_text(const std::tm& date);
// Today, local time, as MAINDATE.DAT holds it.
std::string today_as_maintenance_date();
// Whether the first word of MAINDATE.DAT's text is `today` (case ignored).
bool maintenance_date_is(std::string_view file_text, std::string_view today);

bool maintenance_due(Visit& visit);
void refresh_realm_record(Visit& visit);
void read_daily_info(Visit& visit);
void write_daily_info(Visit& visit);

}  // namespace kes
