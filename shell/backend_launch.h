// Where the local backend lives and how it is started: the pure decisions of
// the backend supervisor, with every fact about the machine passed in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/log_record.h"

namespace niral::shell {

inline constexpr const char* kLogTarget = "app_lib";
inline constexpr uint16_t kBackendPort = 4317;
inline constexpr const char* kBackendPortText = "4317";
inline constexpr const char* kServerLogName = "server.log";
// Windows' "no console window" creation flag; kept in the plan so both
// platforms describe the same launch, and ignored by the POSIX spawner.
inline constexpr uint32_t kCreateNoWindow = 0x08000000;

// Executable names of the packaged runtime on this platform.
#ifdef _WIN32
inline constexpr const char* kNodeExecutable = "node.exe";
inline constexpr const char* kClaudeExecutable = "claude.exe";
#else
inline constexpr const char* kNodeExecutable = "node";
inline constexpr const char* kClaudeExecutable = "claude";
#endif

struct BackendLaunch {
  std::filesystem::path program;  // absolute, or the bare name "node" found on PATH
  std::filesystem::path script;   // the only argument
  std::filesystem::path cwd;
  std::filesystem::path data_dir;                                  // receives "server.log"
  std::vector<std::pair<std::string, std::filesystem::path>> env;  // in this order
  uint32_t creation_flags = kCreateNoWindow;

  bool operator==(const BackendLaunch&) const = default;
};

// What the supervisor knows about the machine when it looks for the backend.
struct BackendSearch {
  std::optional<std::filesystem::path> resource_dir;  // the executable's folder
  std::optional<std::filesystem::path> app_data_dir;  // nothing when it cannot be resolved
  std::optional<std::string> server_dir_override;     // CALVORNA_SERVER_DIR, when usable
  // Compiled into development builds only; a release build carries no
  // path of the machine it was built on.
  std::optional<std::filesystem::path> source_dir;
};

struct BackendPlan {
  std::optional<BackendLaunch> launch;  // nothing: start no backend
  std::vector<LogRecord> log;
};

using FileExists = std::function<bool(const std::filesystem::path&)>;
// Why a development tree must not be run (another user could change what it
// loads), or nothing when it may: see untrusted_tree_reason.
using TreeDistrust = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Decides whether and how to start the backend. `port_answered` is the result
// of the start-up probe: whatever answers there is taken to be the backend.
// A development tree is used only when `distrust` finds nothing against it.
BackendPlan plan_backend(bool port_answered, const BackendSearch& search,
                         const FileExists& file_exists, const TreeDistrust& distrust);

// CALVORNA_SERVER_DIR is used only when it is set and is valid UTF-8 text.
std::optional<std::string> server_dir_override_from(const char* value);

// The child's environment: the parent's, then PORT, then the plan's pairs in
// order; a later setting of a name replaces an earlier one.
std::vector<std::string> child_environment(const std::vector<std::string>& parent_environment,
                                           const BackendLaunch& launch);

// Resolves a program the way a shell does: a name with a slash is used as it
// stands, a bare name is looked for in each PATH entry (an empty entry is the
// working folder). Nothing when no entry holds an executable of that name.
std::optional<std::filesystem::path> find_program(
    const std::filesystem::path& program, std::string_view path_variable,
    const std::function<bool(const std::filesystem::path&)>& is_executable);

}  // namespace niral::shell
