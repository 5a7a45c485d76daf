/*
 * Tests untrusted_tree_reason against a temporary tree laid out like a backend checkout. The
 * fixture builds server sources, a package, the package's .bin link, a data folder anyone may
 * write, and a sibling folder outside the server. Each case rebuilds that tree, changes one thing
 * and checks the exact refusal text, which is the offending path followed by a fixed suffix. Cases
 * that change ownership run only as root, and the link-ownership test is skipped otherwise.
 */
#include "shell/backend_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace niral::shell {
namespace {

namespace fs = std::filesystem;

// Owner that the lchown cases give to entries; handing an entry to it needs root.
constexpr uid_t kOtherUser = 65534;

// A development tree as the backend has it, with a helper module, a package
// in node_modules and the link its ".bin" folder makes.
class TreeTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing X's in the array itself, so once it succeeds `pattern` holds
    // the new folder's path.
    char pattern[] = "/tmp/niral-trust-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    server_ = root_ / "server";
    for (const char* folder : {"src", "node_modules/lib", "node_modules/.bin", "data"}) {
      fs::create_directories(server_ / folder);
    }
    for (const char* file :
         {"package.json", "src/index.ts", "src/helper.ts", "node_modules/lib/index.js"}) {
      std::ofstream(server_ / file) << "// " << file << "\n";
    }
    // The target is relative to .bin, so it resolves to node_modules/lib/index.js inside the tree,
    // and the sound tree must accept it.
    fs::create_symlink("../lib/index.js", server_ / "node_modules/.bin/lib");
    // This folder sits beside the server, outside the checked tree, and is the target of the
    // swap_for_link cases.
    fs::create_directories(root_ / "ajeno");
    std::ofstream(root_ / "ajeno" / "index.ts") << "// another's code\n";
    // As git and npm leave them: readable by all, writable by the owner only.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      // Links are skipped because fs::permissions follows them by default and would change their
      // targets instead.
      if (entry.is_symlink()) continue;
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    // The iterator lists only what lies below root_, so root_ itself, the folder above the server,
    // is set here; mkdtemp creates it as 0700.
    fs::permissions(root_, fs::perms(0755));
    // The backend's output folder is not code: what others may do there does not matter.
    fs::permissions(server_ / "data", fs::perms::all);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, server_;
};

// The untouched tree must pass first, so that each refusal below can be traced to its case's one
// change.
TEST_F(TreeTrust, EverythingNodeLoadsMustBeBeyondOtherUsersReach) {
  ASSERT_EQ(untrusted_tree_reason(server_), std::nullopt) << "the sound tree";

  // Each case changes one thing in a fresh tree; `path` is where the refusal
  // points, relative to the server folder.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string path;
    std::string why;
    bool needs_root = false;
  };
  // ".." names root_, so that case's expected path is root_ itself, not server_/"..".
  const auto at = [this](const std::string& relative) {
    return relative == ".." ? root_ : server_ / relative;
  };
  // These helpers return thunks, so each case's change is described now but applied only after a
  // fresh tree is built.
  const auto chmod = [at](std::string relative, int mode) {
    return [at, relative, mode] { fs::permissions(at(relative), fs::perms(mode)); };
  };
  const auto chown = [at](std::string relative) {
    // lchown changes the link itself rather than what it points to, which the foreign-link case
    // needs.
    return [at, relative] { ASSERT_EQ(::lchown(at(relative).c_str(), kOtherUser, kOtherUser), 0); };
  };
  const auto swap_for_link = [at, this](std::string relative, std::string outside) {
    return [at, this, relative, outside] {
      // The old entry is removed first because create_symlink fails when the name exists; for
      // "src" this removes a whole folder.
      fs::remove_all(at(relative));
      fs::create_symlink(root_ / outside, at(relative));
    };
  };
  // Suffixes that the function appends to the offending path, one per kind of refusal.
  const std::string not_ours = " no es del usuario o otros pueden escribir en él";
  const std::string leaves = " es un enlace que sale de la carpeta";
  const Case cases[] = {
      {"a world-writable helper module", chmod("src/helper.ts", 0666), "src/helper.ts", not_ours},
      {"a group-writable package file", chmod("node_modules/lib/index.js", 0664),
       "node_modules/lib/index.js", not_ours},
      {"a world-writable node_modules", chmod("node_modules", 0777), "node_modules", not_ours},
      {"a folder above that others may change", chmod("..", 0777), "..", not_ours},
      {"the entry swapped for a link out of the folder",
       swap_for_link("src/index.ts", "ajeno/index.ts"), "src/index.ts", leaves},
      {"src swapped for a link to another folder", swap_for_link("src", "ajeno"), "src", leaves},
      {"a foreign node_modules", chown("node_modules"), "node_modules", not_ours, true},
      {"a foreign file deep in a package", chown("node_modules/lib/index.js"),
       "node_modules/lib/index.js", not_ours, true},
      {"a foreign link inside the folder", chown("node_modules/.bin/lib"), "node_modules/.bin/lib",
       " es un enlace de otro usuario", true},
  };
  for (const auto& c : cases) {
    // As non-root, only the first six cases run.
    if (c.needs_root && ::geteuid() != 0) continue;  // only root can hand a file to another user
    // TearDown then SetUp gives each case a fresh tree, so one case's change never reaches the
    // next.
    TearDown();
    SetUp();
    c.change();
    const auto reason = untrusted_tree_reason(server_);
    ASSERT_TRUE(reason.has_value()) << c.name << " was trusted";
    // For example, the world-writable helper expects server_/src/helper.ts followed by not_ours,
    // while the ".." case expects root_'s path followed by not_ours.
    EXPECT_EQ(*reason, at(c.path).string() + c.why) << c.name;
  }
}

TEST_F(TreeTrust, TheFolderReachedThroughAnotherUsersLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a link to another user";
  const fs::path link = root_ / "enlace";
  fs::create_symlink(server_, link);
  // A link owned by the running user is followed to the server folder, and the tree behind it
  // passes.
  EXPECT_EQ(untrusted_tree_reason(link), std::nullopt) << "the user's own link is followed";
  ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
  // Only the link's owner changed, yet the refusal names the link path, not the server folder.
  EXPECT_EQ(untrusted_tree_reason(link), link.string() + " es un enlace de otro usuario");
}

}  // namespace
}  // namespace niral::shell
