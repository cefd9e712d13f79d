// KESSAVAR.CFG through the kit's reader and the program's keyword handler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/door_kit.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kes::KitConfig kit_config;
  kes::Settings settings;
  // The reader fills the kit's configuration and passes keywords with their values to the lambda,
  // which applies them to the program's settings.
  kes::read_configuration_text(text, kit_config,
                               [&settings](const std::string& keyword, const std::string& value) {
                                 kes::apply_config_keyword(settings, keyword, value);
                               });
  // Nothing is compared: the run only has to finish without a crash or a sanitizer report.
  return 0;
}
