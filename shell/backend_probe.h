// The start-up probe: is anything accepting connections on the backend port?
#pragma once

#include <chrono>
#include <cstdint>

namespace niral::shell {

inline constexpr std::chrono::milliseconds kProbeTimeout{300};

// Opens a TCP connection to 127.0.0.1:`port` and closes it at once. True when
// the connection was established within `timeout`; refused, unreachable or
// timed out all mean that nothing is there.
bool probe_loopback_port(uint16_t port, std::chrono::milliseconds timeout = kProbeTimeout);

}  // namespace niral::shell
