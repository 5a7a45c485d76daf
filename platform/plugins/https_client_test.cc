/*
 * Exercises fetch_text and download_file against local HTTPS servers started once per suite.
 * SetUpTestSuite makes a temporary folder, a test CA with a trusted and a rogue server
 * certificate, and the served files. Those are a 250,000-byte repeating alphabet payload, a small
 * JSON document and an empty file. Each test's SetUp stops early if certificates or servers did
 * not come up, so that cause is reported instead of network errors. Tests trust the test CA
 * through ca_bundle, and cases built without it check that the system authorities alone refuse the
 * server.
 */
#include "platform/plugins/https_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/plugins/update_failure.h"
#include "tests/plugins/test_https_server.h"
#include "tests/support/read_file.h"

namespace niral::plugins {
namespace {
namespace fs = std::filesystem;

using test_support::read_file;

// One CA and two servers for the whole suite: the trusted one and a rogue one.
class HttpsClientTest : public ::testing::Test {
 protected:
  // Fixtures sit behind static raw pointers because every test shares them and they must outlive
  // each test; TearDownTestSuite deletes them and removes the folder.
  static void SetUpTestSuite() {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/niral-https-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = new fs::path(pattern);
    certificates_ = new testing::TestCertificates(testing::make_test_certificates(*root_));
    fs::create_directories(*root_ / "files");
    std::string payload;
    // Letters cycle a to z, so any truncation or reordering shows up when the downloaded file is
    // compared with a prefix of this payload.
    for (int i = 0; i < 250'000; ++i) payload += static_cast<char>('a' + i % 26);
    std::ofstream(*root_ / "files" / "update.tar.gz", std::ios::binary) << payload;
    std::ofstream(*root_ / "files" / "latest.json") << R"({"version":"0.3.0"})";
    // Constructing the stream creates the empty file, and the temporary closes it at once.
    std::ofstream(*root_ / "files" / "empty");
    // Servers start only when certificate generation worked; otherwise the pointers stay null and
    // SetUp reports the certificate error before using them.
    if (certificates_->error.empty()) {
      server_ = new testing::TestHttpsServer(certificates_->server_certificate,
                                             certificates_->server_key, *root_ / "files");
      rogue_ = new testing::TestHttpsServer(certificates_->rogue_certificate,
                                            certificates_->rogue_key, *root_ / "files");
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    delete rogue_;
    delete certificates_;
    if (root_) fs::remove_all(*root_);
    delete root_;
  }
  void SetUp() override {
    ASSERT_TRUE(certificates_->error.empty()) << certificates_->error;
    ASSERT_GT(server_->port(), 0) << "the test HTTPS server did not start";
    ASSERT_GT(rogue_->port(), 0) << "the rogue HTTPS server did not start";
  }

  // Trusts only the test CA, which signed the server's certificate but not the rogue's.
  HttpsOptions trusting_test_ca() const {
    return HttpsOptions{.user_agent = "NIRAL-test",
                        .ca_bundle = certificates_->ca_certificate.string()};
  }

  static inline fs::path* root_ = nullptr;
  static inline testing::TestCertificates* certificates_ = nullptr;
  static inline testing::TestHttpsServer* server_ = nullptr;
  static inline testing::TestHttpsServer* rogue_ = nullptr;
};

TEST_F(HttpsClientTest, FetchesTextFromAServerTheAuthorityVouchesFor) {
  const auto text = fetch_text(server_->url("/latest.json"), trusting_test_ca(), 1 << 20);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, R"({"version":"0.3.0"})");
}

TEST_F(HttpsClientTest, RefusesUntrustedCertificatesPlainHttpAndOversizedAnswers) {
  struct Case {
    const char* name;
    std::string url;
    HttpsOptions options;
    size_t limit;
    const char* reason;
    std::string_view code = update_failure::kDownload;
  };
  // Each case must fail with reason inside the message and the given code, kDownload unless
  // stated. The cases are a rogue certificate, the server without the test CA, plain http, a
  // redirect to http, a 404 reported through the status, and a body past a 1000-byte limit.
  const Case cases[] = {
      {"certificate from another authority", rogue_->url("/latest.json"), trusting_test_ca(),
       1 << 20, "certificate"},
      {"trusted server but system authorities only", server_->url("/latest.json"), HttpsOptions{},
       1 << 20, "certificate"},
      {"plain http", "http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json",
       trusting_test_ca(), 1 << 20, "cannot fetch"},
      {"redirect to plain http", server_->url("/redirect-http"), trusting_test_ca(), 1 << 20,
       "cannot fetch"},
      {"missing file", server_->url("/nothing.json"), trusting_test_ca(), 1 << 20, "404"},
      {"larger than allowed", server_->url("/update.tar.gz"), trusting_test_ca(), 1000,
       "larger than 1000 bytes", update_failure::kTooLarge},
  };
  for (const auto& c : cases) {
    const auto text = fetch_text(c.url, c.options, c.limit);
    ASSERT_FALSE(text) << c.name;
    EXPECT_NE(text.error().message.find(c.reason), std::string::npos)
        << c.name << " gave: " << text.error().message;
    EXPECT_EQ(text.error().code, c.code) << c.name;
  }
}

TEST_F(HttpsClientTest, DownloadsToAFileReportingLengthAndEveryPiece) {
  struct Case {
    const char* path;
    std::optional<uint64_t> announced;
    size_t size;
  };
  // The plain path sends a Content-Length, the chunked path streams without one so started gets
  // nullopt, and the empty file announces 0. Each downloaded file must equal the first size bytes
  // of the payload.
  const Case cases[] = {
      {"/update.tar.gz", 250'000, 250'000},
      {"/chunked/update.tar.gz", std::nullopt, 250'000},
      {"/empty", 0, 0},
  };
  for (const auto& c : cases) {
    const fs::path destination = *root_ / "download";
    std::vector<std::optional<uint64_t>> started;
    size_t received = 0;
    int pieces_before_start = 0;
    const auto result = download_file(
        server_->url(c.path), trusting_test_ca(), destination,
        DownloadProgress{
            .started = [&](std::optional<uint64_t> length) { started.push_back(length); },
            .chunk =
                [&](size_t length) {
                  // Counts pieces reported before started, which the client must never produce.
                  if (started.empty()) ++pieces_before_start;
                  received += length;
                }});
    ASSERT_TRUE(result) << c.path << ": " << result.error().message;
    // started must be called exactly once, including for the empty body, where it comes after
    // success rather than from a piece.
    EXPECT_EQ(started, std::vector<std::optional<uint64_t>>{c.announced}) << c.path;
    EXPECT_EQ(pieces_before_start, 0) << c.path;
    EXPECT_EQ(received, c.size) << c.path;
    EXPECT_EQ(read_file(destination),
              read_file(*root_ / "files" / "update.tar.gz").substr(0, c.size))
        << c.path;
  }
}

TEST_F(HttpsClientTest, ADownloadLargerThanItsLimitIsCutOffAndRefused) {
  // Announced too large (refused before any piece is written), and streamed
  // without a length until it grows past the limit.
  for (const char* path : {"/update.tar.gz", "/chunked/update.tar.gz"}) {
    // With a 100,000-byte limit, the announced body is refused on its first piece and the chunked
    // one once another piece would pass the limit. Either way the message names the URL and limit,
    // and neither the progress count nor the file passes 100,000.
    const fs::path destination = *root_ / "download";
    size_t received = 0;
    const auto result = download_file(
        server_->url(path), trusting_test_ca(), destination,
        DownloadProgress{.started = {}, .chunk = [&](size_t length) { received += length; }},
        100'000);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().message, server_->url(path) + " is larger than 100000 bytes");
    EXPECT_EQ(result.error().code, update_failure::kTooLarge) << path;
    EXPECT_LE(received, 100'000u) << path;
    EXPECT_LE(fs::file_size(destination), 100'000u) << path;
  }
}

TEST_F(HttpsClientTest, AFailedDownloadIsAnError) {
  // The rogue server's certificate fails the transfer before any piece arrives, with curl's
  // certificate message under kDownload.
  const auto result = download_file(rogue_->url("/update.tar.gz"), trusting_test_ca(),
                                    *root_ / "refused", DownloadProgress{});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("certificate"), std::string::npos)
      << result.error().message;
  EXPECT_EQ(result.error().code, update_failure::kDownload);
  // A folder that is not there, and a disk with no room left.
  for (const fs::path& destination : {*root_ / "no-such-folder" / "file", fs::path("/dev/full")}) {
    const auto unwritable = download_file(server_->url("/update.tar.gz"), trusting_test_ca(),
                                          destination, DownloadProgress{});
    ASSERT_FALSE(unwritable) << destination;
    EXPECT_EQ(unwritable.error().message, "cannot write " + destination.string());
    EXPECT_EQ(unwritable.error().code, update_failure::kDownload) << destination;
  }
}

}  // namespace
}  // namespace niral::plugins
