/*
 * Writes, reads and acts on the note that ties a running backend to the shell that started it. The
 * note is JSON holding the shell's and the group leader's pid and start time, the session marker,
 * and optionally the boot id. write_backend_record writes it through a .partial file and a rename,
 * and parse_backend_record rejects any missing or malformed field. end_orphaned_backend reads the
 * note defensively and refuses notes from another boot or naming this program's own group. It
 * leaves the note alone while the recorded shell still lives; otherwise it ends the recorded
 * process set and removes the note.
 */
#include "shell/backend_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "shell/backend_launch.h"
#include "shell/process_group.h"
#include "shell/unique_fd.h"

namespace niral::shell {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The marker value is 32 hex digits, two for each of the 16 random bytes.
constexpr std::size_t kMarkerDigits = 32;

std::string system_error_text(int error) { return std::generic_category().message(error); }

json identity_json(const ProcessIdentity& identity) {
  return {{"pid", identity.pid}, {"start", identity.start_time}};
}

std::optional<ProcessIdentity> identity_from(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto pid = value.find("pid");
  const auto start = value.find("start");
  // The start time must be an unsigned JSON integer; the pid may be signed or unsigned.
  if (pid == value.end() || start == value.end() || !pid->is_number_integer() ||
      !start->is_number_unsigned()) {
    return std::nullopt;
  }
  // An unsigned number above the signed range reads as negative here.
  const long long id = pid->is_number_unsigned() && pid->get<unsigned long long>() >
                                                        static_cast<unsigned long long>(LLONG_MAX)
                           ? -1
                           : pid->get<long long>();
  // Pids 0 and 1 and anything above kHighestProcessId are refused, so the process set to end never
  // names 0, 1 or a negative value.
  if (id <= 1 || id > kHighestProcessId) return std::nullopt;
  return ProcessIdentity{static_cast<pid_t>(id), start->get<uint64_t>()};
}

// The note's text; nothing when there is no note; an error for anything the
// shell would not have written there (a link, a folder, a pipe, a big file).
platform::Result<std::optional<std::string>> read_note(const fs::path& path) {
  // Non-blocking: opening a FIFO for reading must not wait for a writer.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which gets its own message; a missing note
  // is not an error but an empty result.
  if (!file.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno == ELOOP) return platform::make_error("es un enlace simbólico");
    return platform::make_error(system_error_text(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return platform::make_error(system_error_text(errno));
  // Only regular files are accepted; a FIFO or device opened above is refused here before any
  // read.
  if (!S_ISREG(info.st_mode)) return platform::make_error("no es un archivo normal");
  if (static_cast<std::size_t>(info.st_size) > kBackendRecordLimit) {
    return platform::make_error("mide más de " + std::to_string(kBackendRecordLimit) + " bytes");
  }
  // One byte beyond the limit is read, so a file that grew after fstat is still caught: filling
  // all limit + 1 bytes means it is too big.
  std::string text(kBackendRecordLimit + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
    // Interrupted reads are retried; any other read error ends with its message.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::make_error(system_error_text(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kBackendRecordLimit) {
    return platform::make_error("mide más de " + std::to_string(kBackendRecordLimit) + " bytes");
  }
  text.resize(filled);
  return std::optional<std::string>(std::move(text));
}

// Why a parsed note must not be acted on, or nothing when it may.
std::optional<std::string> refusal_of(const BackendRecord& record,
                                      const std::optional<std::string>& this_boot) {
  // Acting needs the same boot, since pids and start times recorded in another boot say nothing
  // about the processes of this one.
  if (record.boot.empty()) return "no dice en qué arranque del sistema se escribió";
  if (!this_boot) return "no se puede saber en qué arranque del sistema estamos";
  if (record.boot != *this_boot) return "se escribió en otro arranque del sistema";
  const pid_t group = record.group_leader.pid;
  // A note naming this program's own group or pid would turn the ending against the shell itself.
  if (group == ::getpgrp() || group == ::getpid()) return "nombra el grupo de este programa";
  return std::nullopt;
}

}  // namespace

bool is_backend_marker(std::string_view entry) {
  const std::string prefix = std::string(kBackendMarkerName) + "=";
  if (!entry.starts_with(prefix)) return false;
  const std::string_view value = entry.substr(prefix.size());
  // Exactly 32 lowercase hex digits, as new_backend_marker produces; uppercase digits are
  // rejected.
  return value.size() == kMarkerDigits && std::all_of(value.begin(), value.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool is_boot_id(std::string_view text) {
  // Boot ids have the 8-4-4-4-12 layout: hyphens at 8, 13, 18 and 23, lowercase hex elsewhere, 36
  // characters in all.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen_here = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (hyphen_here ? c != '-' : !hex) return false;
  }
  return true;
}

std::optional<std::string> current_boot_id() {
  UniqueFd file(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  char text[64];
  ssize_t got;
  do {
    // One read of the short file is enough; 64 bytes hold the 36-character id and its newline.
    got = ::read(file.get(), text, sizeof text);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  std::string_view id(text, static_cast<std::size_t>(got));
  if (id.ends_with('\n')) id.remove_suffix(1);
  if (!is_boot_id(id)) return std::nullopt;
  return std::string(id);
}

std::string backend_record_text(const BackendRecord& record) {
  json note{{"shell", identity_json(record.shell)},
            {"group", identity_json(record.group_leader)},
            {"marker", record.marker}};
  // An empty boot is left out of the note; it is read back as empty, and refusal_of then refuses
  // the note.
  if (!record.boot.empty()) note["boot"] = record.boot;
  return note.dump();
}

std::optional<BackendRecord> parse_backend_record(std::string_view text) {
  // Parsing without exceptions: invalid JSON gives a discarded value instead of throwing.
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto shell = identity_from(value.value("shell", json()));
  const auto group = identity_from(value.value("group", json()));
  const auto marker = value.find("marker");
  if (!shell || !group || marker == value.end() || !marker->is_string() ||
      !is_backend_marker(marker->get<std::string>())) {
    return std::nullopt;
  }
  std::string boot;
  if (const auto found = value.find("boot"); found != value.end()) {
    // A boot field, when present, must be a valid boot id; an absent one is allowed and yields an
    // empty boot.
    if (!found->is_string() || !is_boot_id(found->get<std::string>())) return std::nullopt;
    boot = found->get<std::string>();
  }
  return BackendRecord{*shell, *group, marker->get<std::string>(), std::move(boot)};
}

std::optional<ProcessIdentity> identify_process(pid_t pid) {
  // Pairing the pid with process_start_time lets a reused pid be told apart; a process that cannot
  // be read gives nothing.
  const auto start = process_start_time(pid);
  if (!start) return std::nullopt;
  return ProcessIdentity{pid, *start};
}

platform::Result<void> write_backend_record(const fs::path& path, const BackendRecord& record) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  // The note is written to a sibling .partial file and renamed over the old one, so readers see
  // either the old note or the complete new one.
  const fs::path partial = path.string() + ".partial";
  const std::string text = backend_record_text(record);
  const auto fail = [&](int error) {
    ::unlink(partial.c_str());
    return platform::make_error(system_error_text(error));
  };
  UniqueFd file(
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  // Mode 0600; O_NOFOLLOW makes open fail on a link at the partial path instead of writing through
  // it.
  if (!file.valid()) return platform::make_error(system_error_text(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(file.get(), text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    // A zero-byte write is treated as out of space; fail removes the partial file before
    // reporting.
    if (put <= 0) return fail(put < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(put);
  }
  // fsync before rename, so the renamed note already has its contents on disk.
  if (::fsync(file.get()) != 0) return fail(errno);
  // close is checked because some write errors are reported only there; release hands the
  // descriptor over so UniqueFd does not close it a second time.
  if (::close(file.release()) != 0) return fail(errno);
  if (::rename(partial.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

bool end_orphaned_backend(const fs::path& path, const LogSink& log,
                          const std::optional<std::string>& this_boot) {
  // Logs a warning and deletes the note, so the same unusable note is not reported on every start.
  const auto ignore = [&](const std::string& why) {
    log(LogRecord{LogLevel::kWarning, kLogTarget,
                  "no uso la nota del backend " + path.string() + ": " + why});
    // A folder of that name stays; the note is written beside it no more.
    ::unlink(path.c_str());
    return false;
  };
  const auto text = read_note(path);
  // A read error is logged and the note dropped; no note at all returns false quietly.
  if (!text) return ignore(text.error().message);
  if (!*text) return false;
  const auto record = parse_backend_record(**text);
  if (!record) return ignore("no es una nota válida");
  if (const auto refusal = refusal_of(*record, this_boot)) return ignore(*refusal);
  // The recorded shell still runs, with the same pid and start time, so its backend is not
  // orphaned and the note stays.
  if (identify_process(record->shell.pid) == record->shell) return false;

  ProcessSet set{.group = record->group_leader.pid,
                 .marker = record->marker,
                 .started_since = record->group_leader.start_time};
  // The group id is ours while its leader is the recorded process or gone:
  // a group id cannot be handed out again while any member lives. A leader
  // with another start time means the id now names someone else's group.
  if (const auto leader = identify_process(set.group); leader && *leader != record->group_leader) {
    // Clearing the group keeps end_process_set from acting on an id that now belongs to someone
    // else; the marker and start time stay in the set.
    set.group = 0;
  }
  const SetEnding ending = end_process_set(set, kBackendStopGrace, kBackendKillLimit);
  std::error_code ignored;
  fs::remove(path, ignored);
  // True unless end_process_set found the recorded processes already gone; the note is removed
  // either way.
  return ending != SetEnding::kAlreadyGone;
}

}  // namespace niral::shell
