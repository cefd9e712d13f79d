// Callers who drop carrier anywhere. A visit of the demo realm is driven
// through the pseudo-terminal and dropped (SIGHUP, the line closed) at one
// point of it; after each drop the warrior's records hold a whole record,
// equal to the last state the caller reached or the one before it,
// INFO.1 is written back, the node files are gone and no file is left
// locked.
//
// The points are the steps of one visit (start-up, menus, prompts, the bank,
// screens, pauses, the trader, the town and its church, the others on line,
// a telegram, the search for an enemy, the mail editor), each dropped once its
// screen shows and once at a random moment after its keys were typed (a save
// in progress, a screen half drawn), and the points of a fight. A run takes
// some points of all of them at random; it prints the seed and the points,
// so that a failure replays:
//
//   KES_HANGUP_SEED=1234 KES_HANGUP_POINTS=all build/tests/e2e_tests --gtest_filter='HangUpCampaign.*'
//
// KES_HANGUP_POINTS: how many points a run takes (default 8 of the visit and
// 3 of the fight), or "all".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/bytes.h"
#include "store/record_layout.h"
#include "tests/support/demo_realm.h"
#include "tests/support/pty_session.h"
#include "tests/support/realm_files.h"

namespace kes::test {
namespace {

namespace fs = std::filesystem;

// What a step leaves of the demo's Kaelen Ashford (account 0): 5000 gold,
// 12000 in the bank, 94 of 110 hit points when he arrives.
struct State {
  std::int32_t gold = 5000;
  std::int32_t bank_gold = 12000;
  std::int16_t hit_points = 94;
  bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
  return "gold " + std::to_string(s.gold) + ", bank " + std::to_string(s.bank_gold) + ", hit points " +
         std::to_string(s.hit_points);
}

struct Step {
  const char* where;
  std::string keys;              // typed at the key wait; empty: none
  std::string shown;             // shows once the step is done
  std::optional<State> reaches;  // the state the step leaves; none: as before
};

// One visit through the services that have landed, and back.
const std::vector<Step>& visit_steps() {
  static const std::vector<Step> steps = {
      {"the title", "", "Thank you to all the beta testers", {}},
      {"the terminal test", "", "Beginning test for correct Terminal Setup", {}},
      {"the main menu", "", ")ourney back", {}},
      {"the information screen", "y", "Press any key to continue", {}},
      {"back from a pause", " ", ")ourney back", {}},
      {"the bank courier", "b", "eturn", {}},
      {"the deposit's amount prompt", "d", "ALL)? : ", {}},
      {"a deposit", "100\r", "Press any key", State{4900, 12099, 94}},
      {"back from the deposit", " ", ")ourney back", {}},
      {"the courier again", "b", "eturn", {}},
      {"the withdrawal's amount prompt", "w", "ALL)? : ", {}},
      {"a withdrawal", "1000\r", "Press any key", State{5900, 11089, 94}},
      {"back from the withdrawal", " ", ")ourney back", {}},
      {"a quick heal", "q", "Press any key to continue", State{5100, 11089, 110}},
      {"back from the heal", " ", ")ourney back", {}},
      {"the inventory", "c", "to Return", {}},
      {"back from the inventory", "\r", ")ourney back", {}},
      {"the trader", "t", ")evermind", {}},
      {"the trader's offers", "b", "nevermind", {}},
      {"back to the trader", "t", ")evermind", {}},
      {"back from the trader", "n", ")ourney back", {}},
      {"the town", "v", ")alk back", {}},
      {"the alliances", "a", "Vote for your Magistrate", {}},
      {"back in the town", "w", ")alk back", {}},
      {"the church", "g", "Exorcism", {}},
      {"back in the town from the church", "w", ")alk back", {}},
      {"back from the town", "w", ")ourney back", {}},
      {"the realm's warriors", "w", "Press any key", {}},
      {"their second page", " ", "Press any key", {}},
      {"back from the warriors", " ", ")ourney back", {}},
      {"the others on line", "o", "Press any key", {}},
      {"back from the others on line", " ", ")ourney back", {}},
      {"the telegram's node prompt", "n", "Send a Telegram to which node", {}},
      {"back from the telegram", "q\r", ")ourney back", {}},
      {"the search for an enemy", "f", "View a list of living warriors to attack?", {}},
      {"back from the search", "q", ")ourney back", {}},
      {"the mail's addressee", "s", "Send to a ", {}},
      {"the mail editor", "a", "ALL BBSs", {}},
      {"a letter's first line", "A first line\r", "A first line", {}},
      {"a half-written line", "and half", "half", {}},
  };
  return steps;
}

struct Point {
  std::size_t step = 0;
  bool at_random_moment = false;  // else once the step's screen shows
  int delay_ms = 0;               // after the step's keys (or the start)
};

std::string describe(const Point& p, const std::vector<Step>& steps) {
  std::string text = steps[p.step].where;
  if (p.at_random_moment) text += " (" + std::to_string(p.delay_ms) + " ms after its keys)";
  return text;
}

std::uint32_t campaign_seed() {
  if (const char* text = std::getenv("KES_HANGUP_SEED"); text != nullptr && *text != '\0') {
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
  }
  return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// How many points a run takes of `all`: the environment's number, every
// point for "all", else `default_count`.
std::size_t points_to_take(std::size_t all, std::size_t default_count) {
  const char* text = std::getenv("KES_HANGUP_POINTS");
  if (text == nullptr || *text == '\0') return std::min(all, default_count);
  if (std::string(text) == "all") return all;
  return std::min<std::size_t>(all, std::strtoul(text, nullptr, 10));
}

// Every point of a list of steps, a sample of `count` of them in step order.
std::vector<Point> choose_points(std::size_t steps, std::size_t count, int longest_delay_ms, std::mt19937& random) {
  std::vector<Point> all;
  for (std::size_t s = 0; s < steps; ++s) {
    all.push_back({s, false, 0});
    all.push_back({s, true, std::uniform_int_distribution<int>(0, longest_delay_ms)(random)});
  }
  std::shuffle(all.begin(), all.end(), random);
  all.resize(std::min(count, all.size()));
  std::sort(all.begin(), all.end(), [](const Point& a, const Point& b) {
    return a.step != b.step ? a.step < b.step : a.at_random_moment < b.at_random_moment;
  });
  return all;
}

// ---------------------------------------------------------------- the files

std::string record_of(const std::string& file, std::size_t size, int account) {
  const std::size_t at = size * static_cast<std::size_t>(account);
  return at + size <= file.size() ? file.substr(at, size) : std::string();
}

template <std::size_t N>
void put_number(std::string& record, const std::array<RecordField, N>& layout, std::string_view name,
                std::int32_t value) {
  auto* at = reinterpret_cast<Byte*>(record.data()) + field_offset(layout, name);
  switch (field_named(layout, name)[0].width) {
    case 1: record[field_offset(layout, name)] = static_cast<char>(value); break;
    case 2: write_i16le(at, static_cast<std::int16_t>(value)); break;
    default: write_i32le(at, value); break;
  }
}

// The caller's host record as a visit that reached `state` saves it.
std::string host_record_for(std::string record, const State& state) {
  put_number(record, kWarriorLayout, "gold", state.gold);
  put_number(record, kWarriorLayout, "bank_gold", state.bank_gold);
  put_number(record, kWarriorLayout, "hit_points", state.hit_points);
  put_number(record, kWarriorLayout, "on_now", 0);
  return record;
}

// The realm record that carries the same warrior as `host`: every field the
// two layouts share holds the same bytes.
testing::AssertionResult realm_record_carries(const std::string& realm, const std::string& host) {
  for (const RecordField& field : kRealmLayout) {
    const std::size_t host_at = field_offset(kWarriorLayout, field.name);
    std::string host_bytes = host.substr(host_at, field.width);
    std::string realm_bytes = realm.substr(field.offset, field.width);
    if (field.name == "name" || field.name == "real_name" || field.name == "weapon_name" ||
        field.name == "armour_name") {
      // A text counts as far as its length byte says.
      host_bytes = host_bytes.substr(0, 1 + static_cast<unsigned char>(host_bytes[0]));
      realm_bytes = realm_bytes.substr(0, 1 + static_cast<unsigned char>(realm_bytes[0]));
    }
    if (host_bytes != realm_bytes) {
      return testing::AssertionFailure() << "the realm file's " << field.name << " is " << escape_bytes(realm_bytes)
                                         << ", PLAYER.DAT's " << escape_bytes(host_bytes);
    }
  }
  return testing::AssertionSuccess();
}

// What a visit may change, and how: checked after each drop.
struct Before {
  Files files;
  std::string host_record;     // account 0 as the visit found it, with on_now 0
  std::string realm_record;    // account 0 of BBSDATA.2 before the visit
};

Before before_the_visit(const DemoRealm& realm) {
  Before b;
  b.files = files_of(realm.root());
  b.host_record = record_of(b.files.at("vesk/PLAYER.DAT"), kWarriorRecordSize, 0);
  put_number(b.host_record, kWarriorLayout, "on_now", 0);
  b.realm_record = record_of(b.files.at("kessavar/BBSDATA.2"), kRealmRecordSize, 0);
  return b;
}

// Every other record of a warrior file as it was.
testing::AssertionResult others_untouched(const std::string& before, const std::string& after, std::size_t size,
                                          const char* name) {
  if (after.size() != before.size()) {
    return testing::AssertionFailure() << name << " is " << after.size() << " bytes, was " << before.size();
  }
  for (std::size_t at = size; at < before.size(); at += size) {
    if (before.compare(at, size, after, at, size) != 0) {
      return testing::AssertionFailure() << name << ": record " << at / size << " changed";
    }
  }
  return testing::AssertionSuccess();
}

// The checks after a drop. `states` are the states the caller may have
// left: the last one reached first. Counts the records found whole.
struct Tally {
  int visits = 0;
  int records_whole = 0;
  int records_lost_or_torn = 0;
};

void expect_left_whole(const DemoRealm& realm, const Before& before, const std::vector<State>& states, bool started,
                       Tally& tally) {
  const Files after = files_of(realm.root());
  const std::string& players = after.at("vesk/PLAYER.DAT");
  const std::string host = record_of(players, kWarriorRecordSize, 0);
  bool whole = true;

  // PLAYER.DAT: the caller's record equals one of the states; the others as they were.
  const auto same_as = [&](const State& s) { return host == host_record_for(before.host_record, s); };
  const bool host_ok = std::any_of(states.begin(), states.end(), same_as);
  if (!host_ok) {
    whole = false;
    std::string expected;
    for (const State& s : states) expected += "\n  " + describe(s);
    ADD_FAILURE() << "PLAYER.DAT's record of the caller is none of the states he reached:" << expected
                  << "\n  found gold " << host_number(players, 0, "gold") << ", bank "
                  << host_number(players, 0, "bank_gold") << ", hit points " << host_number(players, 0, "hit_points")
                  << ", on_now " << host_number(players, 0, "on_now");
  }
  const auto others = others_untouched(before.files.at("vesk/PLAYER.DAT"), players, kWarriorRecordSize, "PLAYER.DAT");
  EXPECT_TRUE(others);
  whole = whole && others;

  // The realm file: the same warrior as PLAYER.DAT, or (a drop before the
  // visit began) the record as it was.
  const std::string& realm_file = after.at("kessavar/BBSDATA.2");
  const std::string realm_record = record_of(realm_file, kRealmRecordSize, 0);
  const auto carried = realm_record_carries(realm_record, host);
  if (!(carried || (!started && realm_record == before.realm_record))) {
    whole = false;
    ADD_FAILURE() << "BBSDATA.2: " << carried.message();
  }
  const auto realm_others = others_untouched(before.files.at("kessavar/BBSDATA.2"), realm_file, kRealmRecordSize,
                                             "BBSDATA.2");
  EXPECT_TRUE(realm_others);
  whole = whole && realm_others;

  // The side records: nothing in this visit changes the pack or the descriptions.
  for (const auto& [name, size] : {std::pair<const char*, std::size_t>{"kessavar/PLAYERS.INV", kInventoryRecordSize},
                                   {"kessavar/DESCDATA.2", kDescriptionRecordSize}}) {
    const std::string& was = before.files.at(name);
    const std::string& now = after.at(name);
    if (now.size() != was.size() || record_of(now, size, 0).substr(0, 560) != record_of(was, size, 0).substr(0, 560)) {
      whole = false;
      ADD_FAILURE() << name << ": the caller's pack or description changed";
    }
    EXPECT_TRUE(others_untouched(was, now, size, name));
  }

  // INFO.1 written back (the stand-in wrote terminal level 4, the program writes 3).
  EXPECT_EQ(after.at("vesk/INFO.1").substr(0, 4), "0\n3\n") << after.at("vesk/INFO.1");
  for (const char* node_file : {"ZOQ_IGMS.1", "INCHAT.1", "CHAT.1", "INROOM.1", "ACTION.1", "ACTTEMP.1"}) {
    EXPECT_FALSE(after.count(std::string("kessavar/") + node_file)) << node_file << " is left";
  }
  EXPECT_EQ(locked_files(realm.root()), std::vector<std::string>{});
  // Nothing was posted: the letter was never sent.
  EXPECT_EQ(after.count("kessavar/OUT/KESVAMSG.DAT") ? after.at("kessavar/OUT/KESVAMSG.DAT") : "",
            before.files.count("kessavar/OUT/KESVAMSG.DAT") ? before.files.at("kessavar/OUT/KESVAMSG.DAT") : "");

  ++tally.visits;
  if (whole) {
    ++tally.records_whole;
  } else {
    ++tally.records_lost_or_torn;
  }
}

void mark_info_for_rewrite(const DemoRealm& realm) {
  std::string info = realm.host_file("INFO.1");
  ASSERT_EQ(info.substr(0, 4), "0\n3\n");
  info[2] = '4';  // any level from 3 up is ANSI
  realm.write_host_file("INFO.1", info);
}

void hang_up_and_wait(PtySession& door) {
  door.hang_up();
  const auto status = door.wait_exit_status();
  ASSERT_TRUE(status.has_value()) << "the program did not end after the hang-up";
}

// Types a step's keys once the program waits for them; the output so far.
std::size_t type_step(PtySession& door, const Step& step) {
  return step.keys.empty() ? door.raw_size() : type_when_waiting(door, step.keys);
}

// Until the step's screen shows: output after `mark` when keys were typed,
// else anywhere (the program may have written it already).
testing::AssertionResult step_shown(PtySession& door, std::size_t mark, const Step& step) {
  return step.keys.empty() ? door.wait_for(step.shown) : door.wait_for_after(mark, step.shown);
}

TEST(HangUpCampaign, AVisitDroppedAnywhereLosesNothing) {
  const std::uint32_t seed = campaign_seed();
  std::mt19937 random(seed);
  const std::vector<Step>& steps = visit_steps();
  const std::size_t all = 2 * steps.size();
  const std::vector<Point> points = choose_points(steps.size(), points_to_take(all, 8), 60, random);
  std::cout << "[ hang-up ] seed " << seed << ": " << points.size() << " of " << all << " points of the visit\n";

  Tally tally;
  for (const Point& point : points) {
    const std::string where = describe(point, steps);
    std::cout << "[ hang-up ]   " << where << "\n";
    SCOPED_TRACE("dropped at " + where + ", seed " + std::to_string(seed));
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    mark_info_for_rewrite(realm);
    const Before before = before_the_visit(realm);

    std::vector<State> reached = {State{}};
    PtySession door(realm.visit());
    for (std::size_t s = 0; s < point.step; ++s) {
      const auto mark = type_step(door, steps[s]);
      ASSERT_TRUE(step_shown(door, mark, steps[s])) << steps[s].where;
      if (steps[s].reaches) reached.push_back(*steps[s].reaches);
    }
    const Step& last = steps[point.step];
    const auto mark = type_step(door, last);
    std::vector<State> may_hold;
    if (point.at_random_moment) {
      std::this_thread::sleep_for(std::chrono::milliseconds(point.delay_ms));
      if (last.reaches) may_hold.push_back(*last.reaches);
      may_hold.push_back(reached.back());
    } else {
      ASSERT_TRUE(step_shown(door, mark, last)) << last.where;
      may_hold.push_back(last.reaches ? *last.reaches : reached.back());
    }
    hang_up_and_wait(door);
    // Before the main menu the realm record may still be the one of the last visit.
    const bool started = point.step > 2 || (point.step == 2 && !point.at_random_moment);
    expect_left_whole(realm, before, may_hold, started, tally);
  }
  std::cout << "[ hang-up ] seed " << seed << ": " << points.size() << " hang-up points, " << tally.visits
            << " visits, " << tally.records_whole << " records whole, " << tally.records_lost_or_torn
            << " lost or torn\n";
  EXPECT_EQ(tally.records_lost_or_torn, 0);
}

// ---------------------------------------------------------------- a fight

// The fight door runs the real combat engine against an opponent who never
// falls; with the campaign's seed every run of it deals the same blows.
LaunchOptions fight_door(const DemoRealm& realm, std::uint32_t seed) {
  LaunchOptions options;
  options.program = test_door("fight_door");
  options.args = {realm.program_dir(), "1", realm.host_dir(), "--opponent", "Grukk,Club,30000,50,10000,700,1,500"};
  options.working_dir = realm.program_dir();
  options.env = {{"KESSAVAR_SEED", std::to_string(seed)}};
  return options;
}

constexpr std::string_view kCommand = "Your command, ";

// The hit points the fight screen shows last; -1 when none shows.
int hit_points_shown(const PtySession& door) {
  const std::string screen = door.screen_text();
  constexpr std::string_view label = "Your Hitpoints: ";
  const std::size_t at = screen.rfind(label);
  if (at == std::string::npos) return -1;
  return std::atoi(screen.c_str() + at + label.size());
}

// Attack, then the key for the pause after the blows: one exchange.
const std::vector<Step>& fight_steps() {
  static const std::vector<Step> steps = {
      {"the fight's first command", "", std::string(kCommand), {}},
      {"the first blows", "a", "Press any key to continue", {}},
      {"the second command", " ", std::string(kCommand), {}},
      {"the second blows", "a", "Press any key to continue", {}},
      {"the third command", " ", std::string(kCommand), {}},
  };
  return steps;
}

TEST(HangUpCampaign, AFightDroppedAnywhereLosesNothing) {
  const std::uint32_t seed = campaign_seed();
  std::mt19937 random(seed ^ 0x5eedu);
  const std::vector<Step>& steps = fight_steps();

  // A whole fight first: the hit points after each step.
  std::vector<int> hit_points;
  {
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    PtySession door(fight_door(realm, seed));
    for (const Step& step : steps) {
      const auto mark = type_step(door, step);
      ASSERT_TRUE(step_shown(door, mark, step)) << step.where;
      hit_points.push_back(hit_points_shown(door));
    }
    door.hang_up();
    door.wait_exit_status();
  }
  // The blows of an exchange are dealt before its pause: the hit points a
  // step leaves are those of the next command.
  for (std::size_t s = 0; s < hit_points.size(); ++s) {
    if (s % 2 == 1 && s + 1 < hit_points.size()) hit_points[s] = hit_points[s + 1];
    if (hit_points[s] < 0) hit_points[s] = 94;  // before the fight screen
  }
  // Further on he may die; the campaign stays in the part where he stands.
  std::size_t standing = steps.size();
  for (std::size_t s = 0; s < hit_points.size(); ++s) {
    if (hit_points[s] < 1) standing = std::min(standing, s);
  }

  const std::size_t all = 2 * standing;
  const std::vector<Point> points = choose_points(standing, points_to_take(all, 3), 40, random);
  std::cout << "[ hang-up ] seed " << seed << ": " << points.size() << " of " << all << " points of a fight\n";
  Tally tally;
  for (const Point& point : points) {
    const std::string where = describe(point, steps);
    std::cout << "[ hang-up ]   " << where << "\n";
    SCOPED_TRACE("dropped at " + where + ", seed " + std::to_string(seed));
    DemoRealm realm;
    ASSERT_TRUE(realm.made);
    mark_info_for_rewrite(realm);
    const Before before = before_the_visit(realm);
    PtySession door(fight_door(realm, seed));
    for (std::size_t s = 0; s < point.step; ++s) {
      const auto mark = type_step(door, steps[s]);
      ASSERT_TRUE(step_shown(door, mark, steps[s])) << steps[s].where;
    }
    const auto mark = type_step(door, steps[point.step]);
    std::vector<int> may_hold = {hit_points[point.step]};
    if (point.at_random_moment) {
      std::this_thread::sleep_for(std::chrono::milliseconds(point.delay_ms));
      if (point.step > 0) may_hold.push_back(hit_points[point.step - 1]);
    } else {
      ASSERT_TRUE(step_shown(door, mark, steps[point.step]));
    }
    hang_up_and_wait(door);

    const Files after = files_of(realm.root());
    const std::string& players = after.at("vesk/PLAYER.DAT");
    const std::string host = record_of(players, kWarriorRecordSize, 0);
    const bool whole = std::any_of(may_hold.begin(), may_hold.end(), [&](int points) {
      return host == host_record_for(before.host_record, State{5000, 12000, static_cast<std::int16_t>(points)});
    });
    EXPECT_TRUE(whole) << "PLAYER.DAT holds hit points " << host_number(players, 0, "hit_points") << ", gold "
                       << host_number(players, 0, "gold") << ", on_now " << host_number(players, 0, "on_now");
    EXPECT_TRUE(others_untouched(before.files.at("vesk/PLAYER.DAT"), players, kWarriorRecordSize, "PLAYER.DAT"));
    // A line dropped a moment after the start may end the program before it
    // has read INFO.1; then the host's copy stays as the host wrote it.
    const std::string info_start = after.at("vesk/INFO.1").substr(0, 4);
    const bool maybe_unread = point.step == 0 && point.at_random_moment;
    EXPECT_TRUE(info_start == "0\n3\n" || (maybe_unread && info_start == "0\n4\n")) << after.at("vesk/INFO.1");
    EXPECT_EQ(locked_files(realm.root()), std::vector<std::string>{});
    ++tally.visits;
    ++(whole ? tally.records_whole : tally.records_lost_or_torn);
  }
  std::cout << "[ hang-up ] seed " << seed << ": " << points.size() << " hang-up points in a fight, "
            << tally.visits << " fights, " << tally.records_whole << " records whole, "
            << tally.records_lost_or_torn << " lost or torn\n";
  EXPECT_EQ(tally.records_lost_or_torn, 0);
}

}  // namespace
}  // namespace kes::test
