// The three battles against another realm: the league fight the caller
// picks from the main menu, and the soldier and monster that another
// realm's army or conjurer sends through the incoming messages.
#pragma once

#include <cstdint>
#include <functional>

namespace kes {

struct Visit;

// Main menu F. Returns when the caller declines another fight, gives up in
// the chooser or reaches the day's limit; ends the visit when he dies and
// stays dead.
void find_an_enemy(Visit& visit);

// The incoming record in visit.message brought a soldier (action -8) or a
// monster (action -7); the sender is in the opponent slot. The battle is
// fought and its outcome posted to the sender's realm; `settled` runs right
// after that post, also when the visit ends after the fight was decided
// (the reader notes there that the record is done). True when the caller
// died and stays dead: the visit must end.
bool soldier_battle(Visit& visit, std::int16_t ambush_range, const std::function<void()>& settled = {});
bool monster_battle(Visit& visit, std::int16_t ambush_range, const std::function<void()>& settled = {});

// ---- the rules behind the battles ----

// The gems an easy target costs: 2 for each level the opponent stands more
// than one below the caller; 0 otherwise.
std::int16_t easy_target_penalty(std::int16_t player_level, std::int16_t opponent_level);

// One strength of the soldier from the caller's own value v and a draw
// `roll` = R(v / 2): roll + (2 x v) / 3 in 16-bit arithmetic. A negative
// result means the soldier must be made from 30000 + R(2000) instead.
std::int16_t soldier_strength(std::int16_t v, std::int16_t roll);

// A monster's strength that came negative is replaced by this base + R(2000).
constexpr std::int16_t kFallbackStrength = 30000;
constexpr std::int16_t kFallbackSpread = 2000;

}  // namespace kes
