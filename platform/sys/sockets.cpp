/*
 * Thin wrappers over BSD socket calls for IPv4 TCP. Each returns the system's result and leaves
 * the error in errno, which socketError reads back. Addresses travel in network byte order and
 * ports in host order; makeAddress and readAddress convert between those and sockaddr_in. recv,
 * send, accept and poll are retried on EINTR. connectSocket makes a socket non-blocking only for
 * the length of a limited wait.
 */
#include "platform/sys/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace platform::sys {

const int SOCKET_ERROR_ADDRESS_IN_USE = EADDRINUSE;
const int SOCKET_ERROR_WOULD_BLOCK = EWOULDBLOCK;
const int SOCKET_ERROR_TIMED_OUT = ETIMEDOUT;

namespace {

sockaddr_in makeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

int readAddress(int result, const sockaddr_in& sa, uint32_t* address, uint16_t* port) {
    // The outputs are written only on success; on failure they keep what they held.
    if (result == 0) {
        *address = sa.sin_addr.s_addr;
        *port = ntohs(sa.sin_port);
    }
    return result;
}

}  // namespace

void startSockets() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With SIGPIPE ignored, a write to a closed peer fails with EPIPE instead of ending the
    // process. Setting it again changes nothing.
    sigaction(SIGPIPE, &ignore, nullptr);
}

int socketError() { return errno; }

SocketHandle createTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

int closeSocket(SocketHandle handle) { return ::close(handle); }

int connectSocket(SocketHandle handle, uint32_t address, uint16_t port, int timeoutMs) {
    sockaddr_in sa = makeAddress(address, port);
    // A limit of zero or below gives a plain blocking connect, which waits as long as the system's
    // connect does.
    if (timeoutMs <= 0) {
        int result;
        do {
            result = ::connect(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        } while (result == -1 && errno == EINTR);
        return result;
    }
    if (setNonBlocking(handle, true) != 0) {
        return -1;
    }
    int result = ::connect(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    // A non-blocking connect that cannot finish at once fails with EINPROGRESS. The socket turns
    // writable once the connect completes or fails, and SO_ERROR then holds the outcome. Success
    // at once, or any other error, skips the wait.
    if (result == -1 && errno == EINPROGRESS) {
        pollfd p{handle, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, timeoutMs);
        } while (ready == -1 && errno == EINTR);
        if (ready == 0) {
            errno = ETIMEDOUT;
            result = -1;
        } else if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                result = -1;
            } else if (error != 0) {
                errno = error;
                result = -1;
            } else {
                result = 0;
            }
        }
    }
    // Saved so that restoring blocking mode does not overwrite the connect's error. A failed
    // restore after a successful connect returns -1 with fcntl's error instead.
    int saved = errno;
    if (setNonBlocking(handle, false) != 0 && result == 0) {
        return -1;
    }
    errno = saved;
    return result;
}

int setReceiveTimeout(SocketHandle handle, int timeoutMs) {
    timeval tv;
    // For 1500 ms this gives 1 s and 500000 µs. Zero or a negative limit gives 0, which the system
    // takes as no limit.
    tv.tv_sec = timeoutMs > 0 ? timeoutMs / 1000 : 0;
    tv.tv_usec = timeoutMs > 0 ? (timeoutMs % 1000) * 1000 : 0;
    return ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

int pollReadable(SocketHandle handle) {
    // poll rather than select: select cannot take descriptors above
    // FD_SETSIZE.
    pollfd p{handle, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready == -1 && errno == EINTR);
    if (ready < 0) {
        return -1;
    }
    // POLLNVAL means the descriptor is not open. It is reported as a failure with EBADF rather
    // than as readable.
    if (ready > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    // Hang-up and error count as readable, so a following receive returns 0 or the error at once
    // instead of blocking.
    return ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
}

int readableBytes(SocketHandle handle, int* count) { return ::ioctl(handle, FIONREAD, count); }

long receiveSome(SocketHandle handle, void* buffer, size_t length) {
    ssize_t result;
    do {
        result = ::recv(handle, buffer, length, 0);
    } while (result == -1 && errno == EINTR);
    return long(result);
}

long sendSome(SocketHandle handle, const void* buffer, size_t length) {
    ssize_t result;
    do {
        result = ::send(handle, buffer, length, MSG_NOSIGNAL);
    } while (result == -1 && errno == EINTR);
    return long(result);
}

int shutdownSocket(SocketHandle handle, ShutdownDirection direction) {
    return ::shutdown(handle, direction == ShutdownDirection::RECEIVE ? SHUT_RD : SHUT_WR);
}

int setNonBlocking(SocketHandle handle, bool nonBlocking) {
    int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags == -1) {
        return -1;
    }
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(handle, F_SETFL, flags) == -1 ? -1 : 0;
}

int bindSocket(SocketHandle handle, uint32_t address, uint16_t port) {
    int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa = makeAddress(address, port);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

int listenSocket(SocketHandle handle, int backlog) { return ::listen(handle, backlog); }

SocketHandle acceptSocket(SocketHandle handle) {
    int result;
    do {
        // accept4 sets close-on-exec on the new socket in the same call, so a child started
        // meanwhile by another thread does not inherit it.
        result = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
    } while (result == -1 && errno == EINTR);
    return result;
}

int localAddress(SocketHandle handle, uint32_t* address, uint16_t* port) {
    sockaddr_in sa;
    socklen_t length = sizeof sa;
    return readAddress(::getsockname(handle, reinterpret_cast<sockaddr*>(&sa), &length), sa, address, port);
}

int peerAddress(SocketHandle handle, uint32_t* address, uint16_t* port) {
    sockaddr_in sa;
    socklen_t length = sizeof sa;
    return readAddress(::getpeername(handle, reinterpret_cast<sockaddr*>(&sa), &length), sa, address, port);
}

int resolveIPv4(const char* host, uint32_t* address) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0) {
        return result;
    }
    // Only the first result is used. Anything that is not IPv4 is reported as EAI_FAMILY, which
    // lookupFoundNoIPv4 counts as a name without an IPv4 address.
    if (!found || found->ai_family != AF_INET || !found->ai_addr) {
        if (found) {
            ::freeaddrinfo(found);
        }
        return EAI_FAMILY;
    }
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return 0;
}

const char* lookupErrorText(int code) { return ::gai_strerror(code); }

bool lookupFoundNoIPv4(int code) {
    return code == EAI_FAMILY || code == EAI_ADDRFAMILY || code == EAI_NODATA;
}

}  // namespace platform::sys
