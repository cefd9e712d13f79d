/*
 * Prices and applies quick heals, and keeps the gypsy's gold and gem pools in the 62-byte
 * GYPSY.DAT. quick_heal_cost works out the charge as a pure function, which quick_heal then
 * applies to the record in memory and reports in a window or as plain text. gypsy_deposit opens
 * the file exclusively, decodes it, applies the capped addition of apply_deposit and encodes the
 * result back in place, keeping the reserved bytes. resurrection_price gives Zoredar's fee to the
 * death code.
 */
#include "combat/healing.h"

#include <algorithm>
#include <limits>

#include "combat/combat_window.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/bytes.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"

namespace kes {

namespace {

// GYPSY.DAT: the two pools, then bytes kept as they were.
struct GypsyLayout {
  // Offsets in bytes; the values are little-endian, as read_i32le and read_i16le read them.
  static constexpr std::size_t gold_offset = 0;
  static constexpr std::size_t gold_width = 4;
  static constexpr std::size_t gems_offset = 4;
  static constexpr std::size_t gems_width = 2;
  static constexpr std::size_t reserved_offset = 6;
  static constexpr std::size_t reserved_width = 56;
};
// Keeps the fields contiguous and the total at kGypsyFileSize, so a changed width fails to
// compile.
static_assert(GypsyLayout::gold_offset + GypsyLayout::gold_width == GypsyLayout::gems_offset);
static_assert(GypsyLayout::gems_offset + GypsyLayout::gems_width == GypsyLayout::reserved_offset);
static_assert(GypsyLayout::reserved_offset + GypsyLayout::reserved_width == kGypsyFileSize);
static_assert(std::tuple_size_v<decltype(GypsyPools::reserved)> == GypsyLayout::reserved_width);

constexpr const char* kGypsyFile = "GYPSY.DAT";

// The healing windows of an ANSI or RIP caller.
constexpr int kWindowTop = 10;
constexpr int kWindowBottom = 13;

constexpr const char* kHealthy = "`Dark Green`You look healthy to me!";
constexpr const char* kPressAnyKey = "`bright blue`< `bright cyan`Press any key to continue`bright blue` >";

// Lines in a window that waits for a key (ANSI and RIP callers).
void window_with_lines(Visit& visit, const char* title, const std::string* lines, int count) {
  DoorKit& kit = visit.kit;
  WindowHandle window = CombatWindow::open(kit, kWindowTop, kWindowBottom, title);
  for (int i = 0; i < count; ++i) CombatWindow::print_at(kit, kWindowTop + 1 + i, lines[i]);
  CombatWindow::print_at(kit, kWindowBottom, kPressAnyKey, CombatWindow::press_key_column);
  kit.get_key(true);
  kit.window_remove(window);
}

// The plain form of a windowed call: the lines, then a pause, so that the
// menu that follows does not wipe them before they are read.
void lines_then_pause(Visit& visit, const std::string* lines, int count, bool pause) {
  for (int i = 0; i < count; ++i) {
    visit.kit.print(lines[i]);
    visit.kit.print("\n\r");
  }
  // With windowed false there is no pause, and the lines are left for the caller.
  if (pause) green_pause(visit);
}

// Output past 255 characters is cut off by snprintf.
std::string formatted(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

Healing quick_heal_cost(std::int16_t hit_points, std::int16_t max_hit_points, std::int16_t level,
                        std::int32_t gold, std::int32_t bank_gold) {
  // Already at full health costs nothing and heals nothing.
  if (hit_points >= max_hit_points) return {};
  // A level below 1 would make healing free or divide by zero.
  const std::int64_t per_point = std::int64_t{std::max<std::int16_t>(level, 1)} * 10;
  const std::int64_t missing = std::int64_t{max_hit_points} - hit_points;
  const std::int64_t price = per_point * missing;
  // Debts are not spent.
  const std::int64_t hand = std::max(gold, 0);
  const std::int64_t bank = std::max(bank_gold, 0);
  // Example: level 3 at 40 of 100 gives per_point 30, 60 missing and a price of 1800. With 1000 in
  // hand and 5000 banked, it takes 1000 from the hand and 800 from the bank.
  if (hand >= price) return Healing{static_cast<std::int32_t>(price), 0, static_cast<std::int32_t>(missing)};
  if (hand + bank >= price) {
    return Healing{static_cast<std::int32_t>(hand), static_cast<std::int32_t>(price - hand),
                   static_cast<std::int32_t>(missing)};
  }
  // When the gold cannot pay for every missing point, it is all spent and buys whole per_point
  // units: 100 gold at level 3 heals 100 / 30 = 3.
  return Healing{static_cast<std::int32_t>(hand), static_cast<std::int32_t>(bank),
                 static_cast<std::int32_t>((hand + bank) / per_point)};
}

void quick_heal(Visit& visit, bool windowed) {
  PlayerRecord& p = visit.player;
  // A windowed call from a caller without ANSI falls back to plain lines with a pause.
  const bool in_window = windowed && visit.kit.has_ansi();
  if (p.hit_points >= p.max_hit_points) {
    const std::string line = kHealthy;
    if (in_window) {
      window_with_lines(visit, "You look fine!", &line, 1);
    } else {
      lines_then_pause(visit, &line, 1, windowed);
    }
    return;
  }
  const Healing healing = quick_heal_cost(p.hit_points, p.max_hit_points, p.level, p.gold, p.bank_gold);
  p.gold -= healing.from_hand;
  p.bank_gold -= healing.from_bank;
  // Capped at the maximum in 32 bits before narrowing back to 16.
  p.hit_points = static_cast<std::int16_t>(
      std::min<std::int32_t>(std::int32_t{p.hit_points} + healing.healed, p.max_hit_points));

  std::string lines[2];
  int count = 1;
  lines[0] = formatted(
      "`Dark Green`You spent`Bright Green` %ld `dark green`gold to heal `Bright green`%d `dark green`hit points. "
      "(`Bright green` %d`Dark green` of `Bright green`%d`Dark Green`).",
      static_cast<long>(healing.from_hand) + healing.from_bank, static_cast<int>(healing.healed), p.hit_points, p.max_hit_points);
  // A second line appears only when the bank paid part of the cost.
  if (healing.from_bank > 0) {
    lines[count++] = formatted("`Bright Green`%ld`dark green` gold was withdrawn from your bank account for the healing.",
                               static_cast<long>(healing.from_bank));
  }
  if (in_window) {
    window_with_lines(visit, "You feel much better!", lines, count);
  } else {
    lines_then_pause(visit, lines, count, windowed);
  }
}

void quick_heal_from_menu(Visit& visit) {
  quick_heal(visit, true);
  // Saved after the heal, so the spent gold and the new hit points persist together.
  save_player_record(visit, visit.player, visit.player.account, kModeHost);
}

GypsyPools decode_gypsy(std::span<const std::uint8_t, kGypsyFileSize> bytes) {
  GypsyPools pools;
  pools.gold = read_i32le(bytes.data() + GypsyLayout::gold_offset);
  pools.gems = read_i16le(bytes.data() + GypsyLayout::gems_offset);
  std::copy_n(bytes.data() + GypsyLayout::reserved_offset, GypsyLayout::reserved_width, pools.reserved.begin());
  return pools;
}

std::array<std::uint8_t, kGypsyFileSize> encode_gypsy(const GypsyPools& pools) {
  std::array<std::uint8_t, kGypsyFileSize> bytes{};
  write_i32le(bytes.data() + GypsyLayout::gold_offset, pools.gold);
  write_i16le(bytes.data() + GypsyLayout::gems_offset, pools.gems);
  std::copy(pools.reserved.begin(), pools.reserved.end(), bytes.begin() + GypsyLayout::reserved_offset);
  return bytes;
}

GypsyPools apply_deposit(GypsyPools pools, std::int32_t gold, std::int16_t gems) {
  // Example: 9,999,000 gold plus 2,000 would pass the 10,000,000 cap, so the pool becomes
  // 4,999,500 and the deposit itself is not added.
  if (std::int64_t{pools.gold} + gold > kGypsyGoldCap) {
    pools.gold /= 2;
  } else {
    pools.gold += gold;
  }
  if (std::int32_t{pools.gems} + gems > kGypsyGemCap) {
    pools.gems = static_cast<std::int16_t>(pools.gems / 2);
  } else {
    pools.gems = static_cast<std::int16_t>(pools.gems + gems);
  }
  return pools;
}

void gypsy_deposit(Visit& visit, std::int32_t gold, std::int16_t gems) {
  const std::string path = visit.program_file(kGypsyFile);
  // One exclusive open for the read and the write, so that two nodes never
  // add to the same old pools.
  FilePtr file = open_file_with_retry(visit.kit, path, "r+b", Sharing::Exclusive);
  if (!file) {
    visit.kit.printf("`bright red`Error opening %s\n\r", path.c_str());
    visit.kit.logf("Error opening %s", path.c_str());
    return;
  }
  std::array<std::uint8_t, kGypsyFileSize> bytes{};
  // A missing or short file counts as empty pools.
  GypsyPools pools;
  // On a failed read the pools keep their defaults, so the write-back fills the reserved bytes
  // with zeros.
  if (read_exact_at(file.get(), 0, bytes)) pools = decode_gypsy(bytes);
  pools = apply_deposit(pools, gold, gems);
  bytes = encode_gypsy(pools);
  // The flush is checked as well, so a failed buffered write is reported; errors are printed and
  // logged but not returned.
  if (!write_all_at(file.get(), 0, bytes) || std::fflush(file.get()) != 0) {
    visit.kit.printf("`bright red`Error writing %s\n\r", path.c_str());
    visit.kit.logf("Error writing %s", path.c_str());
  }
}

std::int64_t resurrection_price(std::int16_t max_hit_points, std::int16_t level) {
  // Computed in 64 bits, where 20 x 32767 x 32767 fits. Example: 100 maximum hit points at level 5
  // cost 10,000.
  return std::int64_t{20} * max_hit_points * level;
}

}  // namespace kes
