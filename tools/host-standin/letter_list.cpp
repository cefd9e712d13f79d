/*
 * Turns the letter list into the bytes of each account's message file. Parser reads one line at a
 * time. It keeps the account whose letter is open in account_ and fills the kes::LeagueMessage in
 * letter_. Each "letter N" line closes the open letter and appends its encoded record to
 * files_[account], so several letters to one account stay in file order. The "text" and "line"
 * keys add CP437 text to the letter, and other keys set numeric fields found in
 * kes::kLocalRecordFields. The first error stops the parse and carries its line number. The letter
 * open at that moment is then not written.
 */
#include "tools/host-standin/letter_list.h"

#include <charconv>
#include <optional>

#include "league/message_records.h"
#include "shell/cp437_text.h"
#include "shell/doorkit/text_trim.h"

namespace standin {

namespace {

// Succeeds only when the whole text is one decimal integer inside [lowest, highest]. "12" passes,
// but "12 ", " 12" and "+12" fail, because from_chars takes neither blanks nor a plus sign and the
// end must reach the text's end.
bool to_number(std::string_view text, long long lowest, long long highest, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest;
}

// Linear search by name. A key that no local-record field carries gives nullptr.
const kes::MessageField* value_field(std::string_view key) {
  for (const kes::PlacedField& placed : kes::kLocalRecordFields) {
    if (placed.field.name == key) return &placed.field;
  }
  return nullptr;
}

class Parser {
 public:
  LetterListResult run(std::string_view text) {
    std::size_t start = 0;
    // Uses "<=" so that a last line with no newline is still read. Text ending in "\n" yields one
    // extra empty line, which take_line skips. For "a\nb" the lines are "a" (0..1) and "b" (2..3),
    // then start 4 ends the loop.
    while (start <= text.size() && error_.empty()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_number_;
      take_line(text.substr(start, end - start));
      start = end + 1;
    }
    // No later "letter" line closes the last letter, so it is written here.
    finish_letter();
    return {std::move(files_), std::move(error_)};
  }

 private:
  // Keeps only the first message. Later failures, even inside one take_line call, leave it
  // unchanged.
  void fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_number_) + ": " + message;
  }

  void finish_letter() {
    // Adds a record only when nothing has failed. The open account is cleared either way, so no
    // letter is written twice.
    if (account_ && error_.empty()) files_[*account_] += kes::encode_local_record(letter_);
    account_.reset();
  }

  void take_line(std::string_view raw) {
    // Drops a carriage return so that lists saved with CRLF endings read the same.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = kes::trim_line(raw);
    if (line.empty() || line.front() == '#') return;
    const auto blank = line.find_first_of(" \t");
    // With no blank, substr(0, npos) is the whole line and value stays empty.
    const std::string_view key = line.substr(0, blank);
    // The value runs to the end of the line as typed (its trailing blanks
    // too): a monster's fields end in " ~|".
    std::string_view value;
    if (blank != std::string_view::npos) {
      // Slices the value out of raw, not out of the trimmed line, so trailing blanks survive. find
      // locates the key behind any leading blanks.
      value = raw.substr(raw.find(key) + key.size());
      // An all-blank rest gives npos, and the min with size() then strips it to empty.
      value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    }
    long long number = 0;
    if (key == "letter") {
      // Closes the previous letter first, so that letter is kept even when this line's number is
      // bad (the error then drops only the new one).
      finish_letter();
      if (!to_number(value, 0, 32767, number)) return fail("letter names an account from 0 to 32767");
      account_ = static_cast<int>(number);
      // Each letter starts from a default-constructed message, so values never carry over from the
      // previous letter.
      letter_ = kes::LeagueMessage{};
      return;
    }
    if (!account_) return fail("\"" + std::string(key) + "\" before the first letter");
    if (key == "text" || key == "line") {
      const kes::Cp437Result converted = kes::utf8_to_cp437(value);
      if (!converted.bytes) return fail("a character has no code page 437 form");
      letter_.text += *converted.bytes;
      // "text" joins straight onto the next piece and "line" ends with CRLF. Leading blanks of the
      // value are gone but trailing ones stay: "text Hi, " then "line there" gives "Hi,
      // there\r\n".
      if (key == "line") letter_.text += "\r\n";
      return;
    }
    if (key == "female_monster") {
      letter_.text += "\x05 ~|";
      return;
    }
    const kes::MessageField* field = value_field(key);
    if (field == nullptr) return fail("unknown key \"" + std::string(key) + "\"");
    // The limits come from the field's width: 1 allows -128..127, 2 allows -32768..32767, and any
    // other width allows the 32-bit range.
    const long long lowest = field->width == 1 ? -128 : field->width == 2 ? -32768 : -2147483648LL;
    const long long highest = field->width == 1 ? 127 : field->width == 2 ? 32767 : 2147483647LL;
    // Numbers are trimmed here, unlike text, so a trailing blank after a number still parses.
    if (!to_number(kes::trim_line(value), lowest, highest, number)) {
      return fail(std::string(key) + " is a number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    field->set(letter_, static_cast<std::int32_t>(number));
  }

  std::map<int, std::string> files_;
  std::string error_;
  int line_number_ = 0;
  std::optional<int> account_;
  kes::LeagueMessage letter_;
};

}  // namespace

LetterListResult parse_letter_list(std::string_view text) { return Parser{}.run(text); }

}  // namespace standin
