// What the maintenance run remembers between runs, in MAINT/STATE.DAT (text,
// replaced in one step, with lines added after each bundle received): the
// next sequence for every destination, what each destination has already
// been sent of the league files, which bundles of every origin have been
// applied, the last exchange with each realm, the game day, how far the
// host's news has been sent, and the work that a run committed but has not
// finished (flow lines to add, files to delete).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kes::maintain {

// The sequences applied from one origin: all up to `through`, and `beyond`.
struct Receipts {
  std::uint32_t through = 0;
  std::set<std::uint32_t> beyond;

  bool has(std::uint32_t sequence) const { return sequence <= through || beyond.count(sequence) > 0; }
  void add(std::uint32_t sequence);
};

struct PendingFlow {
  int destination = 0;  // realm number the file is routed for
  std::string file;     // full path of the bundle
};

struct MaintainState {
  std::map<int, std::uint32_t> next_sequence;                 // by destination
  std::map<int, std::map<std::string, std::string>> sent;      // destination -> file -> mark
  std::map<int, Receipts> received;                           // by origin
  std::map<int, long long> last_in;                           // by realm, seconds
  std::map<int, long long> last_out;
  std::string day_date;           // date of the last advance of the game day
  std::int16_t league_day = 0;    // the highest game day known
  unsigned long long news_inode = 0;
  unsigned long long news_offset = 0;
  std::vector<PendingFlow> pending;
  std::vector<std::string> taken;  // taken-over files whose records are packed

  std::uint32_t take_sequence(int destination);
};

// Later lines stand over earlier ones, so that a run can add what one bundle
// changed to the end of the file and write it whole only now and then.
MaintainState parse_state(std::string_view text);
std::string state_text(const MaintainState& state);
// The lines that, added to the end, record what applying a bundle from
// `origin` changed: its receipts, its last exchange and the game day.
std::string applied_lines(const MaintainState& state, int origin);
// The line that, added to the end, records a flow still to be handed to the
// mailer.
std::string pending_line(const PendingFlow& flow);

}  // namespace kes::maintain
