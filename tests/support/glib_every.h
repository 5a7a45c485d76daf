// Test helper: runs `tick` on the GLib main loop every `milliseconds` until
// it returns false.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <utility>

namespace niral::test_support {

inline void every(unsigned milliseconds, std::function<bool()> tick) {
  struct Timer {
    std::function<bool()> tick;
  };
  auto timer = std::make_unique<Timer>(Timer{std::move(tick)});
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer data) -> gboolean {
        return static_cast<Timer*>(data)->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      timer.release(), [](gpointer data) { delete static_cast<Timer*>(data); });
}

}  // namespace niral::test_support
