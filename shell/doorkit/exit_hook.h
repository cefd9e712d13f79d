// Work that must happen on every way out while a stretch of code runs (a
// hang-up, the time running out): for that stretch the kit's before-exit
// callback first runs `first`, then whatever callback was there before. The
// earlier callback is back when the stretch ends. Hooks nest.
#pragma once

#include <functional>
#include <utility>

#include "shell/doorkit/door_kit.h"

namespace kes {

class ExitHook {
 public:
  ExitHook(DoorKit& kit, std::function<void()> first) : kit_(kit), earlier_(kit.setup().before_exit) {
    kit_.set_before_exit([first = std::move(first), earlier = earlier_] {
      first();
      if (earlier) earlier();
    });
  }
  ~ExitHook() { kit_.set_before_exit(earlier_); }
  ExitHook(const ExitHook&) = delete;
  ExitHook& operator=(const ExitHook&) = delete;

 private:
  DoorKit& kit_;
  std::function<void()> earlier_;
};

}  // namespace kes
