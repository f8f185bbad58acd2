// A transport on packet sockets that another process opened and passed to us (the capture
// helper), so that this process needs no capability: the capture socket gets a memory-mapped
// receive ring of its own, promiscuous membership and the outgoing-frame filter, none of which
// needs a right once the socket exists.
#pragma once

#include "api/polling_transport.h"

#include <cstddef>
#include <memory>
#include <string>

namespace qx::api {

// captureFd: a raw packet socket receiving every protocol, bound to one adapter; sendFd: a raw
// packet socket bound to the same adapter. Both become the transport's, and are closed when it
// cannot be made (then why says what failed). ringBytes: the ring's size, as the capture
// library's buffer on the privileged path; tests make it small to overrun it.
std::unique_ptr<Transport> openRingTransport(int captureFd, int sendFd, std::string& why,
                                             size_t ringBytes = kRingBytes);

} // namespace qx::api
