#include <cstdlib>

#include "shell/doorkit/basic_kit.h"
#include "shell/doorkit/output_encoding.h"
#include "shell/doorkit/stdio_line.h"

namespace kes {
namespace {

class RealKit final : public BasicKit<DoorKit> {
 public:
  RealKit() : BasicKit<DoorKit>(make_stdio_line()) {}

 protected:
  bool wants_utf8_output() const override {
    return utf8_output_wanted([](const char* name) { return std::getenv(name); },
                              kit_setup().caller.local || kit_setup().local_mode);
  }
};

}  // namespace

std::unique_ptr<DoorKit> make_door_kit() { return std::make_unique<RealKit>(); }

}  // namespace kes
