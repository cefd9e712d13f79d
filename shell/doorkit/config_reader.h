// The configuration file as the kit reads it: one setting a line, ";" starts
// a comment, the keyword is the first word and the value the rest of the
// line, trimmed. The kit keeps its own keywords and hands the others on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/doorkit/door_kit.h"

namespace kes {

struct ConfigSetting {
  std::string keyword;
  std::string value;
};

// Nothing for blank and comment lines.
std::optional<ConfigSetting> parse_config_line(std::string_view line);

// Whether a DisableLogging line with this value turns the log off.
bool logging_disabled_by(const std::string& value);

// True when the keyword is one of the kit's own (and then applied).
bool apply_kit_keyword(const ConfigSetting& setting, KitConfig& config);

using KeywordHandler = std::function<void(const std::string&, const std::string&)>;

// Every line of `contents`: kit keywords into `config`, the rest to `handler`.
void read_configuration_text(std::string_view contents, KitConfig& config,
                             const KeywordHandler& handler);

// The same from a file; a missing or unreadable file changes nothing.
void read_configuration_file(const std::string& path, KitConfig& config,
                             const KeywordHandler& handler);

}  // namespace kes
