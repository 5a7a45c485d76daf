/*
 * Tests PrivateFolder on real folders under a fresh temporary root per test: making or tightening
 * to 0700 under several umasks, refusing links, files, bad names, a missing parent and, as root,
 * another user's folder without altering them, and binding a socket below a path far longer than
 * sun_path allows.
 */
#include "shell/private_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace niral::shell {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/niral-private-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

fs::perms mode_of(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST_F(PrivateFolderTest, IsMadeOrTightenedToTheOwnerAloneWhateverTheUmask) {
  struct Case {
    const char* name;
    mode_t umask;
    std::function<void(const fs::path&)> before;  // what is there already
  };
  // Umask 0277 masks the owner's write and execute bits, so mkdirat gives 0500 and only the fchmod
  // yields 0700; the sticky 01777 case checks that the special bits are cleared too.
  const Case cases[] = {
      {"new, umask 002", 002, {}},
      {"new, umask 022", 022, {}},
      {"new, umask that takes the owner's bits", 0277, {}},
      {"an earlier one open to the group", 002,
       [](const fs::path& path) {
         fs::create_directory(path);
         fs::permissions(path, fs::perms(0775));
       }},
      {"an earlier one open to everybody, sticky", 002,
       [](const fs::path& path) {
         fs::create_directory(path);
         fs::permissions(path, fs::perms(01777));
       }},
  };
  for (const auto& c : cases) {
    const fs::path parent = root_ / c.name;
    fs::create_directories(parent);
    if (c.before) c.before(parent / "propia");
    // The umask is changed only around open and restored before any assertion, so a failing case
    // cannot leave it changed for the later cases.
    const mode_t old_umask = ::umask(c.umask);
    const auto folder = PrivateFolder::open(parent, "propia");
    ::umask(old_umask);
    ASSERT_TRUE(folder) << c.name << ": " << folder.error().message;
    EXPECT_EQ(folder->path(), parent / "propia") << c.name;
    EXPECT_EQ(mode_of(parent / "propia"), fs::perms::owner_all) << c.name;
  }
}

TEST_F(PrivateFolderTest, RefusesWhatIsNotAFolderOfThisUsersOwn) {
  fs::create_directories(root_ / "carpeta");
  fs::permissions(root_ / "carpeta", fs::perms(0755));
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool root_only = false;
  };
  const Case cases[] = {
      {"a link to a folder of the user's",
       [&](const fs::path& path) { fs::create_directory_symlink(root_ / "carpeta", path); }},
      {"a dangling link", [&](const fs::path& path) { fs::create_symlink(root_ / "nada", path); }},
      {"a file", [](const fs::path& path) { std::ofstream(path) << "x"; }},
      {"another user's folder",
       [](const fs::path& path) {
         fs::create_directory(path);
         fs::permissions(path, fs::perms::owner_all);
         ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    // Without root the chown in the other user's case cannot succeed, so that case is skipped.
    if (c.root_only && ::geteuid() != 0) continue;
    const fs::path parent = root_ / c.name;
    fs::create_directories(parent);
    c.make(parent / "propia");
    // The status taken before open is compared after it, so a refused entry must keep its
    // permissions, not be tightened.
    const auto status = fs::symlink_status(parent / "propia");
    const auto folder = PrivateFolder::open(parent, "propia");
    EXPECT_FALSE(folder) << c.name;
    if (!folder) {
      EXPECT_FALSE(folder.error().message.empty()) << c.name;
    }
    EXPECT_EQ(fs::symlink_status(parent / "propia").permissions(), status.permissions())
        << c.name << ": left as it was";
  }
  // open on the link fails at O_NOFOLLOW before any fchmod, so the folder it points to keeps 0755.
  EXPECT_EQ(mode_of(root_ / "carpeta"), fs::perms(0755)) << "the link's target was not touched";
  EXPECT_FALSE(PrivateFolder::open(root_ / "no-existe", "propia")) << "no parent";
  EXPECT_FALSE(PrivateFolder::open(root_, "a/b")) << "a name, not a path";
  EXPECT_FALSE(PrivateFolder::open(root_, ".."));
}

TEST_F(PrivateFolderTest, ASocketIsBoundInsideHoweverLongTheFoldersPath) {
  // Far past the 107 bytes a socket's path may hold.
  fs::path parent = root_;
  while (parent.native().size() < 300) parent /= std::string(40, 'l');
  // Components of 40 bytes are added until the parent passes 300 bytes, so its path alone could
  // never fit in sun_path.
  fs::create_directories(parent);
  const auto folder = PrivateFolder::open(parent, "propia");
  ASSERT_TRUE(folder) << folder.error().message;
  const auto address = folder->socket_address("enchufe.sock");
  ASSERT_TRUE(address);

  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The bind goes through /proc/self/fd/N, yet the socket is made in the folder itself, as the
  // is_socket check on the long real path shows.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address->address), address->length),
            0)
      << std::strerror(errno);
  ASSERT_EQ(::listen(listener, 1), 0);
  EXPECT_TRUE(fs::is_socket(parent / "propia" / "enchufe.sock")) << "bound in the folder itself";

  // Another opening of the same folder (another start) reaches it.
  const auto again = PrivateFolder::open(parent, "propia");
  ASSERT_TRUE(again);
  // The second opening has its own descriptor and so a different /proc path, which still reaches
  // the socket the first one bound.
  const auto other_address = again->socket_address("enchufe.sock");
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&other_address->address),
                      other_address->length),
            0)
      << std::strerror(errno);
  ::close(client);
  ::close(listener);
  // A 200-byte name makes the /proc path exceed sun_path, so no address is given.
  EXPECT_FALSE(folder->socket_address(std::string(200, 's'))) << "a name too long even so";
}

}  // namespace
}  // namespace niral::shell
