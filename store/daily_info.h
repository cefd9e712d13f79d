// The caller's per-host-day counters of the town services (KESSAVAR.DAT).
#pragma once

#include <array>
#include <cstdint>

#include "shell/settings.h"

namespace kes {

struct Visit;

constexpr int kDailyBlockSize = 38;

struct DailyInfo {
  std::array<std::int8_t, kDailyServiceCount> used{};
  std::array<std::uint8_t, 20> reserved{};
  std::int16_t host_day = 0;
};

bool maintenance_due(Visit& visit);
void refresh_realm_record(Visit& visit);
void read_daily_info(Visit& visit);
void write_daily_info(Visit& visit);

}  // namespace kes
