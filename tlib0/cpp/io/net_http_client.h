// A small HTTP/1.1 client over the TCP sockets: addresses (URI), requests,
// connections that send one request at a time, and responses that are
// streams over the reply's body. Requests are written with LF line ends and
// carry only the headers they were given.
//
// Replies are read defensively: the reply head is bounded (a line of more
// than 8192 bytes or more than 100 header lines is a ParseException), a
// status line without a code and an unusable Content-Length are
// ParseExceptions, and a body that ends before its Content-Length is an
// io::EOFException.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/io/tepath.h"
#include "tlib0/cpp/io/win32/net_win32.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/task.h"

namespace tovak::io::net {

// 21 for "ftp", 80 for "http", 443 for "https"; -1 for anything else.
int32_t defaultPortForScheme(const std::string& scheme);

std::string percentDecode(const std::string& text);
std::string percentEncode(const std::string& text);

class URI : public SimpleIObject {
public:
    // Throws InvalidArgumentException "cannot parse port from '%s'".
    explicit URI(const std::string& text);

    const std::string& getScheme() const { return mScheme; }
    const std::string& getHost() const { return mHost; }
    // The written port, else the scheme's default, as 16 bits.
    uint16_t getPort() const;
    bool usesDefaultPort() const { return mPort == -1; }
    const std::string& getPath() const { return mPath; }
    const std::string& getQuery() const { return mQuery; }
    const std::string& getAuthority() const { return mAuthority; }
    std::string toString() const { return mText; }
    const std::string& getText() const { return mText; }
    bool isLocal() const { return mHost == "localhost" || mHost == "127.0.0.1"; }
    std::map<std::string, std::string> getQueryParameters() const;

    // The path and query as a request target; "/" when both are empty.
    std::string getRequestTarget() const;
    // The value of a request's "Host" header: the host, and ":port" when the
    // address names a port other than its scheme's default.
    std::string getHostHeader() const;

private:
    std::string mScheme;
    std::string mHost;
    int32_t mPort;
    std::string mPath;
    std::string mQuery;
    std::string mAuthority;
    std::string mText;
};

namespace http_client {

typedef std::map<std::string, std::string> HeaderMap;

// The longest line of a reply head, line feed included, and the most header
// lines a reply may have.
constexpr size_t MAX_HEAD_LINE = 8192;
constexpr int MAX_HEADER_LINES = 100;
constexpr uint32_t RESPONSE_BUFFER_SIZE = 32768;

class HttpRequest : public SimpleIObject {
public:
    HttpRequest() {}

    void setMethodAndPath(const std::string& method, const std::string& path);
    void setHeader(const std::string& name, const std::string& value);
    void setHeaders(const HeaderMap& headers) { mHeaders = headers; }

    const std::string& getMethod() const { return mMethod; }
    const std::string& getPath() const { return mPath; }
    const HeaderMap& getHeaders() const { return mHeaders; }

private:
    std::string mMethod;
    std::string mPath;
    HeaderMap mHeaders;
};

class HttpResponse;

// Sends requests one after another over one stream. The connection holds its
// current response until that has been read to its end; the response does
// not hold the connection, so dropping both frees both.
class HttpConnection : public SimpleIObject {
public:
    explicit HttpConnection(const SocketAddress& address, const SocketTimeouts& timeouts = SocketTimeouts());
    explicit HttpConnection(const ref<IStream>& stream);
    ~HttpConnection() override;

    // Writes the request and returns its response, of which nothing is read
    // yet. A closed connection throws io::StreamClosedException; one whose
    // current response is unfinished InvalidStateException "not ready to
    // handle a request". A method, target or header holding a line break or
    // NUL throws InvalidArgumentException and writes nothing.
    ref<HttpResponse> send(const ref<HttpRequest>& request);
    // A GET of the address's path and query with the one header "Host"
    // (getHostHeader: a port other than the default is kept).
    ref<HttpResponse> get(const URI& address);
    bool isReady();
    void close();
    bool isClosed() const { return mClosed; }

    const ref<IStream>& getStream() const { return mStream; }

private:
    friend class HttpResponse;

    ref<IStream> mStream;
    ref<StreamReader> mReader;
    ref<HttpResponse> mCurrent;
    bool mClosed;
};

class HttpResponse : public IStream, public SimpleIObject {
public:
    HttpResponse(HttpConnection* connection, const ref<HttpRequest>& request, const ref<StreamReader>& reader);

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    int32_t read() override;
    void skip(int count) override;
    // Discards the rest of the body; the connection stays open.
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

    int32_t getStatusCode();
    const std::string& getStatusLine();
    const std::string& getReasonPhrase();
    const HeaderMap& getHeaders();
    // -1 when the reply has none; 0 for a HEAD request.
    int32_t getContentLength();
    uint32_t getBytesRead() const { return mBytesDelivered; }
    bool isFinished();
    void skipRest();
    bool isClosed() const { return mClosed; }

    const ref<HttpRequest>& getRequest() const { return mRequest; }
    // The connection that sent the request; null once it is gone.
    HttpConnection* getConnection() const { return mConnection; }

private:
    friend class HttpConnection;

    void parseHead();
    std::string readHeadLine();
    void checkOpen();
    bool hasContentLength() const { return mContentLength != UINT32_MAX; }
    uint32_t remaining() const { return mContentLength - mBytesDelivered; }
    uint32_t buffered() const { return mFillEnd - mReadPos; }
    bool refill();
    void discardRest();

    HttpConnection* mConnection;
    ref<HttpRequest> mRequest;
    ref<StreamReader> mReader;
    ref<Buffer> mBuffer;
    uint32_t mFillEnd;
    uint32_t mReadPos;
    HeaderMap mHeaders;
    std::string mStatusLine;
    int32_t mStatusCode;
    std::string mReasonPhrase;
    uint32_t mBytesDelivered;
    uint32_t mContentLength;
    bool mClosed;
    // A head that failed after its status line leaves the reply unreadable;
    // every later use throws the same exception.
    bool mHeadBroken;
    std::exception_ptr mHeadFailure;
};

// A remote resource as a read-only, seekable stream: a HEAD request learns
// its size and entity tag, ranged GET requests fetch what is read. A range
// that fails (a reply other than 206, a short or broken reply, a network
// failure) is requested again over a new connection, at most MAX_RANGE_RETRIES
// times in a row before io::IOException "http request failed: %s". A range
// whose entity tag differs from the one seen before means the resource has
// changed under the reader: ResourceChangedException, never mixed content.
TE_DEFINE_EXCEPTION(ResourceChangedException, IOException, "tovak::io::net::http_client::ResourceChangedException");

class HttpSeekableStream : public IStream, public SimpleIObject {
public:
    static constexpr int MAX_RANGE_RETRIES = 3;

    explicit HttpSeekableStream(const ref<URI>& address, const SocketTimeouts& timeouts = SocketTimeouts());
    ~HttpSeekableStream() override;

    int32_t getSize() const { return mSize; }
    const std::string& getEntityTag() const { return mEntityTag; }

    int32_t available() override;
    int32_t read(void* buffer, int length) override;
    // Not offered: throws NotImplementedException.
    int32_t read() override;
    void skip(int count) override;
    void seek(int offset, SeekMode::t mode) override;
    int32_t tell() override { return mPosition; }
    void close() override;
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return true; }

private:
    ref<HttpRequest> makeRequest(const std::string& method) const;
    void requestRange(int length);
    void dropConnection();
    // Finishes the current reply so that the connection takes the next
    // request; a reply that cannot be finished takes the connection with it.
    void finishResponse();
    void moveTo(int64_t position);

    ref<URI> mAddress;
    SocketAddress mPeer;
    SocketTimeouts mTimeouts;
    ref<HttpConnection> mConnection;
    ref<HttpResponse> mResponse;
    std::string mEntityTag;
    int32_t mSize;
    int32_t mPosition;
    bool mClosed;
    // Body bytes the current reply has delivered.
    int32_t mResponseDelivered;
};

// Copies a remote resource through a seekable HTTP stream into a temporary
// file of a file system, reporting its progress, then renames the file to
// the destination, replacing what is there. complete() runs the download on
// the calling thread; runTaskInThread runs it in the background. A failure
// is logged, stored in the task state (failed) and thrown on; the
// destination is then untouched and the temporary file is removed.
class HttpDownloadTask : public task::TaskImplMixin, public SimpleIObject {
public:
    static constexpr int COPY_PIECE = 16384;
    // The progress total when the size is unknown.
    static constexpr unsigned UNKNOWN_SIZE_TOTAL = 1048576;

    HttpDownloadTask(const ref<URI>& address, const ref<IFileSystem>& fileSystem, const tepath& destination,
                     const SocketTimeouts& timeouts = SocketTimeouts());
    ~HttpDownloadTask() override;

    void complete() override;

    // Null until the download runs.
    ref<StreamInputProgressTask> getProgressTask() const { return mProgressTask; }

private:
    void download();
    void onProgress();

    ref<URI> mAddress;
    ref<IFileSystem> mFileSystem;
    tepath mDestination;
    SocketTimeouts mTimeouts;
    ref<StreamInputProgressTask> mProgressTask;
};

// Parses a Content-Length value: decimal digits only, at most 2147483647;
// anything else throws ParseException "invalid Content-Length: '%s'".
int32_t parseContentLength(const std::string& value);

}  // namespace http_client
}  // namespace tovak::io::net
