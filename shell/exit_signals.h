// Turns SIGTERM, SIGINT and SIGHUP into a call on the GLib main loop, so the
// shell can end its event loop the normal way (and stop the backend) instead
// of dying on the signal's default action.
#pragma once

#include <glib.h>

#include <array>
#include <functional>

namespace niral::shell {

class ExitSignalWatch {
 public:
  using Handler = std::function<void(int signal)>;

  // From construction on, the three signals no longer end the process: each
  // arrival calls `handler` with the signal number on the main context's
  // thread, once per delivery. Destroying the watch restores the defaults.
  explicit ExitSignalWatch(Handler handler);
  ExitSignalWatch(const ExitSignalWatch&) = delete;
  ExitSignalWatch& operator=(const ExitSignalWatch&) = delete;
  ~ExitSignalWatch();

  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

 private:
  struct Registration {
    ExitSignalWatch* owner = nullptr;
    int signal = 0;
    guint source = 0;
  };
  static gboolean on_signal(gpointer data);

  Handler handler_;
  std::array<Registration, kSignals.size()> registrations_;
};

}  // namespace niral::shell
