/*
 * Reads and writes the caller's block of town-service counters in KESSAVAR.DAT, one 38-byte block
 * per account at account times 38, taken apart and built byte by byte. read_daily_info starts from
 * a zeroed block and keeps the stored one only when its host day equals the player's, so the
 * counters start fresh on each new host day. write_daily_info stamps the player's host day before
 * writing, so a later read on the same day accepts the block. A failed open in either direction is
 * reported and then the kit's exit is called.
 */
#include "store/daily_info.h"

#include <cstdio>

#include "shell/visit.h"
#include "store/bytes.h"
#include "store/open_retry.h"
#include "store/record_io.h"

namespace kes {

namespace {

// The 38-byte block of KESSAVAR.DAT, in file order.
struct DailyBlockLayout {
  static constexpr std::size_t counters_offset = 0;
  static constexpr std::size_t counters_width = kDailyServiceCount;  // one signed byte each
  static constexpr std::size_t reserved_offset = 16;
  static constexpr std::size_t reserved_width = 20;
  static constexpr std::size_t host_day_offset = 36;
  static constexpr std::size_t host_day_width = 2;
};
// These asserts hold the three fields end to end with no gap, so a change to kDailyServiceCount or
// to a width fails the build instead of shifting the host day.
static_assert(DailyBlockLayout::counters_offset + DailyBlockLayout::counters_width ==
              DailyBlockLayout::reserved_offset);
static_assert(DailyBlockLayout::reserved_offset + DailyBlockLayout::reserved_width ==
              DailyBlockLayout::host_day_offset);
static_assert(DailyBlockLayout::host_day_offset + DailyBlockLayout::host_day_width ==
              kDailyBlockSize);
static_assert(std::tuple_size_v<decltype(DailyInfo::reserved)> == DailyBlockLayout::reserved_width);

constexpr const char* kDailyFileName = "KESSAVAR.DAT";

// The log gets the path and the caller gets a general message; then the kit's exit is called with
// 0.
void report_daily_file_failure(Visit& visit, const std::string& path) {
  visit.kit.logf("ERROR: Reading/Writing %s", path.c_str());
  visit.kit.printf("ERROR: Reading/Writing Daily Info Data File\n\r");
  visit.kit.exit(0, false);
}

// The cast to long comes before the multiply: account 3 starts at byte 114.
long block_offset(int account) { return static_cast<long>(kDailyBlockSize) * account; }

// The caller's stored block; all zero when the file ends before it.
DailyInfo read_stored_block(std::FILE* file, int account) {
  std::array<std::uint8_t, kDailyBlockSize> bytes{};
  // A negative account or a file too short for this block gives zeros, which is what
  // read_daily_info would have kept anyway, whatever the player's host day.
  if (account < 0 || !read_exact_at(file, block_offset(account), bytes)) return DailyInfo{};
  return decode_daily_block(bytes);
}

}  // namespace

std::array<std::uint8_t, kDailyBlockSize> encode_daily_block(const DailyInfo& daily) {
  std::array<std::uint8_t, kDailyBlockSize> bytes{};
  for (std::size_t i = 0; i < DailyBlockLayout::counters_width; ++i) {
    write_i8(bytes.data() + DailyBlockLayout::counters_offset + i, daily.used[i]);
  }
  // Reserved bytes are copied back as they were decoded, so a decode and encode round trip keeps
  // them.
  for (std::size_t i = 0; i < DailyBlockLayout::reserved_width; ++i) {
    bytes[DailyBlockLayout::reserved_offset + i] = daily.reserved[i];
  }
  // The host day goes low byte first into bytes 36 and 37: day 300 is stored as 0x2C then 0x01.
  write_i16le(bytes.data() + DailyBlockLayout::host_day_offset, daily.host_day);
  return bytes;
}

DailyInfo decode_daily_block(std::span<const std::uint8_t, kDailyBlockSize> bytes) {
  DailyInfo daily;
  for (std::size_t i = 0; i < DailyBlockLayout::counters_width; ++i) {
    daily.used[i] = read_i8(bytes.data() + DailyBlockLayout::counters_offset + i);
  }
  for (std::size_t i = 0; i < DailyBlockLayout::reserved_width; ++i) {
    daily.reserved[i] = bytes[DailyBlockLayout::reserved_offset + i];
  }
  daily.host_day = read_i16le(bytes.data() + DailyBlockLayout::host_day_offset);
  return daily;
}

void read_daily_info(Visit& visit) {
  // Cleared first, so a missing file or a block from another day leaves every counter at zero.
  visit.daily = DailyInfo{};
  const std::string path = visit.program_file(kDailyFileName);
  if (!file_exists(path)) return;
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  if (!file) {
    report_daily_file_failure(visit, path);
    return;
  }
  DailyInfo stored = read_stored_block(file.get(), visit.player.account);
  // A block from another host day is dropped: stored day 41 against player day 42 leaves all
  // counters at zero.
  if (stored.host_day == visit.player.host_day) visit.daily = stored;
}

void write_daily_info(Visit& visit) {
  // The stamp is set even when the account is negative and nothing is written.
  visit.daily.host_day = visit.player.host_day;
  if (visit.player.account < 0) return;
  const std::string path = visit.program_file(kDailyFileName);
  // r+b updates in place without truncating, so the other accounts' blocks stay as they are.
  FilePtr file = open_file_with_retry(visit.kit, path, "r+b", Sharing::Exclusive);
  if (!file) {
    report_daily_file_failure(visit, path);
    return;
  }
  const auto bytes = encode_daily_block(visit.daily);
  // A failed write is only logged; unlike a failed open, it does not call the kit's exit.
  if (!write_all_at(file.get(), block_offset(visit.player.account), bytes)) {
    visit.kit.logf("ERROR: Reading/Writing %s", path.c_str());
  }
}

}  // namespace kes
