/*
 * Decides whether a page may call a bridge command. Only names of the form "plugin:", text, '|',
 * text are known at all. A grant listed for the command applies when one of its window patterns
 * glob-matches the window label and, for Local grants, the page is local. An applying deny beats
 * any allow, and without an applying allow the call is refused.
 */
#include "platform/permissions.h"

#include <algorithm>

namespace niral::platform {
namespace {

// Here '?' matches one character and '*' any run. Tracing "a*c" against "abbc": after 'a', the
// star records resume=1; 'c' fails against each 'b', restarting one character later each time,
// until it meets 'c'.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point for the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool grant_applies(const CommandGrant& grant, std::string_view label, bool page_is_local) {
  // A Local grant never applies to a page outside the application's origin; grants in other
  // contexts ignore the page.
  if (grant.context == ExecutionContext::Local && !page_is_local) return false;
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const WindowPattern& pattern) { return pattern.matches(label); });
}

bool any_grant_applies(const std::vector<CommandGrant>& grants, std::string_view label,
                       bool page_is_local) {
  return std::any_of(grants.begin(), grants.end(), [&](const CommandGrant& grant) {
    return grant_applies(grant, label, page_is_local);
  });
}

}  // namespace

bool WindowPattern::matches(std::string_view label) const { return glob_matches(glob_, label); }

bool is_plugin_command(std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!command.starts_with(kPrefix)) return false;
  const auto rest = command.substr(kPrefix.size());
  const auto bar = rest.find('|');
  // Text is required on both sides of the bar, so "plugin:x|" and "plugin:|y" are rejected.
  return bar != std::string_view::npos && bar > 0 && bar + 1 < rest.size();
}

Result<void> check_command_call(const PermissionTable& table, std::string_view command,
                                std::string_view window_label, bool page_is_local) {
  if (!is_plugin_command(command)) {
    return make_error("Command " + std::string(command) + " not found");
  }
  const auto denied = table.denied.find(command);
  const bool is_denied = denied != table.denied.end() &&
                         any_grant_applies(denied->second, window_label, page_is_local);
  const auto allowed = table.allowed.find(command);
  const bool is_allowed = allowed != table.allowed.end() &&
                          any_grant_applies(allowed->second, window_label, page_is_local);
  // A deny that applies wins even when an allow also applies.
  if (is_denied || !is_allowed) {
    return make_error("Command " + std::string(command) + " not allowed by ACL");
  }
  // An empty Result<void> means the call may proceed.
  return {};
}

}  // namespace niral::platform
