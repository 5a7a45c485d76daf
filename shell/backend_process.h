// The backend supervisor: starts the local backend once the event loop is
// ready and stops it when the application exits (or before an update).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend_child.h"
#include "shell/backend_launch.h"
#include "shell/log_record.h"

namespace niral::shell {

// The shell's one piece of shared state: the backend child, or nothing when
// no backend was started. Written once at start-up, emptied by the stop, which
// may run on the main thread at exit or on the updater's worker thread.
class BackendProcess {
 public:
  // `record`: the note about the child in the data folder, removed once the
  // child has been stopped (empty: no note).
  explicit BackendProcess(std::optional<BackendChild> child, std::filesystem::path record = {})
      : child_(std::move(child)), record_(std::move(record)) {}
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  bool holds_child() const;

  // What the page may know: was a backend started, and is it still running.
  struct Status {
    bool started = false;
    bool running = false;
  };
  Status status() const;

  // Takes the child out and terminates it; whichever stop comes first does the
  // work, a later one finds nothing.
  void stop();

  // Holds a newly started child after a stop (one held already stays).
  void adopt(std::optional<BackendChild> child);

  // A notice for the user about the backend (empty: none). The page is given
  // it once, by the first take_notice().
  void set_notice(std::string notice);
  std::string take_notice();

 private:
  mutable std::mutex mutex_;
  std::optional<BackendChild> child_;
  std::filesystem::path record_;
  bool started_ = child_.has_value();
  std::string notice_;
};

// Probes the backend port, finds the backend and starts it. `environment` is
// the shell's own environment ("NAME=value" entries). Failures are reported
// through `log` and give nothing: the shell always runs on.
std::optional<BackendChild> launch_backend(const BackendSearch& search,
                                           const std::vector<std::string>& environment,
                                           const LogSink& log = discard_log());

// The current process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

// The environment entry that marks the processes of one backend start:
// "NIRAL_BACKEND_SESSION=" followed by 32 random hex digits.
std::string new_backend_marker();

// What the page is told when the note about a started backend could not be
// written: after a crash that backend would not be found again.
inline constexpr const char* kUnwrittenNoteNotice =
    "No se pudo guardar la nota del backend en la carpeta de datos (¿sin espacio o de solo "
    "lectura?): si NIRAL se cierra de golpe, el backend podría quedar en marcha.";

struct RecordedBackend {
  std::optional<BackendChild> child;
  bool note_unwritten = false;  // a child was started but its note could not be written
};

// Ends what an earlier shell left of its backend (the note at `record`), then
// starts the backend like launch_backend and writes the note for the new one.
// A note that cannot be written is logged; the child is kept all the same.
RecordedBackend launch_recorded_backend(const BackendSearch& search,
                                        const std::vector<std::string>& environment,
                                        const std::filesystem::path& record,
                                        const LogSink& log = discard_log());

}  // namespace niral::shell
