// binkd.conf, read by the maintenance program to check a realm's mailer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maintain/binkd_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kes::maintain::BinkdConfig config = kes::maintain::parse_binkd_config(text);
  // Any text, the empty input included, must give a configuration with a domain; an empty one
  // stops the run.
  if (config.domain.empty()) __builtin_trap();
  // The advice needs a realm number and an inbound directory to compare the parsed configuration
  // with; only that it returns is checked.
  kes::maintain::RealmSetup setup;
  setup.own_realm = 2;
  setup.settings.inbound_dir = "/tmp/in";
  (void)kes::maintain::binkd_advice(setup, &config);
  return 0;
}
