// What the parts of the socket service share inside the service.
#pragma once

#include <cstdint>

#include "vsock.h"

enum VsockCall {
    VSOCK_CALL_SOCKET,
    VSOCK_CALL_CLOSE,
    VSOCK_CALL_SET_OPTION,
    VSOCK_CALL_NONBLOCKING,
    VSOCK_CALL_BIND,
    VSOCK_CALL_LISTEN,
    VSOCK_CALL_ACCEPT,
    VSOCK_CALL_SEND,
    VSOCK_CALL_SEND_TO,
    VSOCK_CALL_RECEIVE,
    VSOCK_CALL_RECEIVE_FROM,
    VSOCK_CALL_CONNECT,
    VSOCK_CALL_PENDING_CONNECT,
    VSOCK_CALL_PENDING_CONNECT_READ,
};

// The result code of a failed system call (errno).
uint32_t vsock_mapError(VsockCall call, int error);
// Whether a connection or datagram may go to the endpoint (counted when not).
bool vsock_destinationAllowed(const VSOCK_ENDPOINT& endpoint);
// Runs action on the socket of an open UDP socket id, under the set lock.
uint32_t vsock_forUdpSocket(int32_t id, uint32_t (*action)(int fd, const VSOCK_ENDPOINT& local, void* user),
                            void* user);
