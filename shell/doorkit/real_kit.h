// The real kit on any pair of descriptors, with the environment it reads
// for the UTF-8 choice passed in (make_door_kit uses 0, 1 and getenv).
#pragma once

#include <memory>

#include "shell/doorkit/door_kit.h"
#include "shell/doorkit/output_encoding.h"

namespace kes {

std::unique_ptr<DoorKit> make_door_kit_on(int in_fd, int out_fd, EnvironmentLookup environment);

}  // namespace kes
