// The one league message block that services fill before posting and that
// the reader fills from each incoming record.
#pragma once

#include <cstdint>
#include <string>

namespace kes {

struct Visit;

constexpr std::int16_t kEveryone = -5;   // every realm / every player
constexpr std::int16_t kNoWarrior = -6;  // outbound record only
constexpr std::size_t kMessageTextRoom = 3750;

enum MessageAction : std::int8_t {
  kActionOrdinary = 0,
  kActionMail = 1,
  kActionMonster = -7,
  kActionArmy = -8,
};

struct LeagueMessage {
  std::string sender_name;
  std::int16_t to_realm = 0;
  std::int16_t from_realm = 0;
  std::int16_t from_account = 0;
  std::int16_t to_account = 0;
  std::int8_t action = 0;
  std::int32_t gold_delta = 0;
  std::int32_t bank_delta = 0;
  std::int32_t experience_delta = 0;
  std::int16_t item_number = 0;
  std::int16_t item_count = 0;
  std::int16_t gems_delta = 0;
  std::int16_t defense_delta = 0;
  std::int16_t strength_delta = 0;
  std::int16_t charm_delta = 0;
  std::int16_t hit_points_delta = 0;
  std::int16_t max_hit_points_delta = 0;
  std::int16_t kills_delta = 0;
  std::int16_t target_account = 0;
  std::string text;  // at most kMessageTextRoom bytes
};

// Posts visit.message: news item, then local or outbound records.
void post_message(Visit& visit);

}  // namespace kes
