#include "shell/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace niral::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstanceClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/niral-claim-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    runtime_ = root_ / "runtime";
    data_ = root_ / "datos";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_, runtime_, data_;
};

TEST_F(InstanceClaimTest, TheClaimLivesWhereNobodyElseMayWrite) {
  EXPECT_EQ(InstanceClaim::claim_folder(runtime_.c_str(), data_), runtime_);
  EXPECT_EQ(InstanceClaim::claim_folder(nullptr, data_), data_) << "the data folder, made";
  EXPECT_TRUE(fs::is_directory(data_));
  // A runtime folder others may write to could hold another user's socket.
  fs::permissions(runtime_, fs::perms::all);
  EXPECT_EQ(InstanceClaim::claim_folder(runtime_.c_str(), data_), data_);
  fs::permissions(data_, fs::perms::all);
  EXPECT_EQ(InstanceClaim::claim_folder(runtime_.c_str(), data_), std::nullopt);
  EXPECT_EQ(InstanceClaim::claim_folder("relativa", data_), std::nullopt);
}

TEST_F(InstanceClaimTest, AStartWaitsForAnEndingHolderAndThenClaims) {
  InstanceClaim first(data_, runtime_);
  ASSERT_EQ(first.outcome(), ClaimOutcome::kClaimed);
  // Ending: no longer answering, the claim still held.
  first.stop_answering();
  EXPECT_EQ(InstanceClaim(data_, runtime_, 200ms).outcome(), ClaimOutcome::kOtherSilent)
      << "a holder that neither answers nor ends is reported";

  std::thread ending([&] {
    std::this_thread::sleep_for(300ms);
    first.release();
  });
  InstanceClaim second(data_, runtime_, 20s);
  ending.join();
  EXPECT_EQ(second.outcome(), ClaimOutcome::kClaimed);
  EXPECT_EQ(InstanceClaim(data_ / "otra", runtime_, 0ms).outcome(), ClaimOutcome::kClaimed)
      << "another data folder is another claim";
}

TEST_F(InstanceClaimTest, AnotherUserCannotKeepTheProgramFromStarting) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  // Another user takes every name it can: the abstract socket name an
  // earlier claim used, and the files beside the user's own claim.
  gchar* digest =
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, fs::weakly_canonical(data_).c_str(), -1);
  const std::string name = std::string("niral-instance-") + digest;
  g_free(digest);
  const fs::path lock = runtime_ / (InstanceClaim::name_for(data_) + ".lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        ::bind(squatter, reinterpret_cast<const sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0 &&
        ::listen(squatter, 1) == 0;
    const bool placed_file = ::creat(lock.c_str(), 0666) >= 0;
    const char said = bound && !placed_file ? 'y' : 'n';
    (void)!::write(ready[1], &said, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(said, 'y') << "the other user could not squat the old name, or could write here";

  EXPECT_EQ(InstanceClaim(data_, runtime_, 1s).outcome(), ClaimOutcome::kClaimed);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace niral::shell
