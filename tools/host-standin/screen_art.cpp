/*
 * Compiles a screen source into the .ANS and .ASC byte strings. Compiler::run passes each line to
 * take_line. Before the first picture marker, lines are paint rules. After a marker, every line
 * that is not a marker becomes a row of the picture that section_ points at, so all rules must
 * come first. ansi_bytes colours each character of the ans picture with the last rule that matches
 * it, and emits an SGR change only where the look changes. plain_bytes writes the asc picture, or
 * the ans picture without colour when no asc picture is given.
 */
#include "tools/host-standin/screen_art.h"

#include <charconv>
#include <optional>
#include <set>
#include <vector>

#include "shell/cp437_text.h"
#include "shell/doorkit/ansi_codes.h"
#include "shell/doorkit/colour_codes.h"
#include "shell/doorkit/text_trim.h"

namespace standin {

namespace {

// Limits checked by add_row.
constexpr int kMaxRows = 24;
constexpr int kMaxColumns = 79;

// The defaults span 1..1000, so a rule with no "rows" or "cols" part covers the whole picture.
struct Range {
  int first = 1;
  int last = 1000;
  bool holds(int n) const { return n >= first && n <= last; }
};

struct PaintRule {
  kes::Attr attr = kes::kPlainAttr;
  std::optional<std::set<unsigned char>> glyphs;  // any character when empty
  Range rows;
  Range cols;
};

// present becomes true when the marker is seen, even if no rows follow.
struct Picture {
  std::vector<std::string> rows;  // CP437 bytes
  bool present = false;
};

// "3-5" gives 3..5 and "8" gives 8..8. "5-3", "0", "3-" and values with blanks are refused. Values
// beyond the screen are accepted but never match. range may be partly written on failure, but the
// caller then fails.
bool parse_range(std::string_view text, Range& range) {
  const auto dash = text.find('-');
  const std::string_view first = text.substr(0, dash);
  const std::string_view last = dash == std::string_view::npos ? first : text.substr(dash + 1);
  const auto a = std::from_chars(first.data(), first.data() + first.size(), range.first);
  const auto b = std::from_chars(last.data(), last.data() + last.size(), range.last);
  return a.ec == std::errc() && a.ptr == first.data() + first.size() && b.ec == std::errc() &&
         b.ptr == last.data() + last.size() && range.first >= 1 && range.first <= range.last;
}

class Compiler {
 public:
  CompiledScreen run(std::string_view source) {
    std::size_t start = 0;
    // Uses "<", so a final newline adds no empty line. This matters because an empty line inside a
    // picture would add an empty row: "ab\n" gives one row, not two.
    while (start < source.size() && error_.empty()) {
      std::size_t end = source.find('\n', start);
      if (end == std::string_view::npos) end = source.size();
      ++line_number_;
      take_line(source.substr(start, end - start));
      start = end + 1;
    }
    // The ans picture is required, while the asc picture may be missing.
    if (error_.empty() && !ans_.present) fail("no \"=== ans ===\" picture");
    if (!error_.empty()) return {{}, {}, error_};
    const Picture& asc = asc_.present ? asc_ : ans_;
    return {ansi_bytes(), plain_bytes(asc), {}};
  }

 private:
  void fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_number_) + ": " + message;
  }

  // Markers are trimmed on both sides. Rows lose only trailing blanks, so leading blanks keep the
  // art's position. Inside a picture, blank lines and lines starting with '#' become rows too.
  void take_line(std::string_view line) {
    const std::string_view marker = kes::trim_line(line);
    if (marker == "=== ans ===") {
      section_ = &ans_;
    } else if (marker == "=== asc ===") {
      section_ = &asc_;
    } else if (section_ != nullptr) {
      add_row(kes::trim_line_end(line));
      return;
    } else if (!marker.empty() && marker.front() != '#') {
      add_rule(marker);
      return;
    } else {
      return;
    }
    // Only marker lines reach here. A second marker for the same picture fails, and the first
    // marks it present.
    if (section_->present) return fail("the picture " + std::string(marker) + " is given twice");
    section_->present = true;
  }

  void add_row(std::string_view utf8) {
    const kes::Cp437Result converted = kes::utf8_to_cp437(utf8);
    if (!converted.bytes) {
      return fail("character at byte " + std::to_string(converted.bad_offset + 1) + " has no code page 437 form");
    }
    for (const char c : *converted.bytes) {
      // Refuses bytes below 0x20 and 0x7F. CP437 bytes from 0x80 up are allowed.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        return fail("a control character would reach the caller's terminal");
      }
    }
    // After conversion each CP437 character is one byte, so the byte count is the width in
    // columns.
    if (converted.bytes->size() > kMaxColumns) {
      return fail("the row is " + std::to_string(converted.bytes->size()) + " columns wide, more than 79");
    }
    section_->rows.push_back(*converted.bytes);
    // The 25th row is stored before the check fails. The error stops the run, so it is never
    // written.
    if (static_cast<int>(section_->rows.size()) > kMaxRows) fail("more than 24 rows");
  }

  // Splits on '|' and trims each part. A trailing '|' leaves an empty last part, which fails as
  // the unknown part "".
  void add_rule(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
      const auto bar = text.find('|');
      parts.push_back(kes::trim_line(text.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      text = text.substr(bar + 1);
    }
    // Tests for the "paint " prefix: rfind at position 0 matches only at the start.
    if (parts[0].rfind("paint ", 0) != 0) return fail("a rule begins with \"paint\"");
    PaintRule rule;
    rule.attr = kes::colour_description_attr(parts[0].substr(6));
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string_view part = parts[i];
      const auto blank = part.find(' ');
      const std::string_view key = part.substr(0, blank);
      const std::string_view value = blank == std::string_view::npos ? std::string_view{} : kes::trim_line(part.substr(blank));
      if (key == "glyphs") {
        const kes::Cp437Result glyphs = kes::utf8_to_cp437(value);
        if (!glyphs.bytes || glyphs.bytes->empty()) return fail("glyphs wants code page 437 characters");
        // The glyphs become a set of CP437 bytes, so a repeated glyph counts once.
        rule.glyphs.emplace(glyphs.bytes->begin(), glyphs.bytes->end());
      } else if (key == "rows") {
        if (!parse_range(value, rule.rows)) return fail("rows wants a row or a range such as 3-5");
      } else if (key == "cols") {
        if (!parse_range(value, rule.cols)) return fail("cols wants a column or a range such as 40-60");
      } else {
        return fail("unknown part \"" + std::string(key) + "\" of a rule");
      }
    }
    rules_.push_back(std::move(rule));
  }

  // Scans every rule, and the last one that matches wins. A character no rule matches stays plain.
  // With "paint green" then "paint cyan | glyphs ═", each ═ is cyan and everything else green.
  kes::Attr attr_at(int row, int col, unsigned char c) const {
    kes::Attr attr = kes::kPlainAttr;
    for (const PaintRule& rule : rules_) {
      if (!rule.rows.holds(row) || !rule.cols.holds(col)) continue;
      if (rule.glyphs && rule.glyphs->count(c) == 0) continue;
      attr = rule.attr;
    }
    return attr;
  }

  // A blank takes only its background from its rule; a change of the
  // foreground alone does not show on it.
  static bool looks_the_same(kes::Attr current, kes::Attr wanted, unsigned char c) {
    // For a blank, only the 0x70 and 0x80 bits are compared. Two attributes that differ only in
    // their low four bits count as the same, so no SGR change is emitted for it.
    if (c != ' ') return current == wanted;
    return (current & 0x70) == (wanted & 0x70) && (current & 0x80) == (wanted & 0x80);
  }

  // current starts empty, so the first character always emits a change. The attribute carries
  // across row ends without being reset, and the screen ends with a change back to plain.
  std::string ansi_bytes() const {
    std::string out;
    std::optional<kes::Attr> current;
    const std::vector<std::string>& rows = ans_.rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int row = static_cast<int>(r) + 1;
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        const auto ch = static_cast<unsigned char>(rows[r][c]);
        const kes::Attr wanted = attr_at(row, static_cast<int>(c) + 1, ch);
        if (!current || !looks_the_same(*current, wanted, ch)) {
          out += kes::sgr_change(current, wanted);
          current = wanted;
        }
        out += static_cast<char>(ch);
      }
      out += "\r\n";
    }
    out += kes::sgr_change(current, kes::kPlainAttr);
    return out;
  }

  // Rows joined with CRLF and no colour codes.
  static std::string plain_bytes(const Picture& picture) {
    std::string out;
    for (const std::string& row : picture.rows) out += row + "\r\n";
    return out;
  }

  Picture ans_;
  Picture asc_;
  // Stays null until the first marker, which is what lets take_line tell rule lines from picture
  // rows.
  Picture* section_ = nullptr;
  std::vector<PaintRule> rules_;
  std::string error_;
  int line_number_ = 0;
};

}  // namespace

CompiledScreen compile_screen(std::string_view source) { return Compiler{}.run(source); }

}  // namespace standin
