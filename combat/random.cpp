#include "combat/random.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace kes {

namespace {

// A linear congruential generator whose high bits give 15-bit draws; the
// state lives for the whole run.
struct Generator {
  std::uint32_t state = 0;
  bool seeded = false;
};

Generator& generator() {
  static Generator g;
  return g;
}

std::uint32_t clock_seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // Two nodes started in the same second still draw differently.
  return static_cast<std::uint32_t>(ns) ^ static_cast<std::uint32_t>(ns >> 32) ^
         (static_cast<std::uint32_t>(::getpid()) << 16);
}

int raw_draw() {
  Generator& g = generator();
  if (!g.seeded) seed_random(seed_from_text(std::getenv("KESSAVAR_SEED")).value_or(clock_seed()));
  g.state = g.state * 214013u + 2531011u;
  return static_cast<int>((g.state >> 16) & 0x7FFFu);
}

// The scaling in single precision, as the draws have always been made.
std::int64_t scaled(int r, std::int64_t n) {
  const float fraction = static_cast<float>(r) / static_cast<float>(kRandomMax);
  return static_cast<std::int64_t>(fraction * static_cast<float>(n + 1));
}

}  // namespace

std::int16_t scale_draw(int r, std::int16_t n) {
  const std::int64_t value = scaled(r, n);
  return value < n ? static_cast<std::int16_t>(value) : n;
}

std::int32_t scale_draw_long(int r, std::int32_t n) {
  const std::int64_t value = scaled(r, n);
  return value < n ? static_cast<std::int32_t>(value) : n;
}

std::int16_t random_upto(std::int16_t n) { return scale_draw(raw_draw(), n); }

std::int32_t random_upto_long(std::int32_t n) { return scale_draw_long(raw_draw(), n); }

void seed_random(std::uint32_t seed) {
  Generator& g = generator();
  g.state = seed;
  g.seeded = true;
}

std::optional<std::uint32_t> seed_from_text(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace kes
