/*
 * Converts between the readable item list and ItemList records. parse_item_list runs a Parser over
 * the text line by line. A "treasure N" or "special N" line opens record N of one vector, padding
 * it with empty records for gaps, and each later "key value" line is looked up in item_fields()
 * and stored into that open record. The first error stops the parse and is reported with its line
 * number. format_item_list walks the same field table to write records back in the form the parser
 * reads, leaving out zero numbers and empty texts.
 */
#include "trade/item_list.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "shell/cp437_text.h"
#include "shell/doorkit/virtual_screen.h"
#include "shell/doorkit/text_trim.h"

namespace kes {

namespace {

// Item numbers stop at the largest signed 16-bit value, which is the highest record count
// decode_item_file accepts from the file header.
constexpr int kMaxRecords = std::numeric_limits<std::int16_t>::max();
constexpr int kDescriptionLines = 6;

// Strips one pair of surrounding double quotes, which protect leading or trailing blanks from
// trim_line. A lone quote character is kept as it is.
std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// An optional leading '+' is dropped first because from_chars rejects it. The whole text must be
// consumed, so "12x" or an empty value fails.
bool parse_number(std::string_view text, long long& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

const ItemField* field_named(std::string_view key) {
  for (const ItemField& field : item_fields()) {
    if (key == field.key) return &field;
  }
  return nullptr;
}

class Parser {
 public:
  ItemListResult run(std::string_view text) {
    std::size_t start = 0;
    // The loop still runs when start equals text.size(), so a last line without a newline is
    // taken. It stops after the first error.
    while (start <= text.size() && error_.empty()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_number_;
      take_line(text.substr(start, end - start));
      start = end + 1;
    }
    return {std::move(list_), std::move(error_)};
  }

 private:
  // Only the first message is kept, together with the number of the line being read at that
  // moment.
  void fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_number_) + ": " + message;
  }

  void take_line(std::string_view line) {
    // The key is everything up to the first blank or tab. The value is the trimmed rest, or empty
    // when the line has no blank.
    line = kes::trim_line(line);
    if (line.empty() || line.front() == '#') return;
    const auto blank = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view{} : kes::trim_line(line.substr(blank));
    if (key == "treasure" || key == "special") {
      open_item(key, value);
    } else if (current_ == nullptr) {
      fail("\"" + std::string(key) + "\" before the first \"treasure\" or \"special\" line");
    } else {
      set_field(key, unquote(value));
    }
  }

  void open_item(std::string_view kind, std::string_view number_text) {
    long long number = 0;
    // Rejects 0, negatives and numbers above kMaxRecords. "special 6" becomes record 6 of the
    // special list, which is item -6.
    if (!parse_number(number_text, number) || number < 1 || number > kMaxRecords) {
      fail("item number must be 1 to " + std::to_string(kMaxRecords));
      return;
    }
    const bool special = kind == "special";
    // Treasure 3 and special 3 are different pairs, so a number may appear once in each list.
    if (!seen_.insert({special, number}).second) {
      fail(std::string(kind) + " " + std::to_string(number) + " is described twice");
      return;
    }
    auto& records = special ? list_.special : list_.treasure;
    // Gaps below the new number become default records with empty texts and zero numbers. The
    // vector never shrinks, so items may come in any order. current_ is taken after the resize
    // because a resize can move the records.
    if (records.size() < static_cast<std::size_t>(number)) records.resize(static_cast<std::size_t>(number));
    current_ = &records[static_cast<std::size_t>(number - 1)];
    description_lines_ = 0;
  }

  void set_field(std::string_view key, std::string_view value) {
    const ItemField* field = field_named(key);
    if (field == nullptr) {
      fail("unknown key \"" + std::string(key) + "\"");
      return;
    }
    switch (field->kind) {
      case ItemField::Kind::Text:
        set_text(*field, value);
        break;
      case ItemField::Kind::Int16:
        // Values outside the field's range fail instead of being cut: "price 40000" fits the
        // 32-bit price, but "uses 40000" is rejected.
        if (long long n = 0; number_in(value, n, std::numeric_limits<std::int16_t>::min(),
                                       std::numeric_limits<std::int16_t>::max())) {
          current_->*field->i16 = static_cast<std::int16_t>(n);
        }
        break;
      case ItemField::Kind::Int32:
        if (long long n = 0; number_in(value, n, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max())) {
          current_->*field->i32 = static_cast<std::int32_t>(n);
        }
        break;
    }
  }

  bool number_in(std::string_view value, long long& n, long long lowest, long long highest) {
    if (!parse_number(value, n) || n < lowest || n > highest) {
      fail("\"" + std::string(value) + "\" is not a number from " + std::to_string(lowest) +
           " to " + std::to_string(highest));
      return false;
    }
    return true;
  }

  void set_text(const ItemField& field, std::string_view value) {
    // The length check below counts code page 437 bytes, one per character, not the bytes of the
    // UTF-8 input.
    const Cp437Result converted = utf8_to_cp437(value);
    if (!converted.bytes) {
      fail("character at column " + std::to_string(converted.bad_offset + 1) +
           " has no code page 437 form");
      return;
    }
    const std::string& bytes = *converted.bytes;
    // decode_item stops a text at its first zero byte, so an embedded NUL could not be read back.
    if (bytes.find('\0') != std::string::npos) {
      fail("text may not hold a NUL");
      return;
    }
    // One byte of the field width is kept for the terminating zero. The name has width 31 and so
    // holds 30 characters; each text line holds 79.
    if (static_cast<int>(bytes.size()) > field.width - 1) {
      fail(std::string(field.key) + " is longer than " + std::to_string(field.width - 1) +
           " characters");
      return;
    }
    if (field.line < 0) {
      current_->*field.text = bytes;
    } else if (field.line < kDescriptionLines) {
      // Every "text" line fills the next description line.
      if (description_lines_ == kDescriptionLines) {
        fail("more than six \"text\" lines");
        return;
      }
      current_->lines[static_cast<std::size_t>(description_lines_++)] = bytes;
    } else {
      current_->lines[static_cast<std::size_t>(field.line)] = bytes;
    }
  }

  ItemList list_;
  std::string error_;
  int line_number_ = 0;
  ItemRecord* current_ = nullptr;
  int description_lines_ = 0;
  std::set<std::pair<bool, long long>> seen_;
};

// Converts each byte back to UTF-8. The value is quoted when a leading or trailing blank would be
// trimmed on reading, or when a leading quote would be stripped by unquote.
std::string readable(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += cp437_to_utf8(static_cast<unsigned char>(c), true);
  if (!out.empty() && (out.front() == ' ' || out.back() == ' ' || out.front() == '"')) {
    return "\"" + out + "\"";
  }
  return out;
}

void add_line(std::string& out, std::string_view key, std::string_view value) {
  out += "  ";
  out += key;
  // Pads the key to 19 columns so the values line up: "name" gets 15 blanks. A key of 19 or more
  // characters still gets one blank.
  out.append(key.size() < 19 ? 19 - key.size() : 1, ' ');
  out += value;
  // No blanks at the end of a line when the value is empty.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

void format_item(std::string& out, const ItemRecord& item) {
  // Finds the last non-empty description line. Empty lines before it are still written as bare
  // "text" lines, so the later lines keep their places; empty lines after it are dropped.
  int last_description = kDescriptionLines - 1;
  while (last_description >= 0 && item.lines[static_cast<std::size_t>(last_description)].empty()) {
    --last_description;
  }
  for (const ItemField& field : item_fields()) {
    switch (field.kind) {
      case ItemField::Kind::Text: {
        const bool description = field.line >= 0 && field.line < kDescriptionLines;
        if (description && field.line > last_description) break;
        const std::string& text = field.line >= 0 ? item.lines[static_cast<std::size_t>(field.line)]
                                                  : item.*field.text;
        if (!description && text.empty()) break;
        add_line(out, field.key, readable(text));
        break;
      }
      case ItemField::Kind::Int16:
        // Zero numbers are left out, because the parser leaves any number not named at 0.
        if (item.*field.i16 != 0) add_line(out, field.key, std::to_string(item.*field.i16));
        break;
      case ItemField::Kind::Int32:
        if (item.*field.i32 != 0) add_line(out, field.key, std::to_string(item.*field.i32));
        break;
    }
  }
}

}  // namespace

ItemListResult parse_item_list(std::string_view text) { return Parser{}.run(text); }

std::string format_item_list(const std::vector<ItemRecord>& items, std::string_view kind) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A blank line separates records. Vector index i is written as number i + 1, so a gap record
    // comes out as a header line with no fields.
    if (i > 0) out += '\n';
    out += std::string(kind) + " " + std::to_string(i + 1) + "\n";
    format_item(out, items[i]);
  }
  return out;
}

}  // namespace kes
