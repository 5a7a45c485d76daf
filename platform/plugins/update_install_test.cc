/*
 * Tests unpack_update and swap_installation on real folders under a fresh temporary root. The root
 * holds an old installation: a program, a backend file, and a file only the old version has.
 * Archives are made with the system tar, which must be on PATH. The fixture's helpers pack a
 * folder, build a new release, check that the old installation is intact, and count hidden entries
 * left beside it.
 */
#include "platform/plugins/update_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/plugins/update_failure.h"
#include "tests/support/read_file.h"

namespace niral::plugins {
namespace {
namespace fs = std::filesystem;

using test_support::read_file;

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  // owner_all sets the owner execute bit that unpack_update requires. Files written without the
  // flag stay non-executable, which one failure case relies on.
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read);
}

class UpdateInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so afterwards pattern names the folder it created.
    char pattern[] = "/tmp/niral-install-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    install_ = root_ / "niral";
    write_file(install_ / "niral", "old program", true);
    write_file(install_ / "server" / "src" / "index.mjs", "old backend");
    write_file(install_ / "only-in-old", "stale");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Packs `folder`'s contents at the archive's top level.
  fs::path pack(const fs::path& folder, const std::string& name) {
    const fs::path archive = root_ / name;
    const std::string command =
        "tar -czf '" + archive.string() + "' -C '" + folder.string() + "' .";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return archive;
  }

  fs::path new_release() {
    const fs::path release = root_ / "release";
    write_file(release / "niral", "new program", true);
    write_file(release / "server" / "src" / "index.mjs", "new backend");
    return pack(release, "niral-0.3.0.tar.gz");
  }

  void expect_old_installation_untouched() {
    EXPECT_EQ(read_file(install_ / "niral"), "old program");
    EXPECT_EQ(read_file(install_ / "server" / "src" / "index.mjs"), "old backend");
    EXPECT_TRUE(fs::exists(install_ / "only-in-old"));
  }

  size_t entries_beside_installation() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) {
      // sibling names every staging or previous folder "." plus the installation folder's name, so
      // each such entry under root_ is a leftover.
      if (entry.path().filename().string().starts_with(".niral")) ++count;
    }
    return count;
  }

  fs::path root_, install_;
};

TEST_F(UpdateInstallTest, UnpacksBesideAndSwapsTheWholeFolder) {
  // The staging folder must sit directly under root_, and unpacking alone must not touch the
  // installation.
  const auto staging = unpack_update(new_release(), install_, "niral");
  ASSERT_TRUE(staging) << staging.error().message;
  EXPECT_EQ(staging->parent_path(), root_) << "staging must be on the installation's file system";
  expect_old_installation_untouched();

  const auto previous = swap_installation(*staging, install_);
  ASSERT_TRUE(previous) << previous.error().message;
  EXPECT_EQ(read_file(install_ / "niral"), "new program");
  EXPECT_EQ(read_file(install_ / "server" / "src" / "index.mjs"), "new backend");
  // The swap replaces the whole folder, so a file only the old version had must be gone. The
  // returned path must hold the old program.
  EXPECT_FALSE(fs::exists(install_ / "only-in-old")) << "files of the old version must not linger";
  EXPECT_EQ(read_file(*previous / "niral"), "old program");
}

TEST_F(UpdateInstallTest, RefusesArchivesThatAreBrokenOrLackTheProgram) {
  const fs::path not_gzip = root_ / "not-an-archive.tar.gz";
  write_file(not_gzip, "this is not gzip");

  const fs::path without_program = root_ / "without";
  write_file(without_program / "server" / "src" / "index.mjs", "backend only");
  const fs::path program_not_executable = root_ / "plain";
  write_file(program_not_executable / "niral", "not executable");

  struct Case {
    const char* name;
    fs::path archive;
    const char* reason;
  };
  // A file tar cannot gunzip, a path that does not exist, an archive without the program, and one
  // whose program lacks the execute bit. Each must report the install word and leave no hidden
  // folder behind.
  const Case cases[] = {
      {"not gzip", not_gzip, "cannot be unpacked"},
      {"missing archive", root_ / "missing.tar.gz", "cannot be unpacked"},
      {"no program", pack(without_program, "without.tar.gz"), "does not hold the program"},
      {"program not executable", pack(program_not_executable, "plain.tar.gz"),
       "does not hold the program"},
  };
  for (const auto& c : cases) {
    const auto staging = unpack_update(c.archive, install_, "niral");
    ASSERT_FALSE(staging) << c.name;
    EXPECT_NE(staging.error().message.find(c.reason), std::string::npos)
        << c.name << " gave: " << staging.error().message;
    EXPECT_EQ(staging.error().code, update_failure::kInstall) << c.name;
    expect_old_installation_untouched();
    EXPECT_EQ(entries_beside_installation(), 0u) << c.name << " left a staging folder behind";
  }
}

TEST_F(UpdateInstallTest, MembersEscapingTheStagingFolderAreNotWrittenOutside) {
  const fs::path bad = root_ / "bad.tar.gz";
  // An archive whose member climbs out of the folder it is unpacked into.
  write_file(root_ / "payload" / "niral", "x", true);
  // --transform renames the member to "../escaped", so the archive carries a name that climbs out.
  // Whether tar skips that member or strips the climb, staging ends without the program, so
  // unpacking must fail either way.
  const std::string command = "tar -czf '" + bad.string() + "' -C '" +
                              (root_ / "payload").string() +
                              "' --transform 's,^niral$,../escaped,' niral";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto staging = unpack_update(bad, install_, "niral");
  EXPECT_FALSE(staging);
  EXPECT_FALSE(fs::exists(root_ / "escaped"));
  expect_old_installation_untouched();
}

TEST_F(UpdateInstallTest, AFailedSwapLeavesTheInstallationAsItWas) {
  const auto staging = unpack_update(new_release(), install_, "niral");
  ASSERT_TRUE(staging);
  // The target does not exist, so either the exchange or the fallback's first rename fails before
  // anything moves. The installation stays as it was, and staging still holds the new program.
  const auto swapped = swap_installation(*staging, root_ / "not-installed-here");
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().code, update_failure::kInstall) << swapped.error().message;
  expect_old_installation_untouched();
  EXPECT_EQ(read_file(*staging / "niral"), "new program");
}

}  // namespace
}  // namespace niral::plugins
