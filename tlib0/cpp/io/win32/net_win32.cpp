/*
 * Turns the platform socket layer into IPv4 addresses, host lookup, a client TCP stream and a
 * listening server; a static object starts the layer during static initialisation. TcpSocket keeps
 * one handle and a set of State bits, changed under mMutex. Most calls first run pollState, which
 * notices a peer that has stopped sending. They then test the bits in a fixed order, so that
 * closure, shutdown and end of stream reach the caller as StreamClosedException, EOFException or
 * -1 rather than as raw socket errors. TcpServerSocket listens in non-blocking mode, so accept
 * returns an empty ref when nothing is waiting, and it switches each accepted socket back to
 * blocking.
 */
#include "tlib0/cpp/io/win32/net_win32.h"

#include <cstring>
#include <vector>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::io::net {

namespace sys = platform::sys;

// g_netInit below calls this from its constructor, so the socket layer is started during static
// initialisation.
void net_init__() { sys::startSockets(); }

namespace {
struct NetInit {
    NetInit() { net_init__(); }
} g_netInit;

// Bounds the scratch buffer and each read that skip() makes to 64 KiB.
constexpr int SKIP_SCRATCH = 65536;

// The message names the failed call and adds the layer's current socket error code.
[[noreturn]] void throwSocketError(const char* call) {
    throw SocketException(formatString("%s() failed: %d", call, sys::socketError()));
}
}  // namespace

// ---- InetAddress -------------------------------------------------------

InetAddress::InetAddress(uint32_t value) { std::memcpy(mBytes, &value, 4); }

// Only 4-byte addresses are accepted, and the bytes are kept in the order given; getValue,
// getBytes and toString all read them back in that same memory order.
InetAddress::InetAddress(const void* bytes, int length) {
    if (length != 4) {
        throw InvalidArgumentException("Only IPv4 addresses are supported");
    }
    std::memcpy(mBytes, bytes, 4);
}

InetAddress InetAddress::getLoopback() {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    return InetAddress(loopback, 4);
}

uint32_t InetAddress::getValue() const {
    uint32_t value;
    std::memcpy(&value, mBytes, 4);
    return value;
}

// Needs room for at least 4 bytes and writes exactly 4.
void InetAddress::getBytes(void* out, unsigned length) const {
    if (length < 4) {
        throw ArrayIndexOutOfBoundsException("4 bytes required");
    }
    std::memcpy(out, mBytes, 4);
}

std::string InetAddress::toString() const {
    return formatString("%d.%d.%d.%d", mBytes[0], mBytes[1], mBytes[2], mBytes[3]);
}

// A failed lookup that found no IPv4 address gets its own message; every other nonzero result
// reports the layer's error text.
InetAddress resolveHost(const std::string& host) {
    uint32_t value = 0;
    int result = sys::resolveIPv4(host.c_str(), &value);
    if (result != 0 && sys::lookupFoundNoIPv4(result)) {
        throw IOException("gethostbyname() did not return an AF_INET address");
    }
    if (result != 0) {
        throw IOException(formatString("cannot resolve host '%s': %s", host.c_str(),
                                       sys::lookupErrorText(result)));
    }
    return InetAddress(value);
}

// The host is resolved here, so a failed lookup throws from the constructor.
SocketAddress::SocketAddress(const std::string& host, uint16_t port)
    : mAddress(resolveHost(host)), mPort(port) {}

// ---- TcpSocket ---------------------------------------------------------

TcpSocket::TcpSocket() : mHandle(sys::INVALID_SOCKET_HANDLE), mMutex(new thread::Mutex()), mState(0) {}

// An accepted handle is already connected, so both BOUND and CONNECTED start set.
TcpSocket::TcpSocket(sys::SocketHandle acceptedHandle)
    : mHandle(acceptedHandle), mMutex(new thread::Mutex()), mState(State::BOUND | State::CONNECTED) {}

TcpSocket::TcpSocket(const InetAddress& address, uint16_t port, const SocketTimeouts& timeouts)
    : TcpSocket() {
    // The timeouts must be stored before connect() because it reads connectMs and then applies
    // receiveMs.
    mTimeouts = timeouts;
    connect(address, port);
}

TcpSocket::TcpSocket(const SocketAddress& address, const SocketTimeouts& timeouts)
    : TcpSocket(address.getAddress(), address.getPort(), timeouts) {}

TcpSocket::~TcpSocket() {
    if (mHandle != sys::INVALID_SOCKET_HANDLE && !(mState & State::CLOSED)) {
        sys::closeSocket(mHandle);
    }
}

void TcpSocket::connect(const InetAddress& address, uint16_t port, int option) {
    thread::ScopedLock lock(mMutex.get());
    // Order of refusals: a nonzero option, then a closed socket, then an existing handle, which
    // accepted sockets also have.
    if (option != 0) {
        throw NotImplementedException(formatString("TcpSocket::connect option %d", option));
    }
    if (mState & State::CLOSED) {
        throw StreamClosedException();
    }
    if (mHandle != sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket is already connected");
    }
    sys::SocketHandle handle = sys::createTcpSocket();
    if (handle == sys::INVALID_SOCKET_HANDLE) {
        throwSocketError("socket");
    }
    if (sys::connectSocket(handle, address.getValue(), port, mTimeouts.connectMs) != 0) {
        int error = sys::socketError();
        // The new handle is closed and mHandle stays invalid, so a failed connect can be tried
        // again.
        sys::closeSocket(handle);
        // A timeout is reported as such only when a connect limit was set; otherwise the raw error
        // code is reported.
        if (error == sys::SOCKET_ERROR_TIMED_OUT && mTimeouts.connectMs > 0) {
            throw SocketException(formatString("connect() timed out after %d ms", mTimeouts.connectMs));
        }
        throw SocketException(formatString("connect() failed: %d", error));
    }
    mHandle = handle;
    mState |= State::BOUND | State::CONNECTED;
    applyReceiveTimeout();
}

void TcpSocket::setTimeouts(const SocketTimeouts& timeouts) {
    thread::ScopedLock lock(mMutex.get());
    // The receive limit takes effect at once on an open socket; connectMs matters only for a later
    // connect().
    mTimeouts = timeouts;
    if (mHandle != sys::INVALID_SOCKET_HANDLE && !(mState & State::CLOSED)) {
        applyReceiveTimeout();
    }
}

// Without a limit no socket option is touched, unless an earlier limit has
// to be lifted.
void TcpSocket::applyReceiveTimeout() {
    // mReceiveLimitSet records whether a limit is on the socket. Example: with receiveMs 500 the
    // option is set and the flag turns true; a later 0 still reaches setReceiveTimeout, which
    // lifts the limit and clears the flag; a further 0 returns here without touching the socket.
    if (mTimeouts.receiveMs <= 0 && !mReceiveLimitSet) {
        return;
    }
    if (sys::setReceiveTimeout(mHandle, mTimeouts.receiveMs) != 0) {
        throwSocketError("setsockopt");
    }
    mReceiveLimitSet = mTimeouts.receiveMs > 0;
}

void TcpSocket::markConnected() {
    thread::ScopedLock lock(mMutex.get());
    mState |= State::BOUND | State::CONNECTED;
}

// Notices a peer that has finished sending: readable with nothing to read.
void TcpSocket::pollState() {
    thread::ScopedLock lock(mMutex.get());
    if (mHandle == sys::INVALID_SOCKET_HANDLE || (mState & (State::CLOSED | State::INPUT_ENDED))) {
        return;
    }
    // Readable with 0 bytes pending means the peer's stream has ended; both INPUT_ENDED and
    // OUTPUT_ENDED are set then, and the early return above keeps this check from running again.
    int readable = sys::pollReadable(mHandle);
    if (readable < 0) {
        throw SocketException(formatString("select() failed: %d", sys::socketError()));
    }
    if (readable > 0) {
        int count = 0;
        if (sys::readableBytes(mHandle, &count) != 0) {
            throw SocketException(formatString("ioctlsocket() failed: %d", sys::socketError()));
        }
        if (count == 0) {
            mState |= State::INPUT_ENDED | State::OUTPUT_ENDED;
        }
    }
}

void TcpSocket::checkReadable() {
    // Callers already hold mMutex. Closed or shut-down input is tested before the missing handle,
    // so a socket closed after it connected reports closure.
    if (mState & (State::CLOSED | State::INPUT_SHUT)) {
        throw StreamClosedException();
    }
    if (mHandle == sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket not connected");
    }
}

int32_t TcpSocket::available() {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    checkReadable();
    // At end of input this returns 0 rather than throwing.
    if (mState & State::INPUT_ENDED) {
        return 0;
    }
    int count = 0;
    if (sys::readableBytes(mHandle, &count) != 0) {
        throw SocketException(formatString("ioctlsocket() failed: %d", sys::socketError()));
    }
    return count;
}

int32_t TcpSocket::receive(void* buffer, int32_t length, bool oneByte) {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    checkReadable();
    // End of input gives -1; a zero length is allowed and passed on to the layer.
    if (mState & State::INPUT_ENDED) {
        return -1;
    }
    if (length < 0) {
        throw InvalidArgumentException(formatString("negative read length %d", length));
    }
    long received = sys::receiveSome(mHandle, buffer, size_t(length));
    if (received >= 0) {
        // A receive of 0 bytes is passed back as 0 for block reads but becomes -1 for single
        // bytes, because a one-byte read must return the byte or -1.
        if (received == 0 && oneByte) {
            return -1;
        }
        return int32_t(received);
    }
    int error = sys::socketError();
    // With a receive limit set, a would-block error means the limit ran out.
    if (error == sys::SOCKET_ERROR_WOULD_BLOCK && mTimeouts.receiveMs > 0) {
        throw SocketException(formatString("recv() timed out after %d ms", mTimeouts.receiveMs));
    }
    // Polls again to tell a closed or ended stream apart from a real failure.
    pollState();
    if (mState & (State::CLOSED | State::INPUT_SHUT)) {
        throw StreamClosedException();
    }
    if (mState & State::INPUT_ENDED) {
        return -1;
    }
    throw SocketException(formatString("recv() failed: %d", error));
}

int32_t TcpSocket::read(void* buffer, int32_t length) { return receive(buffer, length, false); }

int32_t TcpSocket::read() {
    uint8_t byte = 0;
    int32_t count = receive(&byte, 1, true);
    // Returns the byte as 0 to 255, or -1 at end of stream.
    return count < 0 ? -1 : int32_t(byte);
}

// Throws EOFException if the stream ends before count bytes are skipped; a count of zero or less
// skips nothing.
void TcpSocket::skip(int32_t count) {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    checkReadable();
    if (mState & State::INPUT_ENDED) {
        throw EOFException();
    }
    std::vector<uint8_t> scratch(size_t(count > 0 ? std::min(count, SKIP_SCRATCH) : 0));
    int32_t skipped = 0;
    while (skipped < count) {
        int32_t got = read(scratch.data(), std::min(count - skipped, SKIP_SCRATCH));
        if (got < 0) {
            throw EOFException();
        }
        if (got == 0) {
            // The peer ended the stream while we waited; the next poll sees it.
            pollState();
            if (mState & State::INPUT_ENDED) {
                throw EOFException();
            }
        }
        skipped += got;
    }
}

// Nothing is buffered here, so flush only checks that the socket is open.
void TcpSocket::flush() {
    thread::ScopedLock lock(mMutex.get());
    if (mState & State::CLOSED) {
        throw StreamClosedException();
    }
}

void TcpSocket::send(const uint8_t* data, int32_t length) {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    // Order of refusals: closed or shut-down output gives StreamClosedException, a peer that ended
    // gives EOFException, then a missing handle, then a negative length.
    if (mState & (State::CLOSED | State::OUTPUT_SHUT)) {
        throw StreamClosedException();
    }
    if (mState & State::OUTPUT_ENDED) {
        throw EOFException();
    }
    if (mHandle == sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket not connected");
    }
    if (length < 0) {
        throw InvalidArgumentException(formatString("negative write length %d", length));
    }
    int32_t sent = 0;
    // Loops because sendSome may send only part of the remaining bytes.
    while (sent < length) {
        long result = sys::sendSome(mHandle, data + sent, size_t(length - sent));
        // A send that reports 0 bytes is treated as a closed connection.
        if (result == 0) {
            throw StreamClosedException();
        }
        if (result < 0) {
            int error = sys::socketError();
            pollState();
            if (mState & (State::CLOSED | State::OUTPUT_SHUT)) {
                throw StreamClosedException();
            }
            if (mState & State::OUTPUT_ENDED) {
                throw EOFException();
            }
            throw SocketException(formatString("send() failed: %d", error));
        }
        sent += int32_t(result);
    }
}

void TcpSocket::write(const void* buffer, int32_t length) {
    send(static_cast<const uint8_t*>(buffer), length);
}

void TcpSocket::write(uint8_t byte) { send(&byte, 1); }

void TcpSocket::close() {
    thread::ScopedLock lock(mMutex.get());
    if (mState & State::CLOSED) {
        return;
    }
    // CLOSED is set before closesocket, so even a failed close leaves the socket marked closed and
    // the destructor never closes it again; mHandle keeps its value.
    mState |= State::CLOSED;
    if (mHandle != sys::INVALID_SOCKET_HANDLE) {
        if (sys::closeSocket(mHandle) != 0) {
            throwSocketError("closesocket");
        }
    }
}

void TcpSocket::shutdown(sys::ShutdownDirection direction, uint32_t bit) {
    thread::ScopedLock lock(mMutex.get());
    // Repeating a shutdown in the same direction, or shutting down a closed socket, does nothing;
    // the bit is recorded only after the layer succeeds.
    if ((mState & bit) || (mState & State::CLOSED)) {
        return;
    }
    if (!(mState & State::CONNECTED) || mHandle == sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket is not connected");
    }
    if (sys::shutdownSocket(mHandle, direction) != 0) {
        throwSocketError("shutdown");
    }
    mState |= bit;
}

void TcpSocket::shutdownInput() { shutdown(sys::ShutdownDirection::RECEIVE, State::INPUT_SHUT); }

void TcpSocket::shutdownOutput() { shutdown(sys::ShutdownDirection::SEND, State::OUTPUT_SHUT); }

SocketAddress TcpSocket::getLocalAddress() {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    // An unbound socket is reported before a closed one; after close() the handle is still set, so
    // CLOSED gives StreamClosedException.
    if (!(mState & State::BOUND) || mHandle == sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket not bound");
    }
    if (mState & State::CLOSED) {
        throw StreamClosedException();
    }
    uint32_t address = 0;
    uint16_t port = 0;
    if (sys::localAddress(mHandle, &address, &port) != 0) {
        throwSocketError("getsockname");
    }
    return SocketAddress(InetAddress(address), port);
}

SocketAddress TcpSocket::getRemoteAddress() {
    thread::ScopedLock lock(mMutex.get());
    pollState();
    // A connected socket that was later closed keeps its handle and flags, so CLOSED is what turns
    // it away here.
    if (!(mState & State::CONNECTED) || mHandle == sys::INVALID_SOCKET_HANDLE) {
        throw SocketException("socket not connected");
    }
    if (mState & State::CLOSED) {
        throw StreamClosedException();
    }
    uint32_t address = 0;
    uint16_t port = 0;
    if (sys::peerAddress(mHandle, &address, &port) != 0) {
        throwSocketError("getpeername");
    }
    return SocketAddress(InetAddress(address), port);
}

// ---- TcpServerSocket ---------------------------------------------------

TcpServerSocket::TcpServerSocket(uint16_t port, int backlog, const InetAddress& address)
    : mHandle(sys::createTcpSocket()) {
    if (mHandle == sys::INVALID_SOCKET_HANDLE) {
        throwSocketError("socket");
    }
    // Any failure in bind, listen or the switch to non-blocking closes the handle and marks it
    // invalid before rethrowing, so the destructor does not close it again.
    try {
        if (sys::bindSocket(mHandle, address.getValue(), port) != 0) {
            int error = sys::socketError();
            if (error == sys::SOCKET_ERROR_ADDRESS_IN_USE) {
                // An address already in use gets its own exception, naming it as address:port.
                throw AddressInUseException(formatString("%s:%d", address.toString().c_str(), int(port)));
            }
            throw SocketException(formatString("bind() failed: %d", error));
        }
        if (sys::listenSocket(mHandle, backlog) != 0) {
            throwSocketError("listen");
        }
        // Non-blocking mode makes accept() return at once when no connection is waiting.
        if (sys::setNonBlocking(mHandle, true) != 0) {
            throwSocketError("ioctlsocket");
        }
    } catch (...) {
        sys::closeSocket(mHandle);
        mHandle = sys::INVALID_SOCKET_HANDLE;
        throw;
    }
}

TcpServerSocket::~TcpServerSocket() {
    if (mHandle != sys::INVALID_SOCKET_HANDLE) {
        sys::closeSocket(mHandle);
    }
}

ref<TcpSocket> TcpServerSocket::accept() {
    sys::SocketHandle handle = sys::acceptSocket(mHandle);
    if (handle == sys::INVALID_SOCKET_HANDLE) {
        int error = sys::socketError();
        // No pending connection is not an error: the result is an empty ref.
        if (error == sys::SOCKET_ERROR_WOULD_BLOCK) {
            return ref<TcpSocket>();
        }
        throw SocketException(formatString("accept() failed: %d", error));
    }
    // The accepted handle is set to blocking so that reads and writes on the new TcpSocket wait
    // for data; if that fails, the handle is closed before the throw.
    if (sys::setNonBlocking(handle, false) != 0) {
        int error = sys::socketError();
        sys::closeSocket(handle);
        throw SocketException(formatString("ioctlsocket() failed: %d", error));
    }
    return ref<TcpSocket>(new TcpSocket(handle));
}

uint16_t TcpServerSocket::getLocalPort() const {
    uint32_t address = 0;
    uint16_t port = 0;
    // The port is read back from the socket, so it reports whatever port the listener ended up
    // bound to.
    if (sys::localAddress(mHandle, &address, &port) != 0) {
        throwSocketError("getsockname");
    }
    return port;
}

}  // namespace tovak::io::net
