#include "config/permission_sets.h"

#include <gtest/gtest.h>

#include <set>

namespace niral::config {
namespace {

using platform::check_command_call;

const platform::PermissionTable& table() {
  static const auto resolved = resolve_permission_sets(permission_sets());
  return resolved;
}

TEST(PermissionSets, ResolveToTheFixedTable) {
  const auto& allowed = table().allowed;
  EXPECT_EQ(allowed.size(), 127u);
  EXPECT_TRUE(table().denied.empty());

  std::size_t only_all = 0, only_main = 0, patterns = 0;
  std::set<std::string> in_both;
  for (const auto& [name, grants] : allowed) {
    for (const auto& grant : grants) {
      patterns += grant.windows.size();
      EXPECT_TRUE(grant.webviews.empty()) << name;
      EXPECT_EQ(grant.context, platform::ExecutionContext::Local) << name;
    }
    if (grants.size() == 2) {
      in_both.insert(name);
      EXPECT_EQ(grants[0].permission_set, "all-windows") << name;
      EXPECT_EQ(grants[1].permission_set, "main-window") << name;
    } else if (grants.size() == 1 && grants[0].permission_set == "all-windows") {
      ++only_all;
    } else if (grants.size() == 1 && grants[0].permission_set == "main-window") {
      ++only_main;
    } else {
      ADD_FAILURE() << name << " has " << grants.size() << " grants";
    }
  }
  EXPECT_EQ(only_all, 113u);
  EXPECT_EQ(only_main, 12u);
  EXPECT_EQ(in_both,
            (std::set<std::string>{"plugin:window|set_focus", "plugin:window|unminimize"}));
  EXPECT_EQ(patterns, 244u);

  const auto& all_windows = allowed.at("plugin:app|version").front().windows;
  ASSERT_EQ(all_windows.size(), 2u);
  EXPECT_EQ(all_windows[0].glob(), "compacto");
  EXPECT_EQ(all_windows[1].glob(), "main");
  EXPECT_EQ(allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(allowed.rbegin()->first, "plugin:window|unminimize");
}

TEST(PermissionSets, SetsHoldTheirNumberOfEntries) {
  const auto sets = permission_sets();
  ASSERT_EQ(sets.size(), 2u);
  auto entries = [](const PermissionSet& set) {
    std::size_t count = 0;
    for (const auto& group : set.allows) count += group.commands.size();
    return count;
  };
  EXPECT_EQ(entries(sets[0]), 115u);
  EXPECT_EQ(entries(sets[1]), 14u);
}

TEST(PermissionSets, EachWindowMayCallExactlyItsCommands) {
  enum Outcome { Runs, NotAllowed, NotFound };
  struct Case {
    std::string_view window;
    std::string_view command;
    Outcome outcome;
  };
  const Case cases[] = {
      {"main", "plugin:window|show", Runs},
      {"main", "plugin:backend|status", Runs},
      {"compacto", "plugin:backend|status", Runs},
      {"compacto", "plugin:window|show", NotAllowed},
      {"main", "plugin:window|close", NotAllowed},
      {"compacto", "plugin:window|close", NotAllowed},
      {"main", "plugin:window|hide", NotAllowed},
      {"main", "plugin:window|set_size", NotAllowed},
      {"main", "plugin:window|set_title", NotAllowed},
      {"compacto", "plugin:webview|create_webview_window", Runs},
      {"compacto", "plugin:window|get_all_windows", Runs},
      {"compacto", "plugin:window|unminimize", Runs},
      {"compacto", "plugin:window|set_focus", Runs},
      {"compacto", "plugin:window|set_always_on_top", Runs},
      {"main", "plugin:window|set_always_on_top", Runs},
      {"main", "plugin:process|restart", Runs},
      {"compacto", "plugin:process|restart", NotAllowed},
      {"main", "plugin:process|exit", NotAllowed},
      {"compacto", "plugin:process|exit", NotAllowed},
      {"main", "plugin:global-shortcut|register", Runs},
      {"main", "plugin:global-shortcut|register_all", NotAllowed},
      {"main", "plugin:global-shortcut|unregister_all", NotAllowed},
      {"compacto", "plugin:global-shortcut|is_registered", NotAllowed},
      {"main", "plugin:autostart|enable", Runs},
      {"compacto", "plugin:autostart|enable", NotAllowed},
      {"main", "plugin:updater|download_and_install", Runs},
      {"compacto", "plugin:updater|check", NotAllowed},
      {"main", "plugin:notification|notify", Runs},
      {"compacto", "plugin:notification|notify", Runs},
      {"compacto", "plugin:app|version", Runs},
      {"main", "plugin:log|log", NotAllowed},
      {"tercera", "plugin:app|version", NotAllowed},
      {"tercera", "plugin:window|get_all_windows", NotAllowed},
      {"Main", "plugin:window|show", NotAllowed},
      {"main ", "plugin:window|show", NotAllowed},
      {"", "plugin:app|name", NotAllowed},
      {"main", "greet", NotFound},
      {"main", "plugin:window", NotFound},
      {"compacto", "window|show", NotFound},
      {"tercera", "", NotFound},
  };
  for (const auto& c : cases) {
    const auto checked = check_command_call(table(), c.command, c.window, true);
    const std::string where =
        std::string(c.command) + " from window \"" + std::string(c.window) + "\"";
    switch (c.outcome) {
      case Runs:
        EXPECT_TRUE(checked.ok()) << where << ": " << checked.error().message;
        break;
      case NotAllowed:
        ASSERT_FALSE(checked.ok()) << where;
        EXPECT_EQ(checked.error().message,
                  "Command " + std::string(c.command) + " not allowed by ACL")
            << where;
        break;
      case NotFound:
        ASSERT_FALSE(checked.ok()) << where;
        EXPECT_EQ(checked.error().message, "Command " + std::string(c.command) + " not found")
            << where;
        break;
    }
  }
}

TEST(PermissionSets, PagesNotServedByTheAssetSchemeMayCallNothing) {
  for (const auto& [name, grants] : table().allowed) {
    for (const std::string_view window : {"main", "compacto"}) {
      const auto checked = check_command_call(table(), name, window, false);
      ASSERT_FALSE(checked.ok()) << name << " from a remote page in " << window;
      EXPECT_EQ(checked.error().message, "Command " + name + " not allowed by ACL");
    }
  }
}

}  // namespace
}  // namespace niral::config
