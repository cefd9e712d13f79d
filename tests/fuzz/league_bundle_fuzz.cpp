// A league bundle as the mailer delivers it from another realm: the reader
// either refuses it with a reason or gives sections that lie inside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maintain/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kes::maintain::BundleRead read = kes::maintain::decode_bundle(bytes);
  if (!read.bundle) {
    if (read.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::size_t total = 0;
  for (const kes::maintain::Section& section : read.bundle->sections) total += section.data.size();
  if (total > size) __builtin_trap();
  // What was read encodes to a bundle that reads the same.
  const kes::maintain::BundleRead again = kes::maintain::decode_bundle(kes::maintain::encode_bundle(*read.bundle));
  if (!again.bundle || again.bundle->sections.size() != read.bundle->sections.size()) __builtin_trap();
  return 0;
}
