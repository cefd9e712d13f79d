// The readable list of the letters waiting in the demo realm
// (demo-realm/letters.txt): each becomes a record of its warrior's message
// file <account>.MSG, as other warriors and realms would have posted it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace standin {

struct LetterListResult {
  std::map<int, std::string> files;  // account -> the bytes of <account>.MSG
  std::string error;                 // "line N: ..." when the text is wrong
  bool ok() const { return error.empty(); }
};

LetterListResult parse_letter_list(std::string_view text);

}  // namespace standin
