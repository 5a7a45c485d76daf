// Test support: a throw-away certificate authority and a local HTTPS server
// (a few lines of Node) that serves the files of a folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace niral::plugins::testing {

// A CA and a certificate for 127.0.0.1 signed by it, plus a self-signed
// certificate for 127.0.0.1 that no one trusts, made with openssl in `folder`.
struct TestCertificates {
  std::filesystem::path ca_certificate;
  std::filesystem::path server_certificate, server_key;
  std::filesystem::path rogue_certificate, rogue_key;
  std::string error;  // empty when all were made
};
TestCertificates make_test_certificates(const std::filesystem::path& folder);

class TestHttpsServer {
 public:
  // Serves `folder` with the given certificate; port() is 0 when it failed.
  // With a `request_log`, the path of every request is appended to it as a line.
  TestHttpsServer(const std::filesystem::path& certificate, const std::filesystem::path& key,
                  const std::filesystem::path& folder,
                  const std::filesystem::path& request_log = {});
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int lifeline_ = -1;  // the server's standard input
  int port_ = 0;
};

}  // namespace niral::plugins::testing
