// The course that the friar's, the terrorist's and the conjurer's services
// share: the day's limit, the choice of a realm or a warrior, the refusals
// before any gold is asked for, the payment, the posted records and the
// closing words. Each service is a row of data; these run it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "league/league_message.h"
#include "league/message_records.h"
#include "shell/doorkit/exit_hook.h"
#include "shell/settings.h"
#include "town/service_rules.h"

namespace kes {

struct Visit;

// One value that a payment buys, and the record field it goes into.
struct ServiceEffect {
  MessageField field;
  PercentRule rule;
};

struct PaidService {
  std::string_view keyword;
  std::string_view miracle_keyword;  // the random realm's record; empty for none
  std::int32_t minimum;
  std::array<ServiceEffect, 2> effects;
  int effect_count;
  std::string_view amount_line1;
  std::string_view amount_line2;
  // The first line takes the effects' values in order (printf %d).
  std::string_view closing_line1;
  std::string_view closing_line2;
};

// Who may not be chosen as the target realm.
enum class RealmRefusal { None, OwnRealmFriar, OwnRealmConjurer, Ally };

struct RealmTarget {
  std::string_view prompt;
  RealmRefusal refusal;
};

struct WarriorTarget {
  std::string_view list_question;
  std::string_view name_prompt;
};

// One key of a service menu with the day's counter it uses.
struct ServiceChoice {
  char key;
  DailyService counter;
  void (*service)(Visit&);
};

// Runs the service of `key` when its counter is below the day's limit,
// counting the use first (an abandoned use counts); otherwise shows the
// limit notice. False when no service has that key.
bool run_counted_service(Visit& visit, std::span<const ServiceChoice> choices, char key,
                         std::string_view limit_line1, std::string_view limit_line2);

// The realm list, the realm number (0, nothing or a number beyond the
// league ends it), the refusal, the payment and the posts.
void run_realm_service(Visit& visit, const RealmTarget& target, const PaidService& service);
// The warrior chooser, the ally refusal, the payment and the posts.
void run_warrior_service(Visit& visit, const WarriorTarget& target, const PaidService& service);

// ---- the pieces ----

// Reads up to five digits after a realm prompt: the realm's position in the
// league table (1-based), or nothing for 0, an empty answer or a number
// beyond the table.
std::optional<int> read_realm_position(Visit& visit);
void any_key_notice(Visit& visit, std::string_view line1, std::string_view line2);
void ally_notice(Visit& visit);
// The number of a realm of the league that has a BBSDATA file, drawn at
// random; nothing when no realm has one.
std::optional<std::int16_t> random_realm_with_data(Visit& visit);
// Posts `message`, then (with a keyword) its copy under that keyword to a
// realm drawn at random.
void post_with_miracle(Visit& visit, const LeagueMessage& message, std::string_view miracle_keyword);
// The message of a service from the caller: action 0, every value 0.
LeagueMessage service_message(const Visit& visit, std::string_view keyword, std::int16_t to_realm,
                              std::int16_t to_account);

// From the payment to the post, a way out of the door (a hang-up, the time
// running out) gives the gold back before the exit handler saves the
// caller: gold is never lost without the service going out.
class PaymentGuard {
 public:
  explicit PaymentGuard(Visit& visit);
  void paid(std::int32_t amount) { pending_ = amount; }
  // The service went out, or the rules keep the gold anyway.
  void settle() { pending_ = 0; }

 private:
  Visit& visit_;
  std::int32_t pending_ = 0;
  ExitHook on_exit_;
};

// printf-style text with up to two values.
std::string with_values(std::string_view format, int first, int second = 0);

}  // namespace kes
