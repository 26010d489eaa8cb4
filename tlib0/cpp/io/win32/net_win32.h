// IPv4 TCP networking: addresses, host lookup, a connected stream socket that
// is an IStream, and a non-blocking listening socket.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/sockets.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::io::net {

// Starts the socket library; run by this file's static initialisation.
void net_init__();

// One IPv4 address, 4 bytes in network order.
class InetAddress {
public:
    // From the value as a socket address structure stores it (network order).
    explicit InetAddress(uint32_t value = 0);
    // Exactly 4 bytes, else InvalidArgumentException.
    InetAddress(const void* bytes, int length);

    static InetAddress getLoopback();

    uint32_t getValue() const;
    void getBytes(void* out, unsigned length) const;
    std::string toString() const;

    bool operator==(const InetAddress& other) const { return getValue() == other.getValue(); }

private:
    uint8_t mBytes[4];
};

// The first IPv4 address of a host name; io::IOException when there is none.
InetAddress resolveHost(const std::string& host);

class SocketAddress {
public:
    SocketAddress() : mPort(0) {}
    SocketAddress(const InetAddress& address, uint16_t port) : mAddress(address), mPort(port) {}
    // Resolves the host; lookup failures propagate.
    SocketAddress(const std::string& host, uint16_t port);

    const InetAddress& getAddress() const { return mAddress; }
    uint16_t getPort() const { return mPort; }

private:
    InetAddress mAddress;
    uint16_t mPort;  // host order
};

// Optional time limits of a socket, in milliseconds; 0 waits as long as the
// system does. A connect that runs out throws SocketException
// "connect() timed out after %d ms", a receive "recv() timed out after %d ms".
struct SocketTimeouts {
    int connectMs = 0;
    int receiveMs = 0;
};

class TcpSocket : public IStream, public SimpleIObject {
public:
    struct State {
        enum t : uint32_t {
            BOUND = 0x01,
            CLOSED = 0x02,
            CONNECTED = 0x04,
            INPUT_SHUT = 0x08,
            OUTPUT_SHUT = 0x10,
            INPUT_ENDED = 0x20,
            OUTPUT_ENDED = 0x40,
        };
    };

    TcpSocket();
    explicit TcpSocket(platform::sys::SocketHandle acceptedHandle);
    TcpSocket(const InetAddress& address, uint16_t port, const SocketTimeouts& timeouts = SocketTimeouts());
    explicit TcpSocket(const SocketAddress& address, const SocketTimeouts& timeouts = SocketTimeouts());
    // A socket still open is closed.
    ~TcpSocket() override;

    // Creates the socket and connects it. Every caller passes option 0; any
    // other option throws NotImplementedException.
    void connect(const InetAddress& address, uint16_t port, int option = 0);
    // Limits for the next connect and for every receive; may be set at any
    // time before the operation they limit.
    void setTimeouts(const SocketTimeouts& timeouts);
    const SocketTimeouts& getTimeouts() const { return mTimeouts; }

    void shutdownInput();
    void shutdownOutput();
    SocketAddress getLocalAddress();
    SocketAddress getRemoteAddress();
    void markConnected();

    uint32_t getState() const { return mState; }
    platform::sys::SocketHandle getHandle() const { return mHandle; }

    int32_t available() override;
    int32_t read(void* buffer, int32_t length) override;
    int32_t read() override;
    void skip(int32_t count) override;
    void flush() override;
    void write(const void* buffer, int32_t length) override;
    void write(uint8_t byte) override;
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }

private:
    void pollState();
    void checkReadable();
    int32_t receive(void* buffer, int32_t length, bool oneByte);
    void send(const uint8_t* data, int32_t length);
    void shutdown(platform::sys::ShutdownDirection direction, uint32_t bit);
    void applyReceiveTimeout();

    platform::sys::SocketHandle mHandle;
    ref<thread::Mutex> mMutex;
    uint32_t mState;
    SocketTimeouts mTimeouts;
    bool mReceiveLimitSet = false;
};

class TcpServerSocket : public SimpleIObject {
public:
    explicit TcpServerSocket(uint16_t port, int backlog = 10, const InetAddress& address = InetAddress());
    ~TcpServerSocket() override;

    // The next waiting connection, blocking; null when none is waiting.
    ref<TcpSocket> accept();
    // The port bound, useful after binding port 0.
    uint16_t getLocalPort() const;
    platform::sys::SocketHandle getHandle() const { return mHandle; }

private:
    platform::sys::SocketHandle mHandle;
};

}  // namespace tovak::io::net
