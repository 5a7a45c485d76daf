/*
 * Makes throw-away certificates by running openssl through the shell, and runs a Node HTTPS server
 * as a child process. make_test_certificates writes every file into one folder and reports failure
 * only through the returned error text. The constructor connects two pipes to the child: its
 * standard output, read until the first line gives the port, and its standard input, whose write
 * end the object keeps. The destructor closes that end, then kills and reaps the child. A port of
 * 0 means the server never announced itself.
 */
#include "tests/plugins/test_https_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace niral::plugins::testing {
namespace fs = std::filesystem;

namespace {

// Output is discarded, and only a zero status from std::system counts as success, so a missing
// openssl or shell also gives false.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TestCertificates make_test_certificates(const fs::path& folder) {
  TestCertificates made{
      .ca_certificate = folder / "ca.pem",
      .server_certificate = folder / "server.pem",
      .server_key = folder / "server.key",
      .rogue_certificate = folder / "rogue.pem",
      .rogue_key = folder / "rogue.key",
      .error = {},
  };
  const std::string dir = folder.string();
  const std::string san = dir + "/san.ext";
  const bool ok =
      run("printf 'subjectAltName=IP:127.0.0.1\\n' > '" + san + "'") &&
      run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=NIRAL test CA' -keyout '" +
          dir + "/ca.key' -out '" + dir + "/ca.pem'") &&
      run("openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout '" + dir +
          "/server.key' -out '" + dir + "/server.csr'") &&
      run("openssl x509 -req -in '" + dir + "/server.csr' -CA '" + dir + "/ca.pem' -CAkey '" + dir +
          "/ca.key' -CAcreateserial -days 2 -extfile '" + san + "' -out '" + dir +
          "/server.pem'") &&
      run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=127.0.0.1' -addext "
          "'subjectAltName=IP:127.0.0.1' -keyout '" +
          dir + "/rogue.key' -out '" + dir + "/rogue.pem'");
  if (!ok) made.error = "openssl could not make the test certificates";
  return made;
}

TestHttpsServer::TestHttpsServer(const fs::path& certificate, const fs::path& key,
                                 const fs::path& folder, const fs::path& request_log) {
  int pipe_ends[2], lifeline[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. The dup2 copies onto standard
  // input and output do not carry the flag, so only those copies reach the server.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  if (::pipe2(lifeline, O_CLOEXEC) != 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return;
  }
  lifeline_ = lifeline[1];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, lifeline[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<std::string> arguments{"node", NIRAL_PLUGINS_TESTDATA "/https_server.cjs",
                                     certificate.string(), key.string(), folder.string()};
  if (!request_log.empty()) arguments.push_back(request_log.string());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  ::close(lifeline[0]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(pipe_ends[0]);
    return;
  }
  // Wait (bounded) for "port <n>\n".
  std::string line;
  pollfd waiting{.fd = pipe_ends[0], .events = POLLIN, .revents = 0};
  // The parent has closed its write end, so a dead child makes read return 0 and ends the loop.
  // Otherwise each poll waits at most ten seconds for more bytes.
  while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 10000) > 0) {
    char buffer[64];
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_ends[0]);
  // For "port 8443\n", atoi starts at the sixth character and stops at the newline, giving 8443.
  // Any other first line leaves port_ at 0.
  if (line.starts_with("port ")) port_ = std::atoi(line.c_str() + 5);
}

// Standard input is closed first. The child is then killed with SIGKILL and reaped, so no zombie
// is left.
TestHttpsServer::~TestHttpsServer() {
  if (lifeline_ >= 0) ::close(lifeline_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string TestHttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace niral::plugins::testing
