/*
 * Tests the TCP socket layer over loopback. It covers IPv4 address forms and their argument
 * checks, name resolution, byte exchange, end-of-stream and shutdown states, errors on an
 * unconnected socket, refused and timed-out connects, port conflicts and receive time limits.
 * SocketPair listens on a port the system picks, connects a client, and takes the server's end
 * through acceptWithin. acceptWithin polls, because accept returns null when no connection is
 * waiting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tlib0/net_test_support.h"
#include "tlib0/cpp/io/win32/net_win32.h"

using namespace tovak;
using namespace tovak::io::net;
using tovak::testing::acceptWithin;

namespace {

// A connected pair over the loopback: the client and the server's end.
struct SocketPair {
    // Port 0 lets the system choose a free port, which getLocalPort then reports.
    SocketPair() : server(new TcpServerSocket(0, 10, InetAddress::getLoopback())) {
        port = server->getLocalPort();
        // The first SocketTimeouts field limits connect and the second limits each receive, in
        // milliseconds, as the time-limit tests show.
        client = new TcpSocket(InetAddress::getLoopback(), port, SocketTimeouts{2000, 2000});
        peer = acceptWithin(server, 5000);
        // No connect limit on the accepted end, but a 2 s receive limit, so a read that gets
        // nothing fails instead of hanging the test.
        peer->setTimeouts(SocketTimeouts{0, 2000});
    }
    ref<TcpServerSocket> server;
    uint16_t port = 0;
    ref<TcpSocket> client;
    ref<TcpSocket> peer;
};

}  // namespace

TEST(Net, InetAddressForms) {
    EXPECT_EQ(InetAddress::getLoopback().toString(), "127.0.0.1");
    const uint8_t bytes[4] = {10, 0, 0, 1};
    InetAddress a(bytes, 4);
    EXPECT_EQ(a.toString(), "10.0.0.1");
    EXPECT_EQ(InetAddress(a.getValue()).toString(), "10.0.0.1");
    EXPECT_EQ(InetAddress().toString(), "0.0.0.0");
    uint8_t out[4] = {};
    a.getBytes(out, 4);
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);

    try {
        InetAddress(bytes, 16);
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Only IPv4 addresses are supported");
    }
    try {
        a.getBytes(out, 3);
        FAIL();
    } catch (const ArrayIndexOutOfBoundsException& e) {
        EXPECT_EQ(e.getMessage(), "4 bytes required");
    }
}

TEST(Net, ResolveHost) {
    EXPECT_EQ(resolveHost("localhost").toString(), "127.0.0.1");
    EXPECT_EQ(resolveHost("127.0.0.1").toString(), "127.0.0.1");
    SocketAddress sa("localhost", 80);
    EXPECT_EQ(sa.getAddress().toString(), "127.0.0.1");
    EXPECT_EQ(sa.getPort(), 80);
    EXPECT_THROW(resolveHost("no-such-host.invalid"), io::IOException);
}

TEST(Net, ConnectedPairExchangesBytesAndAddresses) {
    SocketPair p;
    EXPECT_EQ(p.client->getRemoteAddress().getPort(), p.port);
    EXPECT_EQ(p.client->getRemoteAddress().getAddress().toString(), "127.0.0.1");
    EXPECT_EQ(p.client->getLocalAddress().getPort(), p.peer->getRemoteAddress().getPort());
    EXPECT_EQ(p.peer->getLocalAddress().getPort(), p.port);
    // The state is a bit set; a freshly connected client has exactly BOUND and CONNECTED.
    EXPECT_EQ(p.client->getState(), uint32_t(TcpSocket::State::BOUND | TcpSocket::State::CONNECTED));

    p.client->write("hello", 5);
    p.client->write(uint8_t('!'));
    p.client->flush();
    char buffer[16] = {};
    p.peer->readFully(buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "hello!");

    // Only the last of 200000 bytes differs, so reading 'y' right after skip(199999) shows the
    // skip consumed exactly that many.
    std::string big(200000, 'x');
    big[199999] = 'y';
    p.peer->write(big.data(), int(big.size()));
    p.client->skip(199999);
    EXPECT_EQ(p.client->read(), 'y');
}

TEST(Net, PeerThatFinishedSendingEndsInputAndOutput) {
    SocketPair p;
    p.peer->write("ab", 2);
    // Bytes sent before close still arrive. The peer's end then makes reads return -1 and sets
    // both ENDED bits. write and skip throw EOFException, while this socket's own shutdown or
    // close gives StreamClosedException instead.
    p.peer->close();
    char buffer[4];
    // What was sent before the end is still delivered.
    p.client->readFully(buffer, 2);
    EXPECT_EQ(p.client->available(), 0);
    EXPECT_EQ(p.client->read(buffer, 4), -1);
    EXPECT_EQ(p.client->read(), -1);
    EXPECT_TRUE(p.client->getState() & TcpSocket::State::INPUT_ENDED);
    EXPECT_TRUE(p.client->getState() & TcpSocket::State::OUTPUT_ENDED);
    EXPECT_THROW(p.client->write("x", 1), io::EOFException);
    EXPECT_THROW(p.client->skip(1), io::EOFException);
}

TEST(Net, CloseAndShutdown) {
    SocketPair p;
    p.client->shutdownOutput();
    EXPECT_THROW(p.client->write(uint8_t(1)), io::StreamClosedException);
    // The peer sees the end of our output.
    EXPECT_EQ(p.peer->read(), -1);

    p.client->shutdownInput();
    p.client->shutdownInput();  // already shut: nothing happens
    EXPECT_THROW(p.client->read(), io::StreamClosedException);

    p.client->close();
    p.client->close();  // second close does not touch the handle again
    // shutdownInput after close does not throw.
    p.client->shutdownInput();
    EXPECT_THROW(p.client->available(), io::StreamClosedException);
    EXPECT_THROW(p.client->flush(), io::StreamClosedException);
    EXPECT_THROW(p.client->write("x", 1), io::StreamClosedException);
    // Seeking throws StreamAccessException, not StreamClosedException.
    EXPECT_THROW(p.client->seek(0, io::SeekMode::BEGIN), io::StreamAccessException);
}

TEST(Net, UnconnectedSocket) {
    ref<TcpSocket> s(new TcpSocket());
    // A default-constructed socket has no state bits set.
    EXPECT_EQ(s->getState(), 0u);
    struct Case {
        void (*call)(TcpSocket&);
        const char* message;
    } cases[] = {
        {[](TcpSocket& t) { t.shutdownInput(); }, "socket is not connected"},
        {[](TcpSocket& t) { t.shutdownOutput(); }, "socket is not connected"},
        {[](TcpSocket& t) { t.getLocalAddress(); }, "socket not bound"},
        {[](TcpSocket& t) { t.getRemoteAddress(); }, "socket not connected"},
    };
    for (const Case& c : cases) {
        try {
            c.call(*s);
            ADD_FAILURE() << c.message;
        } catch (const SocketException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
    EXPECT_THROW(s->connect(InetAddress::getLoopback(), 1, 1), NotImplementedException);
}

TEST(Net, ConnectRefused) {
    uint16_t port;
    {
        // The server is destroyed when the block ends, so nothing listens on the port and the
        // connect is refused.
        TcpServerSocket server(0, 10, InetAddress::getLoopback());
        port = server.getLocalPort();
    }
    try {
        TcpSocket s(InetAddress::getLoopback(), port);
        FAIL();
    } catch (const SocketException& e) {
        EXPECT_EQ(e.getMessage().rfind("connect() failed: ", 0), 0u) << e.getMessage();
    }
}

TEST(Net, ServerSocketBindAndAccept) {
    ref<TcpServerSocket> server(new TcpServerSocket(0));
    uint16_t port = server->getLocalPort();
    // accept does not block.
    EXPECT_FALSE(server->accept());  // nobody waiting: null at once
    try {
        TcpServerSocket second(port);
        FAIL();
    } catch (const AddressInUseException& e) {
        EXPECT_EQ(e.getMessage(), "0.0.0.0:" + std::to_string(port));
    }
    ref<TcpSocket> client(new TcpSocket(InetAddress::getLoopback(), port));
    ref<TcpSocket> accepted = acceptWithin(server, 5000);
    EXPECT_EQ(accepted->getState(), uint32_t(TcpSocket::State::BOUND | TcpSocket::State::CONNECTED));
}

TEST(Net, DestroyingAnOpenSocketClosesIt) {
    SocketPair p;
    // Dropping the only ref destroys the client socket.
    p.client = nullptr;
    // The peer sees the end rather than waiting for its receive limit.
    EXPECT_EQ(p.peer->read(), -1);
}

TEST(Net, ReceiveTimeLimit) {
    SocketPair p;
    p.client->setTimeouts(SocketTimeouts{0, 200});
    try {
        p.client->read();
        FAIL();
    } catch (const SocketException& e) {
        EXPECT_EQ(e.getMessage(), "recv() timed out after 200 ms");
    }
    // The socket stays usable.
    p.peer->write(uint8_t(7));
    EXPECT_EQ(p.client->read(), 7);
}

TEST(Net, ConnectTimeLimit) {
    // A listener that never accepts and whose queue is full drops further
    // connection attempts, so a connect waits until its limit.
    ref<TcpServerSocket> server(new TcpServerSocket(0, 0, InetAddress::getLoopback()));
    uint16_t port = server->getLocalPort();
    std::vector<ref<TcpSocket>> queued;
    std::string message;
    // Up to 16 attempts, stopping at the first that fails. Connected sockets stay in queued so
    // their connections keep the queue full.
    for (int i = 0; i < 16 && message.empty(); ++i) {
        try {
            queued.push_back(new TcpSocket(InetAddress::getLoopback(), port, SocketTimeouts{300, 0}));
        } catch (const SocketException& e) {
            message = e.getMessage();
        }
    }
    EXPECT_EQ(message, "connect() timed out after 300 ms");
}
