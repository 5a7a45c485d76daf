/*
 * Tests the loopback probe against real listening sockets. One listener accepts, the same port is
 * then tried after it is closed, and a third listener has its accept queue filled so further
 * handshakes go unanswered.
 */
#include "shell/backend_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "shell/unique_fd.h"

namespace niral::shell {
namespace {

// A listening socket on an ephemeral loopback port.
UniqueFd listen_on_any_port(int backlog, uint16_t& port) {
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port lets bind choose a free ephemeral port, and getsockname then reads which one.
  // An empty UniqueFd on bind or listen failure makes the caller's ASSERT fail.
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (::listen(sock.get(), backlog) != 0) return {};
  socklen_t length = sizeof address;
  ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return sock;
}

TEST(ProbeLoopbackPort, AListenerAnswersAndAClosedPortDoesNot) {
  uint16_t port = 0;
  UniqueFd listener = listen_on_any_port(8, port);
  ASSERT_TRUE(listener.valid());
  EXPECT_TRUE(probe_loopback_port(port));
  // Closing the listener makes later connects to this port be refused, so the probe must return
  // false.
  listener.reset();
  EXPECT_FALSE(probe_loopback_port(port)) << "a refused connection means nothing is there";
}

TEST(ProbeLoopbackPort, GivesUpOnAListenerWhoseQueueIsFull) {
  uint16_t port = 0;
  // A backlog of 0 keeps the accept queue as small as the kernel allows, so a few unaccepted
  // connects fill it.
  UniqueFd listener = listen_on_any_port(0, port);
  ASSERT_TRUE(listener.valid());
  // Fill the accept queue so further handshakes are never answered.
  std::vector<UniqueFd> fillers;
  // Four non-blocking connects that are never accepted occupy the queue; their sockets stay open
  // in `fillers` until the test ends.
  for (int i = 0; i < 4; ++i) {
    fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(probe_loopback_port(port));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // Only prints the elapsed time; the test asserts the false result, not the duration.
  std::printf("probe gave up after %lld ms (time-out 300 ms)\n",
              static_cast<long long>(took.count()));
}

}  // namespace
}  // namespace niral::shell
