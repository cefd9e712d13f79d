#include "combat/healing.h"

#include "shell/visit.h"

namespace kes {

void quick_heal(Visit&, bool) {}
void gypsy_deposit(Visit&, std::int32_t, std::int16_t) {}

}  // namespace kes
