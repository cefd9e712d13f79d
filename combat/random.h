// The program's one random source: every draw of the game goes through here.
//
// The generator yields 0..32767 and is seeded once per run, on the first
// draw: from KESSAVAR_SEED (a decimal number) when it is set, so that a
// sysop or a test can replay a visit, else from the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kes {

// An integer from 0 to n inclusive, n very slightly favoured; R(0) is 0 and
// a negative n is returned as it is.
std::int16_t random_upto(std::int16_t n);
std::int32_t random_upto_long(std::int32_t n);

// The largest raw draw.
constexpr int kRandomMax = 32767;

// What a raw draw r (0..32767) gives for n: r / 32767 x (n + 1) in single
// precision, truncated toward zero, cut to n.
std::int16_t scale_draw(int r, std::int16_t n);
std::int32_t scale_draw_long(int r, std::int32_t n);

// Starts the generator afresh from `seed` (tests, replays).
void seed_random(std::uint32_t seed);
// The seed KESSAVAR_SEED asks for: a decimal number, else nothing.
std::optional<std::uint32_t> seed_from_text(const char* text);

}  // namespace kes
