/*
 * Registers one GLib Unix-signal source per exit signal, each with its own Registration, so the
 * shared callback knows both the watch and the signal number. The destructor removes the sources
 * that were registered.
 */
#include "shell/exit_signals.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace niral::shell {

ExitSignalWatch::ExitSignalWatch(Handler handler) : handler_(std::move(handler)) {
  for (size_t i = 0; i < kSignals.size(); ++i) {
    registrations_[i].owner = this;
    registrations_[i].signal = kSignals[i];
    // The destructor removes only nonzero source ids.
    registrations_[i].source = g_unix_signal_add(kSignals[i], &on_signal, &registrations_[i]);
  }
}

ExitSignalWatch::~ExitSignalWatch() {
  for (auto& registration : registrations_) {
    if (registration.source != 0) g_source_remove(registration.source);
  }
}

gboolean ExitSignalWatch::on_signal(gpointer data) {
  const auto* registration = static_cast<const Registration*>(data);
  // Nothing may unwind into GLib's C frames.
  try {
    registration->owner->handler_(registration->signal);
  } catch (...) {
  }
  // Keeping the source means each later delivery of the same signal reaches the handler again.
  return G_SOURCE_CONTINUE;
}

}  // namespace niral::shell
