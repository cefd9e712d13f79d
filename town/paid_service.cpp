/*
 * Runs the town's paid services from menu key to posted message. run_counted_service charges a
 * daily counter and calls the service. The service picks a realm from the league list or a single
 * warrior and may turn away the caller's own realm or an ally. pay_and_post then asks for gold and
 * fills the message with one percentage per effect rule. It posts the message, plus a copy under
 * the miracle keyword to a random realm that has data. PaymentGuard holds the gold marked as paid
 * and puts what is still pending back into the purse when its exit callback runs.
 */
#include "town/paid_service.h"

#include <algorithm>
#include <cstdio>

#include "combat/random.h"
#include "mail/composer.h"
#include "mail/listings.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/decimal_text.h"
#include "store/open_retry.h"
#include "town/alliances.h"
#include "trade/item_rules.h"

namespace kes {

namespace {

constexpr int kRealmDigits = 5;

constexpr std::string_view kAllyLine1 = "That player is from a realm that is your ally!  Choose a player";
constexpr std::string_view kAllyLine2 = "from another realm (BBS).  Go to town to view Allies.";
constexpr std::string_view kFriarOwnRealm1 = "I'm sorry, but I can only help you help other realms.";
constexpr std::string_view kConjurerOwnRealm1 = "Nice try, but I will only help you help other realms.";
constexpr std::string_view kOwnRealm2 = "Find an ally and then visit me again.";

// True (after its notice) when the rules of the service turn the realm at
// `position` away.
bool realm_refused(Visit& visit, RealmRefusal refusal, int position, std::int16_t realm) {
  switch (refusal) {
    case RealmRefusal::None:
      return false;
    case RealmRefusal::OwnRealmFriar:
    case RealmRefusal::OwnRealmConjurer:
      // The realm number is compared with the own realm; the list position is not used here.
      if (realm != visit.league.own_realm) return false;
      any_key_notice(visit, refusal == RealmRefusal::OwnRealmFriar ? kFriarOwnRealm1 : kConjurerOwnRealm1,
                     kOwnRealm2);
      return true;
    case RealmRefusal::Ally:
      // The ally table's slots follow the positions of the league table.
      if (!is_ally(visit, position)) return false;
      ally_notice(visit);
      return true;
  }
  return false;
}

// The payment and what it buys: nothing below the minimum (the gold is
// spent all the same), else the posts and the closing words.
void pay_and_post(Visit& visit, const PaidService& service, std::int16_t to_realm, std::int16_t to_account) {
  PaymentGuard guard(visit);
  const std::int32_t paid = amount_prompt(visit, service.amount_line1, service.amount_line2, kAmountGold);
  if (paid == 0) return;
  if (paid < service.minimum) return;
  guard.paid(paid);

  LeagueMessage message = service_message(visit, service.keyword, to_realm, to_account);
  // Holds up to two percentages for the closing line; any entry not used stays 0.
  std::array<int, 2> shown{};
  for (int i = 0; i < service.effect_count; ++i) {
    const ServiceEffect& effect = service.effects[static_cast<std::size_t>(i)];
    // Each percentage comes from the effect's rule, the gold paid and the caller's level.
    const std::int16_t value = service_percentage(effect.rule, paid, visit.player.level);
    effect.field.set(message, value);
    shown[static_cast<std::size_t>(i)] = value;
  }
  // Both records go out before the closing words, so that a caller who
  // hangs up there has had everything he paid for.
  post_with_miracle(visit, message, service.miracle_keyword);
  guard.settle();
  any_key_notice(visit, with_values(service.closing_line1, shown[0], shown[1]), service.closing_line2);
}

}  // namespace

// The callback adds any pending gold back with add_to_purse and then zeroes pending_, so running
// it a second time adds nothing.
PaymentGuard::PaymentGuard(Visit& visit)
    : visit_(visit), on_exit_(visit.kit, [this] {
        if (pending_ > 0) visit_.player.gold = add_to_purse(visit_.player.gold, pending_);
        pending_ = 0;
      }) {}

// Returns true whenever the key matches, even when the limit refuses it. The count goes up before
// the service runs, so a use that aborts still counts: with a limit of 3 and 3 used, only the
// notice is shown.
bool run_counted_service(Visit& visit, std::span<const ServiceChoice> choices, char key,
                         std::string_view limit_line1, std::string_view limit_line2) {
  for (const ServiceChoice& choice : choices) {
    if (choice.key != key) continue;
    std::int8_t& used = visit.daily.used[static_cast<std::size_t>(choice.counter)];
    if (used < visit.settings.daily_limit[static_cast<std::size_t>(choice.counter)]) {
      ++used;
      choice.service(visit);
    } else {
      any_key_notice(visit, limit_line1, limit_line2);
    }
    return true;
  }
  return false;
}

void run_realm_service(Visit& visit, const RealmTarget& target, const PaidService& service) {
  show_realm_list(visit);
  visit.kit.print(target.prompt);
  const std::optional<int> position = read_realm_position(visit);
  if (!position) return;
  // read_realm_position returns a position only when realm_at_position found a realm there, so
  // this optional holds a value.
  const std::int16_t realm = *realm_at_position(visit.league, *position);
  if (realm_refused(visit, target.refusal, *position, realm)) return;
  // kEveryone addresses the whole realm; service_message sets target_account only for accounts of
  // 0 or more.
  pay_and_post(visit, service, realm, kEveryone);
}

void run_warrior_service(Visit& visit, const WarriorTarget& target, const PaidService& service) {
  if (choose_warrior(visit, target.list_question, target.name_prompt, false) == 0) return;
  const PlayerRecord& warrior = visit.opponent;
  if (is_ally(visit, warrior.realm)) {
    ally_notice(visit);
    return;
  }
  pay_and_post(visit, service, warrior.realm, warrior.account);
}

std::optional<int> read_realm_position(Visit& visit) {
  // At most five digits are taken, and only '0' to '9' can be typed. Any number that
  // realm_at_position can't match gives nullopt, which callers treat as an abort.
  const std::int32_t typed = read_decimal_prefix(visit.kit.input_string(kRealmDigits, '0', '9'));
  if (!realm_at_position(visit.league, typed)) return std::nullopt;
  return typed;
}

void any_key_notice(Visit& visit, std::string_view line1, std::string_view line2) {
  choice_prompt(visit, line1, line2, "ANY", 0);
}

void ally_notice(Visit& visit) { any_key_notice(visit, kAllyLine1, kAllyLine2); }

std::optional<std::int16_t> random_realm_with_data(Visit& visit) {
  const auto& links = visit.league.links;
  auto has_data = [&visit](const RealmLink& link) {
    return file_exists(visit.program_file("BBSDATA." + std::to_string(link.link_number)));
  };
  // Without this look the draw would never end.
  if (std::none_of(links.begin(), links.end(), has_data)) return std::nullopt;
  // random_upto takes a 16-bit bound, so the last index is capped at 32766; with 3 links it is 2.
  // The draw repeats until it lands on a link that has a data file.
  const auto last = static_cast<std::int16_t>(std::min<std::size_t>(links.size(), 32767) - 1);
  for (;;) {
    const RealmLink& link = links[static_cast<std::size_t>(random_upto(last))];
    if (has_data(link)) return link.link_number;
  }
}

void post_with_miracle(Visit& visit, const LeagueMessage& message, std::string_view miracle_keyword) {
  visit.message = message;
  post_message(visit);
  if (miracle_keyword.empty()) return;
  const std::optional<std::int16_t> realm = random_realm_with_data(visit);
  if (!realm) {
    visit.kit.logf("No realm of the league has a BBSDATA file: the %s record stays home",
                   std::string(miracle_keyword).c_str());
    return;
  }
  // visit.message is rebuilt from the original record before the copy's realm and text are
  // changed.
  visit.message = message;
  visit.message.to_realm = *realm;
  visit.message.text = miracle_keyword;
  post_message(visit);
}

LeagueMessage service_message(const Visit& visit, std::string_view keyword, std::int16_t to_realm,
                              std::int16_t to_account) {
  LeagueMessage message;
  message.text = keyword;
  message.to_realm = to_realm;
  message.to_account = to_account;
  message.from_account = visit.player.account;
  message.from_realm = visit.player.realm;
  message.action = kActionOrdinary;
  // With a negative account, target_account keeps LeagueMessage's default.
  if (to_account >= 0) message.target_account = to_account;
  return message;
}

std::string with_values(std::string_view format, int first, int second) {
  char line[256];
  const std::string text(format);
  // Output longer than 255 characters is cut off; the format may use at most two int conversions.
  std::snprintf(line, sizeof line, text.c_str(), first, second);
  return line;
}

}  // namespace kes
