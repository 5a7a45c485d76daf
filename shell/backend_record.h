// The note the shell keeps in its data folder about the backend it started,
// so that a later start can end a backend whose shell died without stopping
// it (a crash, SIGKILL) before it looks at the backend port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "shell/log_record.h"

namespace niral::shell {

inline constexpr const char* kBackendRecordName = "backend-group.json";
// A note is a few hundred bytes; anything larger was not written by the shell.
inline constexpr std::size_t kBackendRecordLimit = 4096;
// The highest process id the kernel can hand out (its PID_MAX_LIMIT).
inline constexpr long long kHighestProcessId = 4 * 1024 * 1024;
// The name of the marker entry; its value is 32 random lower-case hex digits.
inline constexpr std::string_view kBackendMarkerName = "NIRAL_BACKEND_SESSION";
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
  // The kernel's id of the boot the note was written in (empty: unknown).
  // Process ids and start times name processes only within one boot.
  std::string boot;
  bool operator==(const BackendRecord&) const = default;
};

// True for a marker of the exact form the shell gives its backends.
bool is_backend_marker(std::string_view entry);

// True for a boot id of the kernel's form: 36 characters, lower-case hex
// digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool is_boot_id(std::string_view text);

// The id of the running boot (/proc/sys/kernel/random/boot_id), or nothing
// when it cannot be read.
std::optional<std::string> current_boot_id();

// The note's JSON. The boot id is a field added to the earlier form, which
// earlier versions of the program read as before.
std::string backend_record_text(const BackendRecord& record);
// Nothing for a note that is not one (truncated, edited, of another format):
// both ids must be real process ids above 1, the marker of the shell's form,
// and the boot id, when there is one, of the kernel's form.
std::optional<BackendRecord> parse_backend_record(std::string_view text);

// The identity of a live process, or nothing.
std::optional<ProcessIdentity> identify_process(pid_t pid);

// Writes the note atomically (a whole note or none). On failure (a read-only
// or full data folder) no partial file is left and the error says why.
platform::Result<void> write_backend_record(const std::filesystem::path& path,
                                            const BackendRecord& record);

// Reads the note at `path`; when the shell it names is gone, ends what is
// left of that backend (SIGTERM, then SIGKILL after the grace) and removes
// the note. A note of a live shell is left alone. The note is outside input:
// one that is not a small regular file holding a valid note, that names this
// process's own group, or that was not written in `this_boot` (a note that
// outlived a power cut or a crash and a reboot, where its ids may name
// anybody's processes; a note without a boot id, or a boot that cannot be
// told) is ignored (and removed) with one record in `log`, and only
// processes that started after the recorded leader are ever signalled. True
// when processes of an earlier backend were found and ended.
bool end_orphaned_backend(const std::filesystem::path& path, const LogSink& log = discard_log(),
                          const std::optional<std::string>& this_boot = current_boot_id());

}  // namespace niral::shell
