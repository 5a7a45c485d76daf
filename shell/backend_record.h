// The note the shell keeps in its data folder about the backend it started,
// so that a later start can end a backend whose shell died without stopping
// it (a crash, SIGKILL) before it looks at the backend port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace niral::shell {

inline constexpr const char* kBackendRecordName = "backend-group.json";
// How long the backend may take to finish its last writes after SIGTERM.
inline constexpr std::chrono::milliseconds kBackendStopGrace{3000};
// How long SIGKILL may take to end what is left.
inline constexpr std::chrono::milliseconds kBackendKillLimit{2000};

struct ProcessIdentity {
  pid_t pid = 0;
  uint64_t start_time = 0;  // a reused pid has another start time
  bool operator==(const ProcessIdentity&) const = default;
};

struct BackendRecord {
  ProcessIdentity shell;
  ProcessIdentity group_leader;  // its pid is the group's id
  std::string marker;            // the environment entry every backend process inherits
  bool operator==(const BackendRecord&) const = default;
};

std::string backend_record_text(const BackendRecord& record);
// Nothing for a note that is not one (truncated, edited, of another format).
std::optional<BackendRecord> parse_backend_record(std::string_view text);

// The identity of a live process, or nothing.
std::optional<ProcessIdentity> identify_process(pid_t pid);

// Writes the note atomically (a whole note or none); false on failure.
bool write_backend_record(const std::filesystem::path& path, const BackendRecord& record);

// Reads the note at `path`; when the shell it names is gone, ends what is
// left of that backend (SIGTERM, then SIGKILL after the grace) and removes
// the note. A note of a live shell is left alone. True when processes of an
// earlier backend were found and ended.
bool end_orphaned_backend(const std::filesystem::path& path);

}  // namespace niral::shell
