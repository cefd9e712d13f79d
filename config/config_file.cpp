/*
 * Maps KESSAVAR.CFG to ConfigValues and back through a single table, kSettings, which ties each
 * keyword to a field and a kind of value. Reading walks the lines, applies each known keyword and
 * keeps every other line untouched in other_lines. Writing emits every table entry in table order,
 * then the kept lines. The same file also builds the module's program line for the host game's
 * add-on list, and adds or removes the module there.
 */
#include "config/config_file.h"

#include <optional>

#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/text_case.h"
#include "shell/doorkit/text_trim.h"
#include "shell/program_identity.h"

namespace kes {

namespace {

// Text stores the value as it stands; YesNo sets a flag; Logging is stored inverted through
// logging_disabled_by; Multitasker is reduced to one letter.
enum class Kind { Text, YesNo, Logging, Multitasker };

// How a yes/no value is read: some are yes only when written Yes, the others
// yes unless written No.
enum class YesWhen { Yes, NotNo };

struct Setting {
  const char* keyword;
  Kind kind;
  std::string ConfigValues::*text = nullptr;
  bool ConfigValues::*flag = nullptr;
  YesWhen yes_when = YesWhen::Yes;
};

// The file's lines, in the order the editor writes them.
const Setting kSettings[] = {
    {"SysopName", Kind::Text, &ConfigValues::sysop_name},
    {"SystemName", Kind::Text, &ConfigValues::system_name},
    {"BBSDir", Kind::Text, &ConfigValues::host_dir},
    {"Total_Nodes", Kind::Text, &ConfigValues::total_nodes},
    {"League", Kind::Text, &ConfigValues::league},
    {"BBSNumber", Kind::Text, &ConfigValues::bbs_number},
    {"ThisBBSAddress", Kind::Text, &ConfigValues::address},
    {"NetMailDir", Kind::Text, &ConfigValues::netmail_dir},
    {"DisableLogging", Kind::Logging},
    {"Crash", Kind::YesNo, nullptr, &ConfigValues::crash, YesWhen::Yes},
    {"Hold", Kind::YesNo, nullptr, &ConfigValues::hold, YesWhen::Yes},
    {"EraseOnSend", Kind::YesNo, nullptr, &ConfigValues::erase_on_send, YesWhen::NotNo},
    {"EraseOnReceive", Kind::YesNo, nullptr, &ConfigValues::erase_on_receive, YesWhen::NotNo},
    {"IgnoreZonePoint", Kind::YesNo, nullptr, &ConfigValues::ignore_zone_point, YesWhen::NotNo},
    {"InboundDir", Kind::Text, &ConfigValues::inbound_dir},
    {"NetworkNews", Kind::YesNo, nullptr, &ConfigValues::network_news, YesWhen::NotNo},
    {"MajorBBS", Kind::YesNo, nullptr, &ConfigValues::major_bbs, YesWhen::Yes},
    {"PollTime", Kind::Text, &ConfigValues::poll_time},
    {"Multitasker", Kind::Multitasker},
};

// The comment the editor writes for logging left on.
constexpr std::string_view kLoggingOn = ";DisableLogging";

// A linear search that ignores letter case and returns the first entry that matches; nullptr sends
// the line to other_lines.
const Setting* setting_named(std::string_view keyword) {
  for (const Setting& setting : kSettings) {
    if (equal_ignoring_case(keyword, setting.keyword)) return &setting;
  }
  return nullptr;
}

// Any other word, NONE included, gives 'N'.
char multitasker_of(std::string_view value) {
  if (equal_ignoring_case(value, "DV")) return 'D';
  if (equal_ignoring_case(value, "WIN")) return 'W';
  if (equal_ignoring_case(value, "OS2")) return 'O';
  return 'N';
}

const char* multitasker_word(char multitasker) {
  switch (multitasker) {
    case 'D':
      return "DV";
    case 'W':
      return "WIN";
    case 'O':
      return "OS2";
    default:
      return "NONE";
  }
}

void apply(ConfigValues& values, const Setting& setting, const std::string& value) {
  switch (setting.kind) {
    case Kind::Text:
      values.*setting.text = value;
      break;
    case Kind::YesNo:
      // With YesWhen::Yes, only "yes" in any case counts as true; with NotNo, only "no" counts as
      // false. So "On" turns Crash off but leaves EraseOnSend on.
      values.*setting.flag = setting.yes_when == YesWhen::Yes ? equal_ignoring_case(value, "YES")
                                                              : !equal_ignoring_case(value, "NO");
      break;
    case Kind::Logging:
      values.logging = !logging_disabled_by(value);
      break;
    case Kind::Multitasker:
      values.multitasker = multitasker_of(value);
      break;
  }
}

void write_setting(std::string& out, const ConfigValues& values, const Setting& setting) {
  switch (setting.kind) {
    case Kind::Text:
      // For example "SysopName No Name": the keyword, one blank, then the value with nothing
      // quoted.
      out += std::string(setting.keyword) + " " + values.*setting.text;
      break;
    case Kind::YesNo:
      out += std::string(setting.keyword) + (values.*setting.flag ? " Yes" : " No");
      break;
    case Kind::Logging:
      // Logging on is written as the commented ";DisableLogging", and read_config_values
      // recognises that exact form; logging off is written as the bare keyword.
      out += values.logging ? std::string(kLoggingOn) : std::string(setting.keyword);
      break;
    case Kind::Multitasker:
      out += std::string(setting.keyword) + " " + multitasker_word(values.multitasker);
      break;
  }
  out += '\n';
}

// Calls `each(content, raw)` for every line: `content` without its line end,
// `raw` with it.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  // A last line with no '\n' is still passed on, and an empty text gives no calls. "a\r\nb" gives
  // ("a", "a\r\n") and then ("b", "b"); any run of trailing '\r' is stripped from content only.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(at, end - at);
    while (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    each(content, text.substr(at, next - at));
    at = next;
  }
}

}  // namespace

ConfigValues read_config_values(std::string_view text) {
  ConfigValues values;
  for_each_line(text, [&](std::string_view line, std::string_view) {
    // Matched before the general parse, so this line, with blanks around it ignored, turns logging
    // on instead of ending up in other_lines.
    if (equal_ignoring_case(trim_line(line), kLoggingOn)) {
      values.logging = true;
      return;
    }
    const std::optional<ConfigSetting> parsed = parse_config_line(line);
    const Setting* setting = parsed ? setting_named(parsed->keyword) : nullptr;
    if (setting) {
      // A keyword given again simply overwrites the field, so the last value wins.
      apply(values, *setting, parsed->value);
    } else {
      // The line is kept without its line end or trailing '\r'; config_file_text later ends it
      // with '\n'. Blank lines are kept too.
      values.other_lines.emplace_back(line);
    }
  });
  return values;
}

std::string config_file_text(const ConfigValues& values) {
  std::string out;
  // Every table entry is written, including settings the file never held, using the value read or
  // the default.
  for (const Setting& setting : kSettings) write_setting(out, values, setting);
  for (const std::string& line : values.other_lines) out += line + '\n';
  return out;
}

char next_multitasker(char multitasker) {
  switch (multitasker) {
    case 'D':
      return 'W';
    case 'W':
      return 'O';
    case 'O':
      return 'N';
    default:
      // Any letter outside the cycle, not only 'N', goes to 'D'.
      return 'D';
  }
}

std::string directory_answer(std::string_view answer) {
  std::string dir(answer);
  // For example "/bbs/vesk" becomes "/bbs/vesk/". Only '/' counts as a separator here.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string add_on_program_line(const ConfigValues& values, const std::string& program_dir) {
  // With program_dir "/door/" and host_dir "/bbs/vesk/" on a major system, the line is "/door/",
  // then kProgramFile, then " * /bbs/vesk/ MBBS".
  std::string line = program_dir + kProgramFile + " * " + values.host_dir;
  if (values.major_bbs) line += " MBBS";
  return line;
}

std::string add_on_list_with_module(std::string_view list, const std::string& program_line) {
  // The new lines end as the file's own lines do.
  const std::string line_end = list.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string out(list);
  // A last line that lacks a line end gets one, so the program line does not run onto it; an empty
  // list is left as it is.
  if (!out.empty() && out.back() != '\n') out += line_end;
  out += program_line + line_end + kAddOnMenuTitle + line_end;
  return out;
}

std::string add_on_list_without_module(std::string_view list, const std::string& program_line) {
  std::string out;
  bool skip_next = false;
  for_each_line(list, [&](std::string_view line, std::string_view raw) {
    if (skip_next) {
      skip_next = false;
      return;
    }
    // The comparison uses the line without its line end, so CR LF lines match as well. The line
    // after a match is dropped whatever it holds, and a match on the final line simply ends the
    // list.
    if (equal_ignoring_case(line, program_line)) {
      skip_next = true;
      return;
    }
    out += raw;
  });
  return out;
}

}  // namespace kes
