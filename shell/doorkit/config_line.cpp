#include "shell/doorkit/config_line.h"

namespace kes {

namespace {

// Blanks here also cover the line end, so a file written with DOS line ends
// reads the same as one written on Linux.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<ConfigLine> split_config_line(std::string_view line) {
  line = trim(line.substr(0, line.find(';')));
  if (line.empty()) return std::nullopt;
  std::size_t keyword_end = 0;
  while (keyword_end < line.size() && !is_blank(line[keyword_end])) ++keyword_end;
  return ConfigLine{std::string(line.substr(0, keyword_end)),
                    std::string(trim(line.substr(keyword_end)))};
}

}  // namespace kes
