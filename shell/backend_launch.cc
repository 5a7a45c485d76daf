/*
 * Decides where the backend lives and how it is started, with every fact about the machine passed
 * in as values or callbacks. plan_backend tries the packaged layout under the resource folder
 * first and the development tree second, collecting a warning for each layout it looked at and
 * found lacking. child_environment then turns a chosen launch into the child's environment block,
 * and find_program resolves a program name against a PATH string the way a shell does.
 */
#include "shell/backend_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/utf8.h"
#include "shell/verbatim_prefix.h"

namespace niral::shell {
namespace fs = std::filesystem;

namespace {

LogRecord warning(std::string message) {
  return LogRecord{LogLevel::kWarning, kLogTarget, std::move(message)};
}

std::optional<BackendLaunch> packaged_launch(const BackendSearch& search,
                                             const FileExists& file_exists,
                                             std::vector<LogRecord>& log) {
  // Both files are checked before the data folder, so a missing data folder gives nothing without
  // a warning, while a missing file always warns.
  if (!search.resource_dir) return std::nullopt;
  const fs::path server_dir = strip_verbatim_prefix(*search.resource_dir) / "server";
  const fs::path script = server_dir / "src" / "index.mjs";
  const fs::path program = server_dir / kNodeExecutable;
  if (!file_exists(script) || !file_exists(program)) {
    log.push_back(warning("no está el backend empaquetado en " + server_dir.string()));
    return std::nullopt;
  }
  if (!search.app_data_dir) return std::nullopt;
  const fs::path data_dir = strip_verbatim_prefix(*search.app_data_dir);
  return BackendLaunch{
      .program = program,
      .script = script,
      .cwd = server_dir,
      .data_dir = data_dir,
      .env = {{"CALVORNA_DATA_DIR", data_dir},
              {"CALVORNA_CLAUDE_EXE", server_dir / "bin" / kClaudeExecutable}},
  };
}

std::optional<BackendLaunch> development_launch(const BackendSearch& search,
                                                const FileExists& file_exists,
                                                const TreeDistrust& distrust,
                                                std::vector<LogRecord>& log) {
  // With neither an override nor a source folder, nothing is tried and nothing is logged. The
  // override wins and is used as given; the source folder is joined with '..' segments left
  // unnormalised, e.g. /b/x/shell gives /b/x/shell/../../server.
  if (!search.server_dir_override && !search.source_dir) return std::nullopt;
  const fs::path server_dir = search.server_dir_override
                                  ? fs::path(*search.server_dir_override)
                                  : *search.source_dir / ".." / ".." / "server";
  const fs::path script = server_dir / "src" / "index.ts";
  if (!file_exists(script)) {
    log.push_back(warning("no encuentro el backend en " + script.string()));
    return std::nullopt;
  }
  // Another user who may change what it loads would run code as this user.
  if (const auto reason = distrust(server_dir)) {
    log.push_back(warning("no uso el backend de " + server_dir.string() + ": " + *reason));
    return std::nullopt;
  }
  // Runs node from PATH, adds no variables of its own and keeps its data inside the tree.
  return BackendLaunch{
      .program = "node",
      .script = script,
      .cwd = server_dir,
      .data_dir = server_dir / "data",
      .env = {},
  };
}

// An entry without '=' yields the whole entry as its name, since find returns npos and substr then
// keeps everything.
std::string_view variable_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

BackendPlan plan_backend(bool port_answered, const BackendSearch& search,
                         const FileExists& file_exists, const TreeDistrust& distrust) {
  BackendPlan plan;
  // Whatever answers the port is taken to be the backend, so no layout is checked and the log
  // stays empty.
  if (port_answered) return plan;
  plan.launch = packaged_launch(search, file_exists, plan.log);
  if (!plan.launch) plan.launch = development_launch(search, file_exists, distrust, plan.log);
  return plan;
}

std::optional<std::string> server_dir_override_from(const char* value) {
  if (value == nullptr || !platform::is_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> child_environment(const std::vector<std::string>& parent_environment,
                                           const BackendLaunch& launch) {
  // PORT goes first so that a plan pair with the same name, coming later, overrides it.
  std::vector<std::pair<std::string, std::string>> settings{{"PORT", kBackendPortText}};
  for (const auto& [name, value] : launch.env) settings.emplace_back(name, value.string());

  const auto is_set_by_plan = [&](std::string_view name) {
    for (const auto& setting : settings) {
      if (setting.first == name) return true;
    }
    return false;
  };
  std::vector<std::string> environment;
  // Parent entries whose names the plan sets are dropped and the rest keep their order; with only
  // PORT set, PORT=9999 and A=1 keep A=1, and PORT=4317 is appended below.
  for (const auto& entry : parent_environment) {
    if (!is_set_by_plan(variable_name(entry))) environment.push_back(entry);
  }
  // A name set more than once is written only at its last setting, at that setting's position.
  for (size_t i = 0; i < settings.size(); ++i) {
    bool set_again_later = false;
    for (size_t j = i + 1; j < settings.size(); ++j) {
      set_again_later = set_again_later || settings[j].first == settings[i].first;
    }
    if (!set_again_later) environment.push_back(settings[i].first + "=" + settings[i].second);
  }
  return environment;
}

std::optional<fs::path> find_program(const fs::path& program, std::string_view path_variable,
                                     const std::function<bool(const fs::path&)>& is_executable) {
  if (program.empty()) return std::nullopt;
  // A slash anywhere makes the name a path that is checked as it stands and never searched for in
  // PATH.
  if (program.native().find('/') != std::string::npos) {
    if (is_executable(program)) return program;
    return std::nullopt;
  }
  size_t start = 0;
  // The <= lets an empty PATH or a trailing colon yield one final empty entry: "/a:" gives "/a"
  // and then "", the latter becoming "./" plus the name.
  while (start <= path_variable.size()) {
    size_t end = path_variable.find(':', start);
    if (end == std::string_view::npos) end = path_variable.size();
    const std::string_view entry = path_variable.substr(start, end - start);
    const fs::path candidate = (entry.empty() ? fs::path(".") : fs::path(entry)) / program;
    if (is_executable(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace niral::shell
