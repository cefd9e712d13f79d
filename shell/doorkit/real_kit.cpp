/*
 * Builds the production kit: BasicKit over a standard-I/O line on the given descriptors. Only the
 * UTF-8 choice is overridden, and it consults the lookup stored at construction.
 */
#include "shell/doorkit/real_kit.h"

#include <cstdlib>
#include <utility>

#include "shell/doorkit/basic_kit.h"
#include "shell/doorkit/stdio_line.h"

namespace kes {
namespace {

class RealKit final : public BasicKit<DoorKit> {
 public:
  RealKit(int in_fd, int out_fd, EnvironmentLookup environment)
      : BasicKit<DoorKit>(make_stdio_line(in_fd, out_fd)), environment_(std::move(environment)) {}

 protected:
  bool wants_utf8_output() const override {
    // A session is local when the caller is local or the kit runs in local mode; only then do the
    // locale variables count.
    return utf8_output_wanted(environment_, kit_setup().caller.local || kit_setup().local_mode);
  }

 private:
  EnvironmentLookup environment_;
};

}  // namespace

std::unique_ptr<DoorKit> make_door_kit_on(int in_fd, int out_fd, EnvironmentLookup environment) {
  return std::make_unique<RealKit>(in_fd, out_fd, std::move(environment));
}

std::unique_ptr<DoorKit> make_door_kit() {
  // Standard input and output, with the process environment.
  return make_door_kit_on(0, 1, [](const char* name) { return std::getenv(name); });
}

}  // namespace kes
