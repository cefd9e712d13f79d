// One line of a configuration file split into its keyword and value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kes {

struct ConfigLine {
  std::string keyword;
  std::string value;
};

// Everything from the first ';' on is a comment; leading blanks and tabs are
// skipped; the keyword is the first word (a blank or tab ends it); the value
// is the rest without leading and trailing blanks. A line end (LF, CR LF) is
// ignored. Comment and empty lines give nothing.
std::optional<ConfigLine> split_config_line(std::string_view line);

}  // namespace kes
