// The local roster: the names of this realm's warriors, from the host's
// PLAYER.DAT and, when asked, the module's NPC.DAT.
#include <new>

#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/player_store.h"
#include "store/record_io.h"
#include "store/record_layout.h"

namespace kes {

namespace {

enum class RosterSource : std::int16_t { Host = 0, NonPlayer = 1 };

// An account left free by the host carries the name "X".
bool is_unused_name(std::string_view name) { return name == "X" || name == "x"; }

// Appends one entry with the source and account narrowed to int16. If allocation fails it prints
// one of two messages: the first if nothing was listed yet, the second if earlier entries stay. It
// then waits for a key and returns false so the caller stops listing.
bool add_roster_entry(Visit& visit, std::string plain_name, RosterSource source, int account) {
  try {
    visit.roster.push_back(RosterEntry{std::move(plain_name), static_cast<std::int16_t>(source),
                                       static_cast<std::int16_t>(account)});
    return true;
  } catch (const std::bad_alloc&) {
    visit.kit.printf(visit.roster.empty()
                         ? "`RED`Insufficient memory available to load Player Listing.\n\r"
                         : "`RED`Insufficient memory available to load remainder of Player "
                           "Listing.\n\r");
    visit.kit.get_key(true);
    return false;
  }
}

// Lets the caller tell a complete listing from one cut short by an open or read failure or by
// memory.
enum class ListResult { Listed, OpenFailed, OutOfMemory };

// Lists the warriors of one warrior file.
ListResult add_warriors_from(Visit& visit, const std::string& path, RosterSource source,
                       bool list_first_always) {
  // The whole file is read into memory, and the handle is dropped at once after the read. The
  // deny-write share only covers that read.
  FilePtr file = open_file_with_retry(visit.kit, path, "rb", Sharing::DenyWrite);
  // A file that would not open and a read that failed both leave no content, so both end in the
  // same error message and log line.
  const auto content = file ? read_whole_file(fileno(file.get())) : std::nullopt;
  if (!content) {
    visit.kit.printf("`Bright Red`ERROR OPENING %s\n\r", path.c_str());
    visit.kit.logf("ERROR Opening: %s", path.c_str());
    return ListResult::OpenFailed;
  }
  file.reset();
  const auto name_field = field_named(kWarriorLayout, "name");
  // Integer division drops a trailing partial record. A file two and a half records long lists
  // accounts 0 and 1 only.
  const std::size_t records = content->size() / kWarriorRecordSize;
  PlayerRecord scratch;
  for (std::size_t account = 0; account < records; ++account) {
    // Only the name field is decoded into the reused scratch record; no other field of it is read
    // here.
    decode_record(name_field,
                  std::span<const Byte>(content->data() + account * kWarriorRecordSize,
                                        kWarriorRecordSize),
                  scratch);
    // Unused "X" accounts are skipped, except account 0 of a list that must always show its first
    // record.
    if (!(list_first_always && account == 0) && is_unused_name(scratch.name.view())) continue;
    // The account stored is the record's position in the file, so skipped accounts leave gaps in
    // the numbering. The shown name has its colour codes removed.
    if (!add_roster_entry(visit, strip_colour_codes(scratch.name.view()), source,
                          static_cast<int>(account)))
      return ListResult::OutOfMemory;
  }
  return ListResult::Listed;
}

}  // namespace

void free_local_roster(Visit& visit) {
  visit.roster.clear();
  // clear alone keeps the capacity; shrink_to_fit asks for the memory back as well.
  visit.roster.shrink_to_fit();
}

// The roster is emptied first, so a missing PLAYER.DAT leaves it empty. NPC.DAT is read only after
// the host file listed completely, and its failure keeps the host entries already added.
void build_local_roster(Visit& visit, bool include_npcs) {
  free_local_roster(visit);
  const std::string host_file = visit.host_file("PLAYER.DAT");
  if (!file_exists(host_file)) return;
  if (add_warriors_from(visit, host_file, RosterSource::Host, true) != ListResult::Listed) return;
  // An installation without non-player warriors has no NPC.DAT at all.
  const std::string npc_file = visit.program_file("NPC.DAT");
  if (include_npcs && file_exists(npc_file))
    add_warriors_from(visit, npc_file, RosterSource::NonPlayer, false);
}

}  // namespace kes
