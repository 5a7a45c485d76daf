#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace niral::shell
