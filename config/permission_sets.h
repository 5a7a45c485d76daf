// The two permission sets: which windows may call which shell commands.
// The sets are plain data; `resolve_permission_sets` turns them into the
// table the bridge checks every call against.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/permissions.h"

namespace niral::config {

struct CommandGroup {
  std::string_view group;                  // "window": commands are "plugin:window|…"
  std::vector<std::string_view> commands;  // "set_focus"
};

struct PermissionSet {
  std::string_view name;
  std::vector<std::string_view> windows;  // the window labels it is granted to
  std::vector<CommandGroup> allows;
};

std::span<const PermissionSet> permission_sets();

// One entry per command name, in name order; each with one grant per set
// that allows it, in the order of the sets, its window patterns in label
// order. Nothing is denied.
platform::PermissionTable resolve_permission_sets(std::span<const PermissionSet> sets);

}  // namespace niral::config
