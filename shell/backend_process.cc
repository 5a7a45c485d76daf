#include "shell/backend_process.h"

#include <sys/stat.h>

#include "shell/backend_probe.h"

extern char** environ;

namespace niral::shell {

bool BackendProcess::holds_child() const {
  std::lock_guard lock(mutex_);
  return child_.has_value();
}

void BackendProcess::stop() {
  std::lock_guard lock(mutex_);
  std::optional<BackendChild> child;
  child.swap(child_);
  if (child) child->terminate();
}

std::optional<BackendChild> launch_backend(const BackendSearch& search,
                                           const std::vector<std::string>& environment,
                                           const LogSink& log) {
  const bool answered = probe_loopback_port(kBackendPort);
  const auto file_exists = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  };
  BackendPlan plan = plan_backend(answered, search, file_exists);
  for (const auto& record : plan.log) log(record);
  if (!plan.launch) return std::nullopt;

  auto child = BackendChild::start(*plan.launch, child_environment(environment, *plan.launch));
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

}  // namespace niral::shell
