#include "combat/fight.h"

#include "shell/visit.h"

namespace kes {

// Filled by the combat subsystem.
int fight(Visit&, std::int16_t, FightMode) { return kFightRan; }
void describe_opponent(Visit&, FightMode) {}

}  // namespace kes
