// The town's paid services: the friar's church, the terrorist, the
// conjurer and the monster he summons.
#pragma once

namespace kes {

struct Visit;

// Each runs until the caller walks back to the town.
void church_menu(Visit& visit);
void terrorist_menu(Visit& visit);
void conjurer_menu(Visit& visit);
// The conjurer's C: design a monster, pay for it, send it against a warrior.
void summon_monster(Visit& visit);

}  // namespace kes
