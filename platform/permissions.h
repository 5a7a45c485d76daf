// Which page-to-shell commands each window may call. The table is data the
// application configuration builds; the bridge asks `check_command_call`
// before anything of a call runs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace niral::platform {

// A window-label pattern: '*' matches any run of characters, '?' one
// character; everything else matches itself.
class WindowPattern {
 public:
  explicit WindowPattern(std::string glob) : glob_(std::move(glob)) {}
  const std::string& glob() const { return glob_; }
  bool matches(std::string_view label) const;

 private:
  std::string glob_;
};

// Where the calling page must come from. Only pages served by the
// application's own asset scheme are ever granted anything.
enum class ExecutionContext { Local };

struct CommandGrant {
  std::string permission_set;
  ExecutionContext context = ExecutionContext::Local;
  std::vector<WindowPattern> windows;
  std::vector<WindowPattern> webviews;
};

struct PermissionTable {
  // Ordered by command name ("plugin:window|set_focus").
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
};

// "plugin:" + group + "|" + command, with both parts non-empty.
bool is_plugin_command(std::string_view command);

// Succeeds when `command` may run for a call from the window `window_label`
// whose page is (or is not) served by the asset scheme. The error carries
// the exact text the page receives: "Command C not allowed by ACL" or
// "Command C not found".
Result<void> check_command_call(const PermissionTable& table, std::string_view command,
                                std::string_view window_label, bool page_is_local);

}  // namespace niral::platform
