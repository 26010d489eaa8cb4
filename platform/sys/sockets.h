// IPv4 TCP sockets on BSD sockets, shaped like the Winsock calls the base
// library's networking was designed against. Every call returns what the
// system call returned (-1 on failure) and leaves the error code for
// socketError(); nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::sys {

using SocketHandle = int;
constexpr SocketHandle INVALID_SOCKET_HANDLE = -1;

// Error codes callers test for.
extern const int SOCKET_ERROR_ADDRESS_IN_USE;
extern const int SOCKET_ERROR_WOULD_BLOCK;
extern const int SOCKET_ERROR_TIMED_OUT;

// Starts the socket library: a peer that goes away while we send must not
// end the process with SIGPIPE, so the signal is ignored. Idempotent.
void startSockets();

// The error code of the calling thread's last failed socket call.
int socketError();

SocketHandle createTcpSocket();
int closeSocket(SocketHandle handle);

// Connects to an address in network order and a port in host order. With a
// time limit above 0 ms the connect gives up after it with
// SOCKET_ERROR_TIMED_OUT; the socket is blocking again afterwards.
int connectSocket(SocketHandle handle, uint32_t address, uint16_t port, int timeoutMs);

// A receive that waits longer than the limit fails with
// SOCKET_ERROR_WOULD_BLOCK; 0 means no limit.
int setReceiveTimeout(SocketHandle handle, int timeoutMs);

// Zero-time poll for readability: 1 readable, 0 not, -1 failure.
int pollReadable(SocketHandle handle);
// The byte count readable at once (FIONREAD).
int readableBytes(SocketHandle handle, int* count);

// One receive, no flags; the system's count (0 at the peer's end).
long receiveSome(SocketHandle handle, void* buffer, size_t length);
// One send; never raises SIGPIPE.
long sendSome(SocketHandle handle, const void* buffer, size_t length);

enum class ShutdownDirection { RECEIVE, SEND };
int shutdownSocket(SocketHandle handle, ShutdownDirection direction);

int setNonBlocking(SocketHandle handle, bool nonBlocking);
// Lets a listening socket take a port whose old connections are still in
// TIME_WAIT; a port with a live listener still fails with address-in-use.
int bindSocket(SocketHandle handle, uint32_t address, uint16_t port);
int listenSocket(SocketHandle handle, int backlog);
SocketHandle acceptSocket(SocketHandle handle);

int localAddress(SocketHandle handle, uint32_t* address, uint16_t* port);
int peerAddress(SocketHandle handle, uint32_t* address, uint16_t* port);

// Looks an IPv4 address up for a host name (getaddrinfo, AF_INET). 0 on
// success; otherwise the lookup's error code, whose text is lookupErrorText.
int resolveIPv4(const char* host, uint32_t* address);
const char* lookupErrorText(int code);
// True for a lookup error meaning that the name exists without an IPv4
// address.
bool lookupFoundNoIPv4(int code);

}  // namespace platform::sys
