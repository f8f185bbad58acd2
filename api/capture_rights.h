// Capture rights for a process that lacks CAP_NET_RAW: a small privileged helper opens the
// tester adapter's packet sockets and passes them over a Unix socket, so that nothing which
// loads plugins (the program links Qt) ever holds a capability.
#pragma once

#include <string>

namespace qx::api {

// Sockets on a tester adapter opened by the capture helper for a process without CAP_NET_RAW.
struct HelperSockets {
    // AF_PACKET SOCK_RAW, protocol ETH_P_ALL, bound to the adapter, filter locked to it
    int capture = -1;
    // AF_PACKET SOCK_RAW, protocol 0 (receives nothing), bound to the adapter
    int send = -1;
};

// Runs the helper for adapter `name` and receives its two sockets (SCM_RIGHTS). False with a
// one-line reason in `error` (not a tester adapter, no such adapter, helper missing, not allowed
// to run it (not in the group), helper failed). Never leaks a descriptor; both fds are CLOEXEC.
bool RequestAdapterSockets(const std::string& name, HelperSockets& out, std::string& error);

} // namespace qx::api
