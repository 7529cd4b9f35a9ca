// How a loopback server takes one port on both loopback addresses, the same on every platform:
// 127.0.0.1 first (with port 0 the system chooses the port), then [::1] on the port it got. A
// port whose [::1] is taken counts as in use: with a chosen port a new one is chosen (a few
// tries), a given port fails with [::1]'s error. A system without IPv6 loopback serves
// 127.0.0.1 alone. Each platform's side of loopback_socket.h supplies its listening sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "src/shell/os_services.h"
#include "src/web/result.h"

namespace vc::shell {

// How often a chosen port is given up because [::1] on it belongs to someone else.
inline constexpr int kLoopbackPortChoiceAttempts = 16;

template <typename Socket>
struct LoopbackPair {
  Socket ipv4;
  std::optional<Socket> ipv6;  // nullopt without IPv6 loopback
  uint16_t port = 0;
};

// listen(ipv6, port) -> Result<Socket, OsError>: a listening socket on that loopback and port.
// local_port(socket) -> Result<uint16_t, OsError>: the port it is bound to.
// no_ipv6_loopback(error) -> bool: whether an IPv6 bind failed for want of IPv6 loopback.
template <typename Socket, typename Listen, typename LocalPort, typename NoIpv6>
web::Result<LoopbackPair<Socket>, OsError> bind_loopback_pair(uint16_t port, Listen listen,
                                                              LocalPort local_port,
                                                              NoIpv6 no_ipv6_loopback) {
  OsError last_error;
  const int attempts = port == 0 ? kLoopbackPortChoiceAttempts : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    web::Result<Socket, OsError> ipv4 = listen(false, port);
    if (!ipv4) return web::fail(std::move(ipv4).error());
    // The port actually bound: with port 0 the system chose it.
    web::Result<uint16_t, OsError> bound_port = local_port(*ipv4);
    if (!bound_port) return web::fail(std::move(bound_port).error());
    web::Result<Socket, OsError> ipv6 = listen(true, *bound_port);
    if (!ipv6 && !no_ipv6_loopback(ipv6.error())) {
      // [::1] on this port belongs to someone else; with a chosen port, choose again.
      last_error = std::move(ipv6).error();
      continue;
    }
    LoopbackPair<Socket> pair{std::move(ipv4).value(), std::nullopt, *bound_port};
    if (ipv6) pair.ipv6 = std::move(ipv6).value();
    return pair;
  }
  return web::fail(std::move(last_error));
}

}  // namespace vc::shell
