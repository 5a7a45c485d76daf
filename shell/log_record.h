// The shell's log records. No logger is installed by default, so records go to
// a sink that drops them; tests and a future logger pass their own sink.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace niral::shell {

enum class LogLevel { kWarning, kError };

struct LogRecord {
  LogLevel level;
  std::string target;  // "app_lib" for every record of the shell
  std::string message;

  bool operator==(const LogRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogRecord& record) {
  return out << (record.level == LogLevel::kWarning ? "warning " : "error ") << record.target
             << ": " << record.message;
}

using LogSink = std::function<void(const LogRecord&)>;

inline const LogSink& discard_log() {
  static const LogSink sink = [](const LogRecord&) {};
  return sink;
}

}  // namespace niral::shell
