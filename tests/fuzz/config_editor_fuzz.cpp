// KESSAVAR.CFG as the configuration editor reads it, and 3RDPARTY.DAT as it
// removes the module from it: whatever the files hold, what the editor writes
// reads back as the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kes::ConfigValues values = kes::read_config_values(text);
  const std::string written = kes::config_file_text(values);
  if (kes::config_file_text(kes::read_config_values(written)) != written) std::abort();
  const std::string line = kes::add_on_program_line(values, "/bbs/kessavar/");
  const std::string installed = kes::add_on_list_with_module(text, line);
  if (kes::add_on_list_without_module(installed, line).size() > installed.size()) std::abort();
  return 0;
}
