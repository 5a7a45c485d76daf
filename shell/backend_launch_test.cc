/*
 * Checks the pure backend decisions against fake facts: files builds a FileExists from a set of
 * path strings, packaged_search gives a search in which both layouts are reachable, and trust_all
 * lets every development tree pass. The plan tests cover the packaged layout, its fallbacks to the
 * development tree, the override and the distrust hook, comparing whole BackendLaunch values and
 * exact warning sequences; the rest cover the override parser, environment merging and PATH
 * lookup.
 */
#include "shell/backend_launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

namespace niral::shell {
namespace {
namespace fs = std::filesystem;

FileExists files(std::set<std::string> present) {
  // Membership uses p.string(), so a path counts as present only when spelled exactly as stored;
  // joined '..' segments are not normalised first.
  return [present = std::move(present)](const fs::path& p) { return present.contains(p.string()); };
}

BackendSearch packaged_search() {
  return BackendSearch{
      .resource_dir = fs::path("/opt/niral"),
      .app_data_dir = fs::path("/home/ana/.local/share/do.com.velkop.niral"),
      .server_dir_override = std::nullopt,
      .source_dir = "/build/niral/shell",
  };
}

const std::string kPackagedScript = "/opt/niral/server/src/index.mjs";
const std::string kPackagedNode = std::string("/opt/niral/server/") + kNodeExecutable;
// Spelled with unresolved '..' segments because development_launch joins them without normalising
// and files compares strings.
const std::string kDevScript = "/build/niral/shell/../../server/src/index.ts";

// An empty optional is no reason against the tree, so development layouts are never refused where
// this is used.
const TreeDistrust trust_all = [](const fs::path&) { return std::optional<std::string>(); };

LogRecord warning(std::string message) {
  return LogRecord{LogLevel::kWarning, "app_lib", std::move(message)};
}

// A complete packaged layout is present, yet a true probe result must stop planning before any
// file is looked at.
TEST(PlanBackend, SomethingOnThePortMeansNoLaunchAndNoLog) {
  const auto plan =
      plan_backend(true, packaged_search(), files({kPackagedScript, kPackagedNode}), trust_all);
  EXPECT_FALSE(plan.launch);
  EXPECT_TRUE(plan.log.empty());
}

// creation_flags is written out although it is the default, so the planned flag value is pinned
// too.
TEST(PlanBackend, CompletePackagedLayoutRunsItsOwnNodeWithDataAndClaudePaths) {
  const auto plan =
      plan_backend(false, packaged_search(), files({kPackagedScript, kPackagedNode}), trust_all);
  ASSERT_TRUE(plan.launch);
  EXPECT_TRUE(plan.log.empty());
  const BackendLaunch expected{
      .program = kPackagedNode,
      .script = kPackagedScript,
      .cwd = "/opt/niral/server",
      .data_dir = "/home/ana/.local/share/do.com.velkop.niral",
      .env = {{"CALVORNA_DATA_DIR", "/home/ana/.local/share/do.com.velkop.niral"},
              {"CALVORNA_CLAUDE_EXE", std::string("/opt/niral/server/bin/") + kClaudeExecutable}},
      .creation_flags = 0x08000000,
  };
  EXPECT_EQ(*plan.launch, expected);
}

// The fake file set holds only the stripped spellings, so a launch is planned only if both folders
// lose their prefix before files are checked.
TEST(PlanBackend, VerbatimFoldersAreStrippedBeforeUse) {
  BackendSearch search = packaged_search();
  search.resource_dir = fs::path(R"(\\?\C:/niral)");
  search.app_data_dir = fs::path(R"(\\?\C:/data)");
  const auto plan = plan_backend(
      false, search,
      files({"C:/niral/server/src/index.mjs", std::string("C:/niral/server/") + kNodeExecutable}),
      trust_all);
  ASSERT_TRUE(plan.launch);
  EXPECT_EQ(plan.launch->cwd, fs::path("C:/niral/server"));
  EXPECT_EQ(plan.launch->data_dir, fs::path("C:/data"));
  EXPECT_EQ(plan.launch->env.at(0).second, fs::path("C:/data"));
}

// One fallback scenario: the search to plan with, the files that exist and the exact warnings
// expected.
struct FallbackCase {
  const char* name;
  BackendSearch search;
  std::set<std::string> present;
  std::vector<LogRecord> log;
};

TEST(PlanBackend, IncompletePackagedLayoutFallsBackToTheDevelopmentTree) {
  BackendSearch no_resource = packaged_search();
  no_resource.resource_dir.reset();
  BackendSearch no_data = packaged_search();
  no_data.app_data_dir.reset();
  const std::string missing = "no está el backend empaquetado en /opt/niral/server";

  // Every case keeps the development script present so the fallback succeeds; only a missing
  // packaged file warns, while an absent resource or data folder gives up silently.
  const FallbackCase cases[] = {
      {"program missing", packaged_search(), {kPackagedScript, kDevScript}, {warning(missing)}},
      {"script missing", packaged_search(), {kPackagedNode, kDevScript}, {warning(missing)}},
      {"resource folder unresolvable: silent", no_resource, {kDevScript}, {}},
      {"data folder unresolvable: silent",
       no_data,
       {kPackagedScript, kPackagedNode, kDevScript},
       {}},
  };
  for (const auto& c : cases) {
    const auto plan = plan_backend(false, c.search, files(c.present), trust_all);
    ASSERT_TRUE(plan.launch) << c.name;
    EXPECT_EQ(plan.log, c.log) << c.name;
    // All cases expect the same launch because, with no override, the source folder from
    // packaged_search is used.
    const BackendLaunch expected{
        .program = "node",
        .script = kDevScript,
        .cwd = "/build/niral/shell/../../server",
        .data_dir = "/build/niral/shell/../../server/data",
        .env = {},
    };
    EXPECT_EQ(*plan.launch, expected) << c.name;
  }
}

// The trailing slash stays in cwd, and joining gives /srv/backend/data and
// /srv/backend/src/index.ts without a doubled slash.
TEST(PlanBackend, ServerDirOverrideIsUsedUnchanged) {
  BackendSearch search = packaged_search();
  search.resource_dir.reset();
  search.server_dir_override = "/srv/backend/";
  const auto plan = plan_backend(false, search, files({"/srv/backend/src/index.ts"}), trust_all);
  ASSERT_TRUE(plan.launch);
  EXPECT_EQ(plan.launch->script, fs::path("/srv/backend/src/index.ts"));
  EXPECT_EQ(plan.launch->cwd, fs::path("/srv/backend/"));
  EXPECT_EQ(plan.launch->data_dir, fs::path("/srv/backend/data"));
}

TEST(PlanBackend, MissingDevelopmentScriptMeansNoBackendAndNamesTheFile) {
  BackendSearch search = packaged_search();
  // Only the packaged script exists below, so the packaged check warns first; the override is then
  // tried and its missing script warns second.
  search.server_dir_override = "/srv/empty";
  // The packaged layout is incomplete too: both warnings, in the order they happen.
  const auto plan = plan_backend(false, search, files({kPackagedScript}), trust_all);
  EXPECT_FALSE(plan.launch);
  EXPECT_EQ(plan.log, (std::vector<LogRecord>{
                          warning("no está el backend empaquetado en /opt/niral/server"),
                          warning("no encuentro el backend en /srv/empty/src/index.ts"),
                      }));
}

TEST(PlanBackend, ADevelopmentTreeOthersMayChangeIsNotRun) {
  BackendSearch search = packaged_search();
  search.resource_dir.reset();
  search.server_dir_override = "/srv/backend";
  const std::string script = "/srv/backend/src/index.ts";
  // The distrust hook receives the server folder, not the script, and its reason follows the
  // folder in the warning.
  const auto plan = plan_backend(false, search, files({script}), [](const fs::path& folder) {
    EXPECT_EQ(folder, fs::path("/srv/backend"));
    return std::optional<std::string>("/srv/backend/node_modules/x es de otro");
  });
  EXPECT_FALSE(plan.launch);
  EXPECT_EQ(plan.log,
            (std::vector<LogRecord>{warning(
                "no uso el backend de /srv/backend: /srv/backend/node_modules/x es de otro")}));
}

TEST(PlanBackend, ABuildWithoutASourceFolderLooksOnlyWhereItIsTold) {
  BackendSearch search = packaged_search();
  search.source_dir.reset();
  // With no source folder and no override the development layout is skipped without a warning,
  // although its script would exist.
  const auto plan = plan_backend(false, search, files({kDevScript}), trust_all);
  EXPECT_FALSE(plan.launch);
  EXPECT_EQ(
      plan.log,
      (std::vector<LogRecord>{warning("no está el backend empaquetado en /opt/niral/server")}));
}

TEST(ServerDirOverride, OnlySetAndValidUtf8TextCounts) {
  EXPECT_EQ(server_dir_override_from(nullptr), std::nullopt);
  EXPECT_EQ(server_dir_override_from("/srv/señor"), "/srv/señor");
  // These bytes are not valid UTF-8, so the value is refused; the empty string below still counts
  // as set.
  EXPECT_EQ(server_dir_override_from("/srv/\xE9t\xE9"), std::nullopt);
  EXPECT_EQ(server_dir_override_from(""), "");
}

TEST(ChildEnvironment, KeepsTheParentsAndAddsPortThenThePlanInOrder) {
  BackendLaunch packaged{.program = "/s/node",
                         .script = "/s/src/index.mjs",
                         .cwd = "/s",
                         .data_dir = "/d",
                         .env = {{"CALVORNA_DATA_DIR", "/d"}, {"CALVORNA_CLAUDE_EXE", "/s/bin/c"}}};
  // Parent entries first, then PORT, then the plan pairs in their given order.
  EXPECT_EQ(child_environment({"HOME=/home/ana", "PATH=/usr/bin"}, packaged),
            (std::vector<std::string>{"HOME=/home/ana", "PATH=/usr/bin", "PORT=4317",
                                      "CALVORNA_DATA_DIR=/d", "CALVORNA_CLAUDE_EXE=/s/bin/c"}));

  BackendLaunch development{.program = "node",
                            .script = "/s/src/index.ts",
                            .cwd = "/s",
                            .data_dir = "/s/data",
                            .env = {}};
  // An inherited PORT is replaced; what the plan does not set passes through.
  EXPECT_EQ(child_environment({"PORT=9999", "CALVORNA_DATA_DIR=/elsewhere", "A=1"}, development),
            (std::vector<std::string>{"CALVORNA_DATA_DIR=/elsewhere", "A=1", "PORT=4317"}));
  // Both inherited names are set by the plan, so neither inherited entry survives and only the
  // plan's values remain.
  EXPECT_EQ(child_environment({"PORT=1", "CALVORNA_DATA_DIR=/x"}, packaged),
            (std::vector<std::string>{"PORT=4317", "CALVORNA_DATA_DIR=/d",
                                      "CALVORNA_CLAUDE_EXE=/s/bin/c"}));
}

TEST(FindProgram, SearchesPathOnlyForBareNames) {
  const auto executables = files({"/usr/local/bin/node", "/usr/bin/node", "./node", "/opt/x/node"});
  struct Case {
    const char* name;
    fs::path program;
    std::string path;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"first PATH entry wins", "node", "/usr/local/bin:/usr/bin", "/usr/local/bin/node"},
      {"later entry", "node", "/nowhere:/usr/bin", "/usr/bin/node"},
      {"empty entry is the working folder", "node", "/nowhere::/usr/bin", "./node"},
      {"not on PATH", "node", "/nowhere:/elsewhere", std::nullopt},
      {"empty PATH is the working folder", "node", "", "./node"},
      {"path with a slash is not searched", "/opt/x/node", "/usr/bin", "/opt/x/node"},
      {"missing path with a slash", "/opt/y/node", "/usr/bin", std::nullopt},
      {"empty program", "", "/usr/bin", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_program(c.program, c.path, executables), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace niral::shell
