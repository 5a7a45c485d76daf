/*
 * Tests the window-label glob matcher, the command check against allow and deny tables for local
 * and non-local pages, and which command names count as plugin commands.
 */
#include "platform/permissions.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

TEST(WindowPattern, MatchesGlobs) {
  // Covers exact labels, '*' matching nothing or anything, prefix and suffix stars, '?' as exactly
  // one character, several stars whose literals must all appear in order, and an empty glob that
  // matches only an empty label.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"main", "main", true},  {"main", "main2", false}, {"main", "mai", false},
      {"*", "", true},         {"*", "anything", true},  {"comp*", "compacto", true},
      {"comp*", "com", false}, {"*o", "compacto", true}, {"m?in", "main", true},
      {"m?in", "mian", false}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
      {"", "", true},          {"", "main", false},
  };
  for (const auto& [glob, label, matches] : cases) {
    EXPECT_EQ(WindowPattern(std::string(glob)).matches(label), matches)
        << "pattern " << glob << " label " << label;
  }
}

// The allow grant covers every window through '*' while the deny grant names only "tool", so
// "main" passes and "tool" fails: a matching deny outweighs a matching allow.
TEST(CommandCheck, DeniesWinOverGrantsAndNonLocalPagesGetNothing) {
  PermissionTable table;
  table.allowed["plugin:app|version"] = {
      CommandGrant{"all", ExecutionContext::Local, {WindowPattern("*")}, {}}};
  table.denied["plugin:app|version"] = {
      CommandGrant{"deny-tool", ExecutionContext::Local, {WindowPattern("tool")}, {}}};
  EXPECT_TRUE(check_command_call(table, "plugin:app|version", "main", true).ok());
  const auto denied = check_command_call(table, "plugin:app|version", "tool", true);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().message, "Command plugin:app|version not allowed by ACL");
  // With page_is_local false even the allowed "main" window is refused, and it gets the same text
  // a deny gives.
  const auto remote = check_command_call(table, "plugin:app|version", "main", false);
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error().message, "Command plugin:app|version not allowed by ACL");
}

// The group between "plugin:" and '|' and the command after it must both be non-empty; a hyphen in
// the group is accepted.
TEST(CommandCheck, OnlyWellFormedPluginNamesCanBeAllowed) {
  const std::pair<std::string_view, bool> cases[] = {
      {"plugin:window|show", true},
      {"plugin:global-shortcut|register", true},
      {"plugin:|show", false},
      {"plugin:window|", false},
      {"plugin:window", false},
      {"window|show", false},
      {"greet", false},
      {"", false},
  };
  for (const auto& [name, is_plugin] : cases) {
    EXPECT_EQ(is_plugin_command(name), is_plugin) << name;
  }
}

}  // namespace
}  // namespace niral::platform
