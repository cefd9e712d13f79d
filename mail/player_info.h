// The player's own information screen, the spy report on another warrior,
// and the module's title screen.
#pragma once

#include <cstdint>
#include <string>

#include "store/player_record.h"

namespace kes {

struct Visit;

void player_information(Visit& visit);
// `amount_paid` measured against the warrior's level decides how much is
// told; the free view tells all but the last tier.
void spy_report(Visit& visit, const PlayerRecord& record, std::int32_t amount_paid, bool free_view);
void title_screen(Visit& visit);

// How many tiers of the spy report a payment buys (0 = refused, 1 to 6);
// tier 6 does not follow from tier 5 alone.
struct SpyTiers {
  bool tier[7] = {};  // tier[1] .. tier[6]
};
SpyTiers spy_tiers(std::int16_t level, std::int32_t amount_paid, bool free_view);

// ---------------------------------------------------------------------------
// The host game's own fields that these screens show. VESK keeps them among
// the record's host_reserved_N fields; this is the one place that says which.
//
//   marker (5 = yes)          field
//   in the inn                host_reserved_7    (i8)
//   flirted                   host_reserved_8    (i8)
//   done the secret           host_reserved_13   (i8)
//   seen the Master           host_reserved_17[0]
//   seen the Dragon           host_reserved_17[1]
//   seen Violet               host_reserved_17[2]
//   seen the Bard             host_reserved_17[3]
//   weird event pending       host_reserved_17[4]
//
//   last day played           host_reserved_10   (i16)
//   last day reincarnated     host_reserved_16   (i16)
//   time entered the game     host_reserved_11   (5-character text)
// ---------------------------------------------------------------------------
enum class HostMarker { Inn, Flirted, DoneSecret, SeenMaster, SeenDragon, SeenViolet, SeenBard, WeirdEvent };

constexpr std::int8_t kHostYes = 5;

std::int8_t& host_marker(PlayerRecord& record, HostMarker marker);
std::int8_t host_marker(const PlayerRecord& record, HostMarker marker);
inline std::int16_t& last_day_played(PlayerRecord& r) { return r.host_reserved_10; }
inline std::int16_t last_day_played(const PlayerRecord& r) { return r.host_reserved_10; }
inline std::int16_t& last_day_reincarnated(PlayerRecord& r) { return r.host_reserved_16; }
inline std::int16_t last_day_reincarnated(const PlayerRecord& r) { return r.host_reserved_16; }
inline FixedText<5>& time_entered(PlayerRecord& r) { return r.host_reserved_11; }
inline const FixedText<5>& time_entered(const PlayerRecord& r) { return r.host_reserved_11; }

}  // namespace kes
