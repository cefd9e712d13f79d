/*
 * Reads the kit's configuration text one line at a time. parse_config_line cuts each line at ';'
 * and takes the first blank-delimited word as the keyword and the trimmed rest as the value.
 * apply_kit_keyword matches the keyword, case ignored, against the kit's five keywords and stores
 * the value in KitConfig. Any other keyword goes to the handler when one is set. For a file, at
 * most 1 MiB is read; an empty path, or no contents from read_file_prefix, leaves the config
 * untouched.
 */
#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/file_text.h"
#include "shell/doorkit/text_case.h"
#include "shell/doorkit/text_trim.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace kes {
namespace {

// A configuration file is a few kilobytes; anything beyond this is not one.
constexpr std::size_t kLargestFile = 1 << 20;

// '\r' counts as blank, so a CR LF line end does not become part of the keyword. '\n' never
// reaches here because lines are split on it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// DisableLogging alone turns logging off; so do Yes, True, On and 1. No,
// False, Off and 0 leave it on, so that a sysop can write the setting out.
bool logging_disabled_by(const std::string& value) {
  const std::string v = to_lower_ascii(value);
  // Any value other than these four disables logging, including an empty or misspelled one.
  return !(v == "no" || v == "false" || v == "off" || v == "0");
}

std::optional<ConfigSetting> parse_config_line(std::string_view line) {
  line = line.substr(0, line.find(';'));
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_blank(line[end])) ++end;
  if (end == start) return std::nullopt;
  ConfigSetting setting;
  setting.keyword = std::string(line.substr(start, end - start));
  setting.value = std::string(trim_line(line.substr(end)));
  return setting;
}

bool apply_kit_keyword(const ConfigSetting& setting, KitConfig& config) {
  const std::string keyword = to_lower_ascii(setting.keyword);
  if (keyword == "sysopname") {
    config.sysop_name = setting.value;
  } else if (keyword == "systemname") {
    config.system_name = setting.value;
  } else if (keyword == "bbsdir") {
    config.bbs_dir = setting.value;
  } else if (keyword == "disablelogging") {
    config.disable_logging = logging_disabled_by(setting.value);
  } else if (keyword == "logfilename") {
    config.log_file_name = setting.value;
  } else {
    return false;
  }
  return true;
}

void read_configuration_text(std::string_view contents, KitConfig& config,
                             const KeywordHandler& handler) {
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    if (end == std::string_view::npos) end = contents.size();
    if (auto setting = parse_config_line(contents.substr(pos, end - pos))) {
      // A kit keyword is never also handed to the handler.
      if (!apply_kit_keyword(*setting, config) && handler) handler(setting->keyword, setting->value);
    }
    // Past the '\n'. On the last line without one, end equals size and the loop ends.
    pos = end + 1;
  }
}

void read_configuration_file(const std::string& path, KitConfig& config,
                             const KeywordHandler& handler) {
  if (path.empty()) return;
  if (const std::optional<std::string> contents = read_file_prefix(path, kLargestFile)) {
    read_configuration_text(*contents, config, handler);
  }
}

}  // namespace kes
