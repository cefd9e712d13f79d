/*
 * Keeps the maintenance state as text lines, each a keyword followed by its values. state_text
 * writes the whole state section by section from ordered maps. applied_lines and pending_line give
 * the short lines a run appends after one bundle or flow. parse_state reads everything back in
 * order, and each line replaces what earlier lines set for the same key, so a whole write followed
 * by appended lines yields the latest state. Receipts holds one origin's applied sequences as an
 * unbroken run plus the set past the first gap.
 */
#include "maintain/state.h"

#include <sstream>

namespace kes::maintain {

// A sequence already covered is ignored. Others go into beyond, which is then drained into through
// while its smallest member continues the run: with through 3 and beyond {5}, add(4) moves through
// to 5 and empties beyond.
void Receipts::add(std::uint32_t sequence) {
  if (has(sequence)) return;
  beyond.insert(sequence);
  while (!beyond.empty() && *beyond.begin() == through + 1) {
    ++through;
    beyond.erase(beyond.begin());
  }
}

// A destination never seen, or stored as 0, starts at 1, so 0 is never handed out. The map keeps
// the number after the one returned.
std::uint32_t MaintainState::take_sequence(int destination) {
  std::uint32_t& next = next_sequence[destination];
  if (next == 0) next = 1;
  return next++;
}

namespace {

// With through 7 and beyond {9, 12}, this writes "recv 2 7 9 12" for origin 2.
std::string receipts_line(int origin, const Receipts& receipts) {
  std::string line = "recv " + std::to_string(origin) + " " + std::to_string(receipts.through);
  for (std::uint32_t sequence : receipts.beyond) line += " " + std::to_string(sequence);
  return line + "\n";
}

std::string day_line(const MaintainState& state) {
  // Until the game day has been advanced once there is no day line, so parse_state leaves day_date
  // empty and league_day 0.
  if (state.day_date.empty()) return {};
  return "day " + state.day_date + " " + std::to_string(state.league_day) + "\n";
}

}  // namespace

std::string pending_line(const PendingFlow& flow) {
  return "pending " + std::to_string(flow.destination) + " " + flow.file + "\n";
}

// Only this origin's recv and in lines and the day line are written. Every other section stays as
// last written whole.
std::string applied_lines(const MaintainState& state, int origin) {
  std::string lines;
  if (const auto receipts = state.received.find(origin); receipts != state.received.end())
    lines += receipts_line(origin, receipts->second);
  if (const auto when = state.last_in.find(origin); when != state.last_in.end())
    lines += "in " + std::to_string(origin) + " " + std::to_string(when->second) + "\n";
  return lines + day_line(state);
}

MaintainState parse_state(std::string_view text) {
  MaintainState state;
  // Lines added after the file was last written whole stand over earlier
  // ones; a last line without its line end was cut short and says nothing.
  text = text.substr(0, text.rfind('\n') + 1);
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "next") {
      int destination = 0;
      std::uint32_t sequence = 0;
      if (words >> destination >> sequence) state.next_sequence[destination] = sequence;
    } else if (key == "sent") {
      int destination = 0;
      std::string file, mark;
      if (words >> destination >> file >> mark) state.sent[destination][file] = mark;
    } else if (key == "recv") {
      int origin = 0;
      std::uint32_t through = 0, sequence = 0;
      // A recv line replaces the origin's receipts whole, clearing beyond, rather than merging
      // with earlier lines.
      if (!(words >> origin >> through)) continue;
      Receipts& receipts = state.received[origin];
      receipts.through = through;
      receipts.beyond.clear();
      while (words >> sequence) receipts.beyond.insert(sequence);
    } else if (key == "in" || key == "out") {
      int realm = 0;
      long long when = 0;
      // The same parsing serves both keys; the key picks last_in or last_out.
      if (words >> realm >> when) (key == "in" ? state.last_in : state.last_out)[realm] = when;
    } else if (key == "day") {
      int day = 0;
      if (words >> state.day_date >> day) state.league_day = static_cast<std::int16_t>(day);
    } else if (key == "news") {
      words >> state.news_inode >> state.news_offset;
    } else if (key == "pending") {
      PendingFlow flow;
      // pending and taken take the rest of the line as the file name, so paths containing spaces
      // survive. Each such line appends another entry rather than replacing one, and empty names
      // are dropped.
      words >> flow.destination >> std::ws;
      std::getline(words, flow.file);
      if (!flow.file.empty()) state.pending.push_back(flow);
    } else if (key == "taken") {
      std::string file;
      words >> std::ws;
      std::getline(words, file);
      if (!file.empty()) state.taken.push_back(file);
    }
  }
  return state;
}

std::string state_text(const MaintainState& state) {
  std::ostringstream out;
  // The heading starts with ';', a key matching none of the branches, so parse_state skips it.
  out << "; Kessavar maintenance state: keep it with the realm\n";
  for (const auto& [destination, sequence] : state.next_sequence) out << "next " << destination << " " << sequence << "\n";
  for (const auto& [destination, files] : state.sent) {
    for (const auto& [file, mark] : files) out << "sent " << destination << " " << file << " " << mark << "\n";
  }
  for (const auto& [origin, receipts] : state.received) out << receipts_line(origin, receipts);
  for (const auto& [realm, when] : state.last_in) out << "in " << realm << " " << when << "\n";
  for (const auto& [realm, when] : state.last_out) out << "out " << realm << " " << when << "\n";
  out << day_line(state);
  // The news line is always written, even while both values are 0.
  out << "news " << state.news_inode << " " << state.news_offset << "\n";
  for (const PendingFlow& flow : state.pending) out << pending_line(flow);
  for (const std::string& file : state.taken) out << "taken " << file << "\n";
  return out.str();
}

}  // namespace kes::maintain
