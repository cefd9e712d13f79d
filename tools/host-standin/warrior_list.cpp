/*
 * Parses the warrior list into a WarriorList: the host realm's players, its non-players, and the
 * warriors of other realms, each kept as a vector of PlayerRecord. The "host realm N", "realm N"
 * and "non-players" headers choose the vector warriors_ points at. "warrior N" appends a
 * default_warrior to it and makes that record current_. Every other line sets a value on current_.
 * describe_warrior turns a record back into name/value text pairs, with display_name glossing the
 * host's reserved fields for someone reading a diff. The first error stops the parse.
 */
#include "tools/host-standin/warrior_list.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "mail/player_info.h"
#include "shell/cp437_text.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "shell/doorkit/text_trim.h"

namespace standin {

namespace {

using kes::FieldKind;
using kes::HostMarker;
using kes::PlayerRecord;
using kes::RecordField;

// The host_day of every default warrior.
constexpr std::int16_t kDemoHostDay = 41;

struct MarkerName {
  const char* key;
  HostMarker marker;
};
// Keys that take yes or no and set one of the host's markers.
constexpr MarkerName kMarkerNames[] = {
    {"in_inn", HostMarker::Inn},
    {"flirted", HostMarker::Flirted},
    {"done_secret", HostMarker::DoneSecret},
    {"seen_master", HostMarker::SeenMaster},
    {"seen_dragon", HostMarker::SeenDragon},
    {"seen_violet", HostMarker::SeenViolet},
    {"seen_bard", HostMarker::SeenBard},
    {"weird_event", HostMarker::WeirdEvent},
};

// Fields set by name: the warrior record, then the module's day counters.
const RecordField* record_field(std::string_view key) {
  // The warrior layout is searched first, so a name found in both layouts sets the warrior field.
  // Description-layout fields count only when they have a locate function and are not item slots.
  for (const RecordField& field : kes::kWarriorLayout) {
    if (field.name == key) return &field;
  }
  for (const RecordField& field : kes::kDescriptionLayout) {
    if (field.name == key && field.locate != nullptr && field.kind != FieldKind::ItemSlots) return &field;
  }
  return nullptr;
}

// Splits on runs of blanks and tabs: "item  3\t5" gives "item", "3", "5". Empty or all-blank text
// gives no words.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!(text = kes::trim_line(text)).empty()) {
    const auto blank = text.find_first_of(" \t");
    out.push_back(text.substr(0, blank));
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank);
  }
  return out;
}

bool to_number(std::string_view text, long long lowest, long long highest, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest;
}

class Parser {
 public:
  WarriorListResult run(std::string_view text) {
    std::size_t start = 0;
    // Uses "<=" like the letter list, so a last line without a newline is read. The extra empty
    // line after a final newline is skipped.
    while (start <= text.size() && error_.empty()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_number_;
      // Lines are trimmed here, so values never keep trailing blanks.
      take_line(kes::trim_line(text.substr(start, end - start)));
      start = end + 1;
    }
    // Realm numbers run from 1 to 255, so a host_realm of 0 means no "host realm" line was seen.
    if (error_.empty() && list_.host_realm == 0) error_ = "no \"host realm\" line";
    return {std::move(list_), std::move(error_)};
  }

 private:
  void fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_number_) + ": " + message;
  }

  void take_line(std::string_view line) {
    // The line is trimmed and not empty, so words() returns at least one word and parts[0] exists.
    if (line.empty() || line.front() == '#') return;
    const auto parts = words(line);
    const std::string_view key = parts[0];
    const auto blank = line.find_first_of(" \t");
    // value is the trimmed rest of the line, used by single-value keys. Keys that take several
    // numbers use parts instead.
    const std::string_view value = blank == std::string_view::npos ? std::string_view{} : kes::trim_line(line.substr(blank));
    long long number = 0;
    // Headers must have the exact word count and a number in range. A malformed one is not
    // reported as a header error: it falls to the later branches and is read as a field key.
    if (key == "host" && parts.size() == 3 && parts[1] == "realm" && to_number(parts[2], 1, 255, number)) {
      open_realm(static_cast<int>(number), true);
    } else if (key == "realm" && parts.size() == 2 && to_number(parts[1], 1, 255, number)) {
      open_realm(static_cast<int>(number), false);
    } else if (key == "non-players" && parts.size() == 1) {
      open_non_players();
    } else if (key == "warrior" && parts.size() == 2 && to_number(parts[1], 0, 32767, number)) {
      open_warrior(static_cast<int>(number));
    } else if (current_ == nullptr) {
      fail("\"" + std::string(key) + "\" before the first warrior");
    } else {
      set_value(key, value, parts);
    }
  }

  void open_realm(int number, bool host) {
    // One realm number may appear once, whether as the host realm or another realm.
    if (!realms_seen_.insert(number).second) return fail("realm " + std::to_string(number) + " given twice");
    if (host) {
      if (list_.host_realm != 0) return fail("a second \"host realm\"");
      list_.host_realm = number;
      warriors_ = &list_.host;
    } else {
      // operator[] creates the realm's entry at once, so a realm with no warriors still appears in
      // list_.realms.
      warriors_ = &list_.realms[number];
    }
    realm_ = number;
    // Clearing current_ makes value lines between a header and its first warrior fail.
    current_ = nullptr;
  }

  // This realm's non-player warriors, after the host realm's players.
  void open_non_players() {
    // Needs the host realm first, because non-players take the host realm's number.
    if (list_.host_realm == 0) return fail("\"non-players\" before the \"host realm\"");
    if (non_players_seen_) return fail("\"non-players\" given twice");
    non_players_seen_ = true;
    warriors_ = &list_.non_players;
    realm_ = list_.host_realm;
    current_ = nullptr;
  }

  void open_warrior(int account) {
    if (warriors_ == nullptr) return fail("a warrior before the first realm");
    // Accounts must count up from 0 within each list. After warrior 0, "warrior 2" fails with
    // "warrior 2 where warrior 1 comes next", so an account always equals its index.
    if (static_cast<std::size_t>(account) != warriors_->size()) {
      return fail("warrior " + std::to_string(account) + " where warrior " +
                  std::to_string(warriors_->size()) + " comes next");
    }
    warriors_->push_back(default_warrior());
    // Taken after push_back, which may reallocate the vector. Only the newest record is pointed
    // at.
    current_ = &(*warriors_)[static_cast<std::size_t>(account)];
    current_->account = static_cast<std::int16_t>(account);
    current_->realm = static_cast<std::int16_t>(realm_);
    // Reset per warrior, so its description lines and items fill slots from the first.
    description_lines_ = 0;
    items_ = 0;
  }

  // On a conversion failure, records the error and returns the empty optional. Callers just stop.
  std::optional<std::string> cp437(std::string_view value) {
    const kes::Cp437Result converted = kes::utf8_to_cp437(value);
    if (!converted.bytes) {
      fail("character at column " + std::to_string(converted.bad_offset + 1) + " has no code page 437 form");
    }
    return converted.bytes;
  }

  void set_value(std::string_view key, std::string_view value, const std::vector<std::string_view>& parts) {
    long long number = 0;
    // "item 7 3" puts item 7 with 3 uses into the next free slot. Slots fill in order up to
    // kInventorySlots.
    if (key == "item") {
      long long uses = 0;
      if (parts.size() != 3 || !to_number(parts[1], -32768, 32767, number) ||
          !to_number(parts[2], -32768, 32767, uses)) {
        return fail("item wants an item number and its uses");
      }
      if (items_ == kes::kInventorySlots) return fail("more than 20 items");
      current_->item_number[static_cast<std::size_t>(items_)] = static_cast<std::int16_t>(number);
      current_->item_count[static_cast<std::size_t>(items_++)] = static_cast<std::int16_t>(uses);
      return;
    }
    if (key == "description") {
      // Description lines fill slots in order up to kDescriptionLines.
      if (description_lines_ == kes::kDescriptionLines) return fail("more than six description lines");
      if (const auto text = cp437(value)) set_line(key, current_->description[static_cast<std::size_t>(description_lines_++)], *text);
      return;
    }
    for (const MarkerName& marker : kMarkerNames) {
      if (key == marker.key) {
        // Only the exact words "yes" and "no" are accepted. yes stores kHostYes and no stores 0.
        if (value != "yes" && value != "no") return fail(std::string(key) + " is yes or no");
        kes::host_marker(*current_, marker.marker) = value == "yes" ? kes::kHostYes : 0;
        return;
      }
    }
    // A value that is not a number does not fail here: the key goes on to the record-field lookup
    // below.
    if (key == "last_day_played" && to_number(value, -32768, 32767, number)) {
      kes::last_day_played(*current_) = static_cast<std::int16_t>(number);
      return;
    }
    if (key == "last_day_reincarnated" && to_number(value, -32768, 32767, number)) {
      kes::last_day_reincarnated(*current_) = static_cast<std::int16_t>(number);
      return;
    }
    if (key == "time_entered") {
      const auto text = cp437(value);
      // At most 5 bytes after conversion to CP437.
      if (text && text->size() > 5) return fail("time_entered holds 5 characters");
      if (text) kes::time_entered(*current_).set(*text);
      return;
    }
    const RecordField* field = record_field(key);
    if (field == nullptr) return fail("unknown key \"" + std::string(key) + "\"");
    set_field(*field, value, parts);
  }

  void set_line(std::string_view key, kes::TextLine& line, const std::string& text) {
    // A line holds at most kLineBytes - 1 bytes of text.
    if (text.size() > kes::kLineBytes - 1) return fail(std::string(key) + " is longer than 79 characters");
    kes::set_line(line, text);
  }

  void set_field(const RecordField& field, std::string_view value, const std::vector<std::string_view>& parts) {
    // locate gives the address of the field inside the current record. The field's kind decides
    // how the value is parsed and stored there.
    void* target = field.locate(*current_);
    long long number = 0;
    switch (field.kind) {
      case FieldKind::Text: {
        const auto text = cp437(value);
        if (!text) return;
        if (text->size() > field.width - 1) {
          return fail(std::string(field.name) + " is longer than " + std::to_string(field.width - 1) + " characters");
        }
        char* bytes = static_cast<char*>(target);
        // Zero-fills the whole field first. Text is limited to width - 1 bytes, so at least one
        // zero byte always follows it.
        std::memset(bytes, 0, field.width);
        std::memcpy(bytes, text->data(), text->size());
        // Setting "name" also stores a copy without colour codes in plain_name.
        if (field.name == "name") current_->plain_name.set(kes::strip_colour_codes(*text));
        return;
      }
      case FieldKind::Line:
        if (const auto text = cp437(value)) set_line(field.name, *static_cast<kes::TextLine*>(target), *text);
        return;
      case FieldKind::I8:
        if (!to_number(value, -128, 127, number)) return fail(std::string(field.name) + " is a number from -128 to 127");
        *static_cast<std::int8_t*>(target) = static_cast<std::int8_t>(number);
        return;
      case FieldKind::I16:
        if (!to_number(value, -32768, 32767, number)) return fail(std::string(field.name) + " is a number from -32768 to 32767");
        *static_cast<std::int16_t*>(target) = static_cast<std::int16_t>(number);
        return;
      case FieldKind::I32:
        if (!to_number(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), number)) {
          return fail(std::string(field.name) + " is a 32-bit number");
        }
        *static_cast<std::int32_t*>(target) = static_cast<std::int32_t>(number);
        return;
      case FieldKind::I8Array:
        // Needs exactly width numbers after the key: a field of width 3 takes "key 1 2 3".
        if (parts.size() != field.width + 1) return fail(std::string(field.name) + " wants " + std::to_string(field.width) + " numbers");
        for (std::size_t i = 0; i < field.width; ++i) {
          if (!to_number(parts[i + 1], -128, 127, number)) return fail(std::string(field.name) + " holds numbers from -128 to 127");
          static_cast<std::int8_t*>(target)[i] = static_cast<std::int8_t>(number);
        }
        return;
      case FieldKind::ItemSlots:
      // These kinds have no readable form, so naming them is an error.
      case FieldKind::CheckByte:
        return fail("\"" + std::string(field.name) + "\" cannot be set");
    }
  }

  WarriorList list_;
  std::string error_;
  int line_number_ = 0;
  // The realm number given to each new warrior. Non-players take the host realm's.
  int realm_ = 0;
  std::set<int> realms_seen_;
  bool non_players_seen_ = false;
  // Points at list_.host, list_.non_players or an entry of list_.realms. Map entries keep their
  // address when more realms are added.
  std::vector<PlayerRecord>* warriors_ = nullptr;
  PlayerRecord* current_ = nullptr;
  int description_lines_ = 0;
  int items_ = 0;
};

// Reads at most room bytes, stopping at the first zero byte.
std::string text_of(const char* bytes, std::size_t room) { return std::string(bytes, strnlen(bytes, room)); }

// Text and line fields come back quoted, numbers in decimal, and arrays as numbers separated by
// spaces. Item slots and check bytes give an empty string.
std::string value_text(const RecordField& field, const PlayerRecord& record) {
  const void* source = field.locate_const(record);
  switch (field.kind) {
    case FieldKind::Text:
      return "\"" + text_of(static_cast<const char*>(source), field.width - 1) + "\"";
    case FieldKind::Line:
      return "\"" + text_of(static_cast<const char*>(source), kes::kLineBytes) + "\"";
    case FieldKind::I8:
      return std::to_string(*static_cast<const std::int8_t*>(source));
    case FieldKind::I16:
      return std::to_string(*static_cast<const std::int16_t*>(source));
    case FieldKind::I32:
      return std::to_string(*static_cast<const std::int32_t*>(source));
    case FieldKind::I8Array: {
      std::string out;
      for (std::size_t i = 0; i < field.width; ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(static_cast<const std::int8_t*>(source)[i]);
      }
      return out;
    }
    case FieldKind::ItemSlots:
    case FieldKind::CheckByte:
      break;
  }
  return {};
}

// What the host's own fields mean, for the reader of a diff.
std::string display_name(std::string_view field) {
  // Adds the meaning to the host's reserved field names. Any other name is returned unchanged.
  static const std::pair<const char*, const char*> kMeanings[] = {
      {"host_reserved_7", "host_reserved_7 (in the inn)"},
      {"host_reserved_8", "host_reserved_8 (flirted)"},
      {"host_reserved_10", "host_reserved_10 (last day played)"},
      {"host_reserved_11", "host_reserved_11 (time entered)"},
      {"host_reserved_13", "host_reserved_13 (done the secret)"},
      {"host_reserved_16", "host_reserved_16 (last day reincarnated)"},
      {"host_reserved_17", "host_reserved_17 (seen Master, Dragon, Violet, Bard; weird event)"},
  };
  for (const auto& [name, meaning] : kMeanings) {
    if (field == name) return meaning;
  }
  return std::string(field);
}

}  // namespace

WarriorListResult parse_warrior_list(std::string_view text) { return Parser{}.run(text); }

// Starting values for a new warrior, set before apply_new_record_values runs with the default
// description text.
PlayerRecord default_warrior() {
  PlayerRecord r;
  r.hit_points = 20;
  r.max_hit_points = 20;
  r.level = 1;
  r.forest_fights = 15;
  r.player_fights = 3;
  r.weapon_number = 1;
  r.weapon_name.set("Stick");
  r.armour_number = 1;
  r.armour_name.set("Coat");
  r.skill_focus = 1;
  r.married_to = -1;
  r.host_day = kDemoHostDay;
  kes::apply_new_record_values(r, "A lonely warrior.");
  return r;
}

// Order of the pairs: warrior-layout fields, then item slots lettered from A, then description
// lines numbered from 1, then the remaining inventory-layout fields. Slot 0 holding item 7 with 3
// uses reads "item slot A" and "7 (3 uses)".
std::vector<std::pair<std::string, std::string>> describe_warrior(const PlayerRecord& record) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const RecordField& field : kes::kWarriorLayout) {
    out.emplace_back(display_name(field.name), value_text(field, record));
  }
  for (int slot = 0; slot < kes::kInventorySlots; ++slot) {
    out.emplace_back(std::string("item slot ") + static_cast<char>('A' + slot),
                     std::to_string(record.item_number[static_cast<std::size_t>(slot)]) + " (" +
                         std::to_string(record.item_count[static_cast<std::size_t>(slot)]) + " uses)");
  }
  for (int line = 0; line < kes::kDescriptionLines; ++line) {
    out.emplace_back("description " + std::to_string(line + 1),
                     "\"" + std::string(kes::line_text(record.description[static_cast<std::size_t>(line)])) + "\"");
  }
  for (const RecordField& field : kes::kInventoryLayout) {
    // Description lines and item slots are already listed by index above, and check bytes are not
    // shown at all.
    if (field.kind == FieldKind::Line && field.name.rfind("description", 0) == 0) continue;
    if (field.kind == FieldKind::ItemSlots || field.kind == FieldKind::CheckByte) continue;
    out.emplace_back(std::string(field.name), value_text(field, record));
  }
  return out;
}

}  // namespace standin
