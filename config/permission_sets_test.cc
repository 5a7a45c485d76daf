/*
 * Checks the resolved permission table in two ways: its shape, and the answers
 * `check_command_call` gives for real and near-miss window labels and command names. The table is
 * resolved once and shared by every test. `may_call` checks a call as if it came from a local
 * top-level page, so only the window label matters. The tests cover four things: the grant
 * structure and name order, the exact split between the main and compact windows, refusal for any
 * other label and for pages that are not local, and a case table. The case table tells apart the
 * "not allowed by ACL" and "not found" error messages.
 */
#include "config/permission_sets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace niral::config {
namespace {

using platform::check_command_call;

// Resolved on first use and then reused, so every test reads the same table object.
const platform::PermissionTable& table() {
  static const auto resolved = resolve_permission_sets(permission_sets());
  return resolved;
}

// The `true` stands for a sender that `App::Impl::admit` would accept as local and top-level, so
// only the window label decides the answer.
bool may_call(std::string_view window, std::string_view command) {
  return check_command_call(table(), command, window, true).ok();
}

TEST(PermissionSets, EachNameIsGrantedOncePerSetToLocalPagesOfNamedWindows) {
  const auto& allowed = table().allowed;
  // `resolve_permission_sets` never adds to the denied list, so it must be empty.
  EXPECT_TRUE(table().denied.empty());
  for (const auto& [name, grants] : allowed) {
    ASSERT_FALSE(grants.empty()) << name;
    std::vector<std::string> sets;
    for (const auto& grant : grants) {
      sets.push_back(grant.permission_set);
      EXPECT_TRUE(grant.webviews.empty()) << name;
      EXPECT_EQ(grant.context, platform::ExecutionContext::Local) << name;
    }
    // At most one grant per set, in the order of the sets.
    const bool in_order = sets == std::vector<std::string>{"all-windows"} ||
                          sets == std::vector<std::string>{"main-window"} ||
                          sets == std::vector<std::string>{"all-windows", "main-window"};
    // The three accepted lists cover a command granted only by the first set, only by the second,
    // or by both in set order. A repeated grant from one set, or the order reversed, fails.
    EXPECT_TRUE(in_order) << name << " is granted by " << testing::PrintToString(sets);
  }

  // The first grant of "plugin:app|version" comes from "all-windows". Its patterns must come back
  // sorted, so "compacto" comes before "main".
  const auto& all_windows = allowed.at("plugin:app|version").front().windows;
  ASSERT_EQ(all_windows.size(), 2u);
  EXPECT_EQ(all_windows[0].glob(), "compacto");
  EXPECT_EQ(all_windows[1].glob(), "main");
  // The first and last keys depend on the table iterating in name order. "plugin:app|bundle_type"
  // sorts lowest and "plugin:window|unminimize" sorts highest.
  EXPECT_EQ(allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(allowed.rbegin()->first, "plugin:window|unminimize");
}

TEST(PermissionSets, TheCompactWindowMayCallWhatTheMainOneMayExceptTheMainWindowsOwn) {
  // Start at login, the global shortcut, the updater, restarting and showing
  // a window belong to the main window; everything else either window may
  // call, the other may too.
  const std::set<std::string> main_only = {
      "plugin:autostart|disable",        "plugin:autostart|enable",
      "plugin:autostart|is_enabled",     "plugin:global-shortcut|is_registered",
      "plugin:global-shortcut|register", "plugin:global-shortcut|unregister",
      "plugin:process|restart",          "plugin:updater|check",
      "plugin:updater|download",         "plugin:updater|download_and_install",
      "plugin:updater|install",          "plugin:window|show",
  };
  // Collects the names only one of the two windows may call. Both sets should be compared against
  // what the main-window set alone adds.
  std::set<std::string> only_main, only_compact;
  for (const auto& [name, grants] : table().allowed) {
    const bool main = may_call("main", name);
    const bool compact = may_call("compacto", name);
    if (main && !compact) only_main.insert(name);
    if (compact && !main) only_compact.insert(name);
    // A name neither window may call would mean a grant with no matching window pattern.
    EXPECT_TRUE(main || compact) << name << " is granted to neither window";
  }
  // "set_focus" and "unminimize" are in the main window's set too, but the all-windows set also
  // grants them to the compact window. So "plugin:window|show" is the only window command left
  // main-only.
  EXPECT_EQ(only_main, main_only);
  EXPECT_TRUE(only_compact.empty()) << testing::PrintToString(only_compact);
}

// The labels are near misses: another case, a trailing space, a suffix, an empty label and "*".
// Matching is exact, so "*" as a caller's label matches neither pattern.
TEST(PermissionSets, AWindowOfAnyOtherLabelMayCallNothing) {
  for (const auto& [name, grants] : table().allowed) {
    for (const std::string_view window : {"tercera", "Main", "main ", "compacto2", "", "*"}) {
      const auto checked = check_command_call(table(), name, window, true);
      ASSERT_FALSE(checked.ok()) << name << " from window \"" << window << "\"";
      EXPECT_EQ(checked.error().message, "Command " + name + " not allowed by ACL");
    }
  }
}

// As the cases show, a name of the form "plugin:<group>|<command>" that the table lacks, such as
// "plugin:window|close", is refused as not allowed. A name without that form, such as "greet",
// "plugin:window" or "", is reported as not found.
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
  // Each case is checked directly against the table with a local top-level sender, as `may_call`
  // does, but it keeps the result so the error message can be compared.
  for (const auto& c : cases) {
    const auto checked = check_command_call(table(), c.command, c.window, true);
    const std::string where =
        std::string(c.command) + " from window \"" + std::string(c.window) + "\"";
    switch (c.outcome) {
      case Runs:
        // The streamed message is evaluated only when the expectation fails, so `error()` is read
        // only on a failed result.
        EXPECT_TRUE(checked.ok()) << where << ": " << checked.error().message;
        break;
      case NotAllowed:
        // `ASSERT_FALSE` leaves the test on an unexpected success, before `error()` would be read
        // from an ok result.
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

// Passing `false` stands for a page not served as a local page, or not the top frame. Every grant
// is Local, so even "main" and "compacto" must be refused by the ACL.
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
