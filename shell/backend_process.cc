/*
 * Starts the local backend and keeps track of it. launch_backend probes the port and lets
 * plan_backend choose a program from the search. It then starts that program with a fresh session
 * marker in its environment. launch_recorded_backend first ends what an earlier shell left behind,
 * then writes a note naming this shell and the new child for a later start to find. BackendProcess
 * keeps the resulting child behind one mutex, so status, stop, adopt and the notice may be called
 * from different threads.
 */
#include "shell/backend_process.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

#include "shell/backend_probe.h"
#include "shell/backend_record.h"
#include "shell/backend_trust.h"

extern char** environ;

namespace niral::shell {

bool BackendProcess::holds_child() const {
  std::lock_guard lock(mutex_);
  return child_.has_value();
}

BackendProcess::Status BackendProcess::status() const {
  std::lock_guard lock(mutex_);
  // `running` is whatever the held child's is_running reports at this call, so it can be false
  // while child_ is still held.
  return Status{.started = started_, .running = child_ && child_->is_running()};
}

void BackendProcess::stop() {
  std::lock_guard lock(mutex_);
  // Swapping the child out under the lock leaves child_ empty for any later stop, so terminate
  // runs at most once per child.
  std::optional<BackendChild> child;
  child.swap(child_);
  if (!child) return;
  child->terminate();
  // The note is removed only after terminate, and only when a child was held; an exit before this
  // point leaves it for end_orphaned_backend on the next start.
  if (!record_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(record_, ignored);
  }
}

void BackendProcess::adopt(std::optional<BackendChild> child) {
  std::lock_guard lock(mutex_);
  // An empty argument, or a child already held, changes nothing; started_ becomes true only when a
  // child is taken.
  if (child_ || !child) return;
  child_ = std::move(child);
  started_ = true;
}

void BackendProcess::set_notice(std::string notice) {
  std::lock_guard lock(mutex_);
  notice_ = std::move(notice);
}

std::string BackendProcess::take_notice() {
  std::lock_guard lock(mutex_);
  // exchange empties the notice as it reads it, so only the first caller receives it.
  return std::exchange(notice_, {});
}

std::optional<BackendChild> launch_backend(const BackendSearch& search,
                                           const std::vector<std::string>& environment,
                                           const LogSink& log) {
  // The probe result goes to plan_backend, which decides with it whether to launch; the tests
  // expect no child when something already listens on the port.
  const bool answered = probe_loopback_port(kBackendPort);
  const auto file_exists = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  };
  BackendPlan plan = plan_backend(answered, search, file_exists, untrusted_tree_reason);
  for (const auto& record : plan.log) log(record);
  if (!plan.launch) return std::nullopt;

  std::string marker = new_backend_marker();
  std::vector<std::string> child_env = child_environment(environment, *plan.launch);
  // marker_name is the text up to and including '='. Inherited entries with that name are dropped,
  // so the child sees exactly one marker: the new one.
  const std::string marker_name = marker.substr(0, marker.find('=') + 1);
  std::erase_if(child_env,
                [&](const std::string& entry) { return entry.starts_with(marker_name); });
  child_env.push_back(marker);
  // The marker is handed to the child object too; launch_recorded_backend reads it back through
  // marker() for the note.
  auto child = BackendChild::start(*plan.launch, child_env, std::move(marker), log);
  if (!child) {
    log(LogRecord{LogLevel::kError, kLogTarget,
                  "no se pudo arrancar el backend con " + plan.launch->program.string() + ": " +
                      child.error().message});
    return std::nullopt;
  }
  return std::move(child).value();
}

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::string new_backend_marker() {
  std::array<unsigned char, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  // Without the random source the pid and the time still tell starts apart.
  if (filled < bytes.size()) {
    const auto fallback = static_cast<unsigned long long>(::getpid()) ^
                          static_cast<unsigned long long>(::time(nullptr)) << 20;
    // Each byte is XORed with one byte of the pid/time mix, cycling every 8 bytes. Byte 0 takes
    // bits 0-7 and byte 9 takes bits 8-15. Any random bytes that did arrive are mixed, not
    // replaced.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= (fallback >> (8 * (i % 8))) & 0xff;
  }
  std::string marker = std::string(kBackendMarkerName) + "=";
  for (const unsigned char byte : bytes) {
    std::array<char, 3> hex{};
    // Each byte gives two lowercase hex digits, so 16 bytes make the 32 digits is_backend_marker
    // requires.
    std::snprintf(hex.data(), hex.size(), "%02x", byte);
    marker += hex.data();
  }
  return marker;
}

RecordedBackend launch_recorded_backend(const BackendSearch& search,
                                        const std::vector<std::string>& environment,
                                        const std::filesystem::path& record, const LogSink& log) {
  // The old backend is ended before launch_backend probes, so the probe does not find the port
  // still answered by it.
  end_orphaned_backend(record, log);
  RecordedBackend launched{.child = launch_backend(search, environment, log)};
  if (!launched.child) return launched;
  // Each identity pairs a pid with its start time, so a later start can tell these processes from
  // unrelated ones that reuse the pids.
  const auto shell = identify_process(::getpid());
  const auto leader = identify_process(launched.child->pid());
  // A leader that is gone already needs no note: nothing of it is left to end.
  if (!shell || !leader) return launched;
  const BackendRecord note{*shell, *leader, launched.child->marker(),
                           current_boot_id().value_or("")};
  if (auto written = write_backend_record(record, note); !written) {
    log(LogRecord{LogLevel::kError, kLogTarget,
                  "no se pudo escribir la nota del backend " + record.string() + ": " +
                      written.error().message});
    // The child is still returned; the flag lets the caller show kUnwrittenNoteNotice.
    launched.note_unwritten = true;
  }
  return launched;
}

}  // namespace niral::shell
