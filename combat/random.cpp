#include "combat/random.h"

#include <cstdlib>

namespace kes {

std::int16_t random_upto(std::int16_t n) {
  if (n <= 0) return n;
  return static_cast<std::int16_t>(std::rand() % (n + 1));
}

std::int32_t random_upto_long(std::int32_t n) {
  if (n <= 0) return n;
  return static_cast<std::int32_t>(std::rand() % (static_cast<std::int64_t>(n) + 1));
}

}  // namespace kes
