// The program's one random source: every draw of the game goes through here.
#pragma once

#include <cstdint>

namespace kes {

// An integer from 0 to n inclusive (n itself when n <= 0).
std::int16_t random_upto(std::int16_t n);
std::int32_t random_upto_long(std::int32_t n);

}  // namespace kes
