/*
 * Parses URIs and runs HTTP/1.1 over one stream per HttpConnection. send writes a request head,
 * and the HttpResponse it returns reads the reply head lazily from the shared StreamReader, then
 * yields body bytes bounded by Content-Length so that the next reply stays unread. A connection
 * holds at most one pending response; isReady releases it once its body is consumed.
 * HttpSeekableStream learns a resource's size and ETag with HEAD, then serves each read with a
 * Range GET, retrying over new connections. HttpDownloadTask copies such a stream through a
 * progress task into a temporary file, then renames it onto the destination.
 */
#include "tlib0/cpp/io/net_http_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::io::net {

// Any other scheme, the empty one included, gives -1.
int32_t defaultPortForScheme(const std::string& scheme) {
    if (scheme == "ftp") {
        return 21;
    }
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return -1;
}

namespace {
// strchr would also match the terminating NUL, which is why isHexDigit rejects '\0' first.
const char HEX_DIGITS[] = "ABCDEFabcdef0123456789";
// Bytes that percentEncode copies unchanged.
const char UNRESERVED[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()";

bool isHexDigit(char c) { return c != '\0' && std::strchr(HEX_DIGITS, c) != nullptr; }
}  // namespace

// Only a '%' followed by two hex digits is decoded; any other '%' is copied as is. For example,
// "a%2Fb" gives "a/b", and "50%" stays "50%".
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            unsigned value = 0;
            // %02x reads at most the two digits already checked, in either case.
            std::sscanf(text.c_str() + i + 1, "%02x", &value);
            out += char(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every byte outside UNRESERVED, each byte of a multi-byte UTF-8 character included, becomes '%'
// and two lowercase hex digits. A space gives "%20", and '/' gives "%2f".
std::string percentEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The '\0' test is needed because strchr matches the terminator.
        if (c != '\0' && std::strchr(UNRESERVED, c)) {
            out += char(c);
        } else {
            out += formatString("%%%02x", unsigned(c));
        }
    }
    return out;
}

URI::URI(const std::string& text) : mPort(-1) {
    size_t at = 0;
    // The first ':' anywhere is taken as the end of the scheme, so "a/b:c" gets scheme "a/b" and
    // path "c".
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        mScheme = text.substr(0, colon);
        at = colon + 1;
    }
    bool hasPath = true;
    size_t pathStart = at;
    // An authority exists only when "//" follows, and it runs to the next '/' or '?'. With neither
    // present, the rest is all authority and there is no path or query.
    if (text.compare(at, 2, "//") == 0) {
        size_t authorityStart = at + 2;
        size_t end = text.find_first_of("/?", authorityStart);
        if (end == std::string::npos) {
            mAuthority = text.substr(authorityStart);
            hasPath = false;
        } else {
            mAuthority = text.substr(authorityStart, end - authorityStart);
            pathStart = end;
        }
    }
    if (!mAuthority.empty()) {
        // sscanf needs a leading number and ignores what follows it: "h:80x" gives port 80, while
        // "h:" and "h:x" throw.
        size_t portColon = mAuthority.find(':');
        if (portColon == std::string::npos) {
            mHost = mAuthority;
        } else {
            mHost = mAuthority.substr(0, portColon);
            std::string portText = mAuthority.substr(portColon + 1);
            int port = 0;
            if (std::sscanf(portText.c_str(), "%d", &port) != 1) {
                throw InvalidArgumentException(formatString("cannot parse port from '%s'", portText.c_str()));
            }
            mPort = port;
        }
    }
    if (hasPath) {
        size_t question = text.find('?', pathStart);
        if (question == std::string::npos) {
            mPath = text.substr(pathStart);
        } else {
            mPath = text.substr(pathStart, question - pathStart);
            mQuery = text.substr(question);
            // A bare '?' counts as no query, so the rebuilt text drops it.
            if (mQuery == "?") {
                mQuery.clear();
            }
        }
    }
    // mText is rebuilt from the parts, so it can differ from the input text.
    if (!mScheme.empty()) {
        mText += mScheme + ":";
    }
    if (!mAuthority.empty()) {
        mText += "//" + mAuthority;
    }
    mText += mPath + mQuery;
}

// The scheme's default is used when no port was given. Only the low 16 bits are kept, so a parsed
// 65616 gives 80.
uint16_t URI::getPort() const {
    int32_t port = mPort != -1 ? mPort : defaultPortForScheme(mScheme);
    return uint16_t(uint32_t(port) & 0xffff);
}

// Splits mQuery at each '?' or '&' after its first character. Each piece is name=value, or a bare
// name with an empty value, and both are percent-decoded. Empty names are skipped, and a later
// duplicate overwrites an earlier one: "?a=1&b&a=3" gives a=3 and b="".
std::map<std::string, std::string> URI::getQueryParameters() const {
    std::map<std::string, std::string> parameters;
    if (mQuery.empty()) {
        return parameters;
    }
    std::string rest = mQuery;
    for (;;) {
        size_t separator = rest.find_first_of("?&", 1);
        std::string piece = rest.substr(1, separator == std::string::npos ? std::string::npos : separator - 1);
        size_t equals = piece.find('=');
        std::string name = piece.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
        if (!name.empty()) {
            parameters[percentDecode(name)] = percentDecode(value);
        }
        if (separator == std::string::npos) {
            break;
        }
        // rest keeps its leading separator, which the next substr(1) strips. A trailing '&' leaves
        // an empty piece, which is skipped.
        rest = rest.substr(separator);
        if (rest.empty()) {
            break;
        }
    }
    return parameters;
}

// An empty target becomes "/", and a query with no path gets a leading "/": "?x=1" gives "/?x=1".
std::string URI::getRequestTarget() const {
    std::string target = mPath + mQuery;
    if (target.empty() || target[0] == '?') {
        target = "/" + target;
    }
    return target;
}

// The port is added only when one was given and differs from the scheme's default: http on 8080
// gives "h:8080", and on 80 just "h".
std::string URI::getHostHeader() const {
    if (mPort == -1 || mPort == defaultPortForScheme(mScheme)) {
        return mHost;
    }
    return formatString("%s:%d", mHost.c_str(), int(getPort()));
}

namespace http_client {

namespace {

// Looks for CR, LF and NUL. The explicit length 3 keeps the NUL in the set, which the C string
// alone would drop.
bool holdsLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Rejects text that would break or end a request line early, before any byte is written.
void checkRequestText(const std::string& what, const std::string& text) {
    if (holdsLineBreak(text)) {
        throw InvalidArgumentException(formatString("line break in HTTP request %s", what.c_str()));
    }
}

std::string quoteForMessage(const std::string& text) {
    // Messages carry at most the start of a hostile line.
    return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

}  // namespace

// After trimming, only ASCII digits are accepted, at most 10 of them so that the sum fits in
// uint64_t, with a value up to INT32_MAX. "+5", "1 2" and "2147483648" all throw ParseException.
int32_t parseContentLength(const std::string& value) {
    std::string text = trim(value);
    bool valid = !text.empty() && text.size() <= 10 &&
                 std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    uint64_t number = 0;
    if (valid) {
        for (char c : text) {
            number = number * 10 + uint64_t(c - '0');
        }
        valid = number <= uint64_t(INT32_MAX);
    }
    if (!valid) {
        throw ParseException(formatString("invalid Content-Length: '%s'", quoteForMessage(text).c_str()));
    }
    return int32_t(number);
}

// ---- HttpRequest -------------------------------------------------------

void HttpRequest::setMethodAndPath(const std::string& method, const std::string& path) {
    mMethod = method;
    mPath = path;
}

// Setting a name again replaces its earlier value.
void HttpRequest::setHeader(const std::string& name, const std::string& value) { mHeaders[name] = value; }

// ---- HttpConnection ----------------------------------------------------

HttpConnection::HttpConnection(const SocketAddress& address, const SocketTimeouts& timeouts)
    : HttpConnection(ref<IStream>(new TcpSocket(address, timeouts))) {}

namespace {
// Checks the stream before the initializers use it, so a null stream throws instead of a reader
// being built on it.
const ref<IStream>& requireStream(const ref<IStream>& stream) {
    if (!stream) {
        throw NullPointerException("HttpConnection: no stream");
    }
    return stream;
}
}  // namespace

HttpConnection::HttpConnection(const ref<IStream>& stream)
    : mStream(requireStream(stream)), mReader(new StreamReader(stream)), mClosed(false) {}

// Clears the pending response's back pointer so that it never reaches a destroyed connection.
HttpConnection::~HttpConnection() {
    if (mCurrent) {
        mCurrent->mConnection = nullptr;
    }
}

// Ready means no response is pending. A pending response first has its head read if needed, which
// may block and may throw a head failure. It is then released only once its body is fully
// consumed, so unread body bytes keep the connection busy.
bool HttpConnection::isReady() {
    if (mCurrent) {
        if (mCurrent->mStatusCode == -1 && !mCurrent->mHeadBroken) {
            mCurrent->parseHead();
        }
        if (mCurrent->isFinished()) {
            mCurrent->mConnection = nullptr;
            mCurrent = nullptr;
        }
    }
    return !mCurrent;
}

// Requests go out one at a time: a pending response must be finished first, or
// InvalidStateException is thrown. Every part is checked for line breaks before anything is
// written, so a rejected request leaves the stream untouched.
ref<HttpResponse> HttpConnection::send(const ref<HttpRequest>& request) {
    if (mClosed) {
        throw StreamClosedException();
    }
    if (!isReady()) {
        throw InvalidStateException("not ready to handle a request");
    }
    checkRequestText("method", request->getMethod());
    checkRequestText("target", request->getPath());
    for (const auto& [name, value] : request->getHeaders()) {
        checkRequestText("header", name);
        checkRequestText("header", value);
    }
    // Lines end with a bare LF, and an empty line ends the head. flush pushes the head out before
    // the response is created.
    std::string line = formatString("%s %s HTTP/1.1\n", request->getMethod().c_str(), request->getPath().c_str());
    mStream->write(line.data(), int(line.size()));
    for (const auto& [name, value] : request->getHeaders()) {
        line = formatString("%s: %s\n", name.c_str(), value.c_str());
        mStream->write(line.data(), int(line.size()));
    }
    mStream->write("\n", 1);
    mStream->flush();
    // The new response becomes the pending one and shares the connection's reader, so its reply is
    // read right after the previous body.
    mCurrent = new HttpResponse(this, request, mReader);
    return mCurrent;
}

// A GET whose only header is Host, both taken from the URI.
ref<HttpResponse> HttpConnection::get(const URI& address) {
    if (mClosed) {
        throw StreamClosedException();
    }
    ref<HttpRequest> request(new HttpRequest());
    request->setMethodAndPath("GET", address.getRequestTarget());
    request->setHeader("Host", address.getHostHeader());
    return send(request);
}

// The pending response is detached first. mStream is cleared before close, so a second call does
// nothing to it, and the connection counts as closed even if close throws.
void HttpConnection::close() {
    mClosed = true;
    if (mCurrent) {
        mCurrent->mConnection = nullptr;
        mCurrent = nullptr;
    }
    if (mStream) {
        ref<IStream> stream = mStream;
        mStream = nullptr;
        stream->close();
    }
}

// ---- HttpResponse ------------------------------------------------------

HttpResponse::HttpResponse(HttpConnection* connection, const ref<HttpRequest>& request,
                           const ref<StreamReader>& reader)
    : mConnection(connection),
      mRequest(request),
      mReader(reader),
      mBuffer(new Buffer(RESPONSE_BUFFER_SIZE)),
      mFillEnd(0),
      mReadPos(0),
      mStatusCode(-1),
      mBytesDelivered(0),
      mContentLength(UINT32_MAX),
      mClosed(false),
      mHeadBroken(false) {}

// One line of the head, its line feed included, at most MAX_HEAD_LINE bytes.
std::string HttpResponse::readHeadLine() {
    // Bytes are taken one at a time so that nothing past the line is consumed. End of input with
    // nothing read throws EOFException; after a partial line, that line is returned without a line
    // feed. A line reaching MAX_HEAD_LINE bytes with no feed throws ParseException.
    std::string line;
    for (;;) {
        int32_t c = mReader->read();
        if (c < 0) {
            if (line.empty()) {
                throw EOFException("connection closed before the reply head ended");
            }
            return line;
        }
        if (line.size() >= MAX_HEAD_LINE) {
            throw ParseException(formatString("HTTP reply line longer than %d bytes", int(MAX_HEAD_LINE)));
        }
        line += char(c);
        if (c == '\n') {
            return line;
        }
    }
}

// The head is read once: the status line, then header lines up to an empty one. A failure among
// the headers is stored and rethrown on every later call, so the getters never read body bytes as
// a head. A failure in the status line is thrown without being stored.
void HttpResponse::parseHead() {
    if (mHeadBroken) {
        std::rethrow_exception(mHeadFailure);
    }
    if (mStatusCode != -1) {
        return;
    }
    std::string raw = readHeadLine();
    std::string statusLine = trim(raw);
    int code = -1;
    size_t space = statusLine.find(' ');
    // The raw line must start with "HTTP/" and contain a space. The code must be exactly three
    // digits, at least 100, followed by the end or a space. "HTTP/1.1 404 Not Found" gives 404
    // with reason "Not Found"; "HTTP/1.1 99" and "HTTP/1.1 2000" fail.
    if (raw.compare(0, 5, "HTTP/") == 0 && space != std::string::npos) {
        const char* digits = statusLine.c_str() + space + 1;
        char* end = nullptr;
        long value = std::strtol(digits, &end, 10);
        if (end - digits == 3 && (*end == '\0' || *end == ' ') && value >= 100) {
            code = int(value);
        }
    }
    if (code == -1) {
        throw ParseException(formatString("invalid HTTP Status-Line: '%s'", quoteForMessage(statusLine).c_str()));
    }
    std::string reason;
    size_t second = statusLine.find(' ', space + 1);
    if (second != std::string::npos) {
        reason = statusLine.substr(second + 1);
    }
    try {
        HeaderMap headers;
        int lines = 0;
        for (;;) {
            std::string line = trim(readHeadLine());
            if (line.empty()) {
                break;
            }
            // The count cap makes an endless head fail instead of growing without bound.
            if (++lines > MAX_HEADER_LINES) {
                throw ParseException(formatString("more than %d HTTP header lines", MAX_HEADER_LINES));
            }
            size_t colon = line.find(':');
            // A line with no colon is kept as a name with an empty value; a repeated name keeps
            // its last value.
            if (colon == std::string::npos) {
                headers[line] = "";
            } else {
                headers[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
            }
        }
        // UINT32_MAX marks an unknown length, and the body then runs until the connection ends.
        uint32_t contentLength = UINT32_MAX;
        auto found = headers.find("Content-Length");
        if (found != headers.end()) {
            contentLength = uint32_t(parseContentLength(found->second));
        }
        // A HEAD reply has no body whatever its Content-Length says, so the response is finished
        // at once.
        if (mRequest->getMethod() == "HEAD") {
            contentLength = 0;
        }
        // Headers and length are stored only after the whole head has parsed, and the status
        // fields after that, so mStatusCode stays -1 on failure.
        mHeaders = headers;
        mContentLength = contentLength;
    } catch (const Exception&) {
        mHeadBroken = true;
        mHeadFailure = std::current_exception();
        throw;
    }
    mStatusLine = statusLine;
    mReasonPhrase = reason;
    mStatusCode = code;
    // A non-success code is only logged; callers check the code themselves.
    if (code < 200 || code > 299) {
        TE_LOG(WARN)("Server returned non-success: '%s'", quoteForMessage(mStatusLine).c_str());
    }
}

// Every body operation parses the head first, so body bytes are never taken for head lines.
void HttpResponse::checkOpen() {
    if (mClosed) {
        throw StreamClosedException();
    }
    parseHead();
}

int32_t HttpResponse::getStatusCode() {
    parseHead();
    return mStatusCode;
}

const std::string& HttpResponse::getStatusLine() {
    parseHead();
    return mStatusLine;
}

const std::string& HttpResponse::getReasonPhrase() {
    parseHead();
    return mReasonPhrase;
}

const HeaderMap& HttpResponse::getHeaders() {
    parseHead();
    return mHeaders;
}

int32_t HttpResponse::getContentLength() {
    parseHead();
    // An unknown length, UINT32_MAX, comes out as -1.
    return int32_t(mContentLength);
}

// HEAD replies and empty bodies count as finished as soon as the head is read.
bool HttpResponse::isFinished() {
    parseHead();
    return mBytesDelivered >= mContentLength;
}

// Transfer encodings are refused rather than read as raw body. The buffer positions are reset
// before reading; a count of 0 or less from the reader means the connection has ended.
bool HttpResponse::refill() {
    if (mHeaders.count("Transfer-Encoding")) {
        throw NotImplementedException("Transfer-Encoding");
    }
    mFillEnd = 0;
    mReadPos = 0;
    // Never ask for bytes past the body: they belong to the next reply.
    uint32_t want = std::min(RESPONSE_BUFFER_SIZE, remaining());
    if (want == 0) {
        return false;
    }
    int32_t count = mReader->read(mBuffer->data, int(want));
    if (count <= 0) {
        return false;
    }
    mFillEnd = uint32_t(count);
    return true;
}

// The reader's count is capped at the body bytes still due: 5000 ready with 300 remaining gives
// 300.
int32_t HttpResponse::available() {
    checkOpen();
    int32_t count = mReader->available();
    if (hasContentLength() && count >= 0 && uint32_t(count) > remaining()) {
        count = int32_t(remaining());
    }
    return count;
}

// A fully delivered body gives -1 before a zero length can give 0. When the buffer is empty and a
// refill fails, the connection has ended: that is an error if a length was promised and the normal
// end otherwise. Each copy is bounded by the request, the buffer and what is left of the body.
int32_t HttpResponse::read(void* buffer, int length) {
    checkOpen();
    if (mBytesDelivered >= mContentLength) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    if (buffered() == 0 && !refill()) {
        if (hasContentLength()) {
            throw EOFException(formatString("connection closed after %u of %u body bytes", mBytesDelivered,
                                            mContentLength));
        }
        return -1;
    }
    uint32_t count = std::min({uint32_t(length), buffered(), remaining()});
    std::memcpy(buffer, mBuffer->data + mReadPos, count);
    mReadPos += count;
    mBytesDelivered += count;
    return int32_t(count);
}

int32_t HttpResponse::read() {
    uint8_t byte = 0;
    int32_t count = read(&byte, 1);
    return count == 1 ? int32_t(byte) : -1;
}

// A negative count throws. With a known length, skipping past the body's end throws EOFException
// up front, without moving.
void HttpResponse::skip(int count) {
    checkOpen();
    if (count < 0) {
        throw InvalidArgumentException(formatString("cannot skip %d bytes", count));
    }
    if (hasContentLength() && (mBytesDelivered >= mContentLength || remaining() < uint32_t(count))) {
        throw EOFException();
    }
    uint32_t left = uint32_t(count);
    while (left > 0) {
        if (buffered() == 0 && !refill()) {
            throw EOFException();
        }
        uint32_t step = std::min(left, buffered());
        mReadPos += step;
        mBytesDelivered += step;
        left -= step;
    }
}

// Drops the rest of the body so that the shared reader stands at the next reply, stopping quietly
// if the connection ends first. With an unknown length, it reads until the connection ends.
void HttpResponse::discardRest() {
    parseHead();
    while (mBytesDelivered < mContentLength) {
        if (buffered() == 0 && !refill()) {
            return;
        }
        uint32_t step = std::min(buffered(), remaining());
        mReadPos += step;
        mBytesDelivered += step;
    }
}

// The remaining body is consumed, not left on the connection; a second close does nothing.
void HttpResponse::close() {
    if (mClosed) {
        return;
    }
    discardRest();
    mClosed = true;
}

// Consumes the body like close() but leaves the response open.
void HttpResponse::skipRest() {
    if (mClosed) {
        throw StreamClosedException();
    }
    discardRest();
}

// ---- HttpSeekableStream ------------------------------------------------

namespace {

const char RANGE_FAILED[] = "http request failed: ";

// What went wrong with one range, for the message of the final failure.
std::string describeFailure(const Exception& e) {
    // Strips RANGE_FAILED so the final message does not repeat it: "http request failed: HTTP/1.1
    // 500 x" gives "HTTP/1.1 500 x". An empty message falls back to the exception's type name.
    const std::string& message = e.getMessage();
    if (message.empty()) {
        return e.getTypeName();
    }
    if (message.rfind(RANGE_FAILED, 0) == 0) {
        return message.substr(sizeof RANGE_FAILED - 1);
    }
    return message;
}

std::string headerOrEmpty(const HeaderMap& headers, const std::string& name) {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

// "bytes START-END/TOTAL": false when the text is not of that form.
bool parseContentRange(const std::string& text, long long* start, long long* total) {
    // All three fields are required. A total of "*" is returned as -1; otherwise it goes through
    // atoll. "bytes 100-199/1000" gives start 100 and total 1000.
    long long end = 0;
    char slashRest[32] = {};
    if (std::sscanf(text.c_str(), "bytes %lld-%lld/%31s", start, &end, slashRest) != 3) {
        return false;
    }
    *total = std::strcmp(slashRest, "*") == 0 ? -1 : std::atoll(slashRest);
    return true;
}

}  // namespace

// The host is resolved once, and that address serves every later connection. The HEAD must give a
// 2xx and a valid Content-Length, which fixes mSize for the stream's life. The ETag is kept to
// detect changes, and the HEAD response is closed so that the connection is ready for the first
// range.
HttpSeekableStream::HttpSeekableStream(const ref<URI>& address, const SocketTimeouts& timeouts)
    : mAddress(address), mTimeouts(timeouts), mSize(-1), mPosition(0), mClosed(false), mResponseDelivered(0) {
    if (!mAddress) {
        throw NullPointerException("HttpSeekableStream: no address");
    }
    mPeer = SocketAddress(resolveHost(mAddress->getHost()), mAddress->getPort());
    mConnection = new HttpConnection(mPeer, mTimeouts);
    ref<HttpResponse> head = mConnection->send(makeRequest("HEAD"));
    int32_t code = head->getStatusCode();
    if (code < 200 || code > 299) {
        throw IOException(formatString("http request failed: %s", head->getStatusLine().c_str()));
    }
    const HeaderMap& headers = head->getHeaders();
    auto length = headers.find("Content-Length");
    if (length == headers.end()) {
        throw IOException("content length unknown");
    }
    try {
        mSize = parseContentLength(length->second);
    } catch (const ParseException& e) {
        throw IOException("content length unknown", e);
    }
    mEntityTag = headerOrEmpty(headers, "ETag");
    head->close();
}

HttpSeekableStream::~HttpSeekableStream() {}

// HEAD and every range use the same target and Host header.
ref<HttpRequest> HttpSeekableStream::makeRequest(const std::string& method) const {
    ref<HttpRequest> request(new HttpRequest());
    request->setMethodAndPath(method, mAddress->getRequestTarget());
    request->setHeader("Host", mAddress->getHostHeader());
    return request;
}

// Errors from close are ignored; the next request opens a new connection.
void HttpSeekableStream::dropConnection() {
    mResponse = nullptr;
    if (mConnection) {
        ref<HttpConnection> connection = mConnection;
        mConnection = nullptr;
        try {
            connection->close();
        } catch (const Exception&) {
            // The connection is given up either way.
        }
    }
}

// Closing drains the body. If that fails, the connection's position in the stream is unknown, so
// the connection is dropped.
void HttpSeekableStream::finishResponse() {
    if (!mResponse) {
        return;
    }
    try {
        mResponse->close();
        mResponse = nullptr;
    } catch (const Exception&) {
        dropConnection();
    }
}

// Asks for bytes mPosition through mPosition+n-1, where n is the length cut to what is left. Size
// 1000, position 900 and length 4096 give "bytes=900-999". A connection that is not ready, or
// whose check throws, is replaced.
void HttpSeekableStream::requestRange(int length) {
    finishResponse();
    if (mClosed) {
        throw StreamClosedException();
    }
    int32_t n = std::min<int64_t>(length, int64_t(mSize) - mPosition);
    if (n <= 0) {
        throw EOFException();
    }
    ref<HttpRequest> request = makeRequest("GET");
    request->setHeader("Range", formatString("bytes=%d-%d", mPosition, mPosition + n - 1));
    if (mConnection) {
        bool ready = false;
        try {
            ready = mConnection->isReady();
        } catch (const Exception&) {
        }
        if (!ready) {
            dropConnection();
        }
    }
    if (!mConnection) {
        mConnection = new HttpConnection(mPeer, mTimeouts);
    }
    mResponse = mConnection->send(request);
    mResponseDelivered = 0;
    // Only 206 Partial Content is accepted.
    if (mResponse->getStatusCode() != 206) {
        throw IOException(formatString("http request failed: %s", mResponse->getStatusLine().c_str()));
    }
    const HeaderMap& headers = mResponse->getHeaders();
    long long start = 0;
    long long total = 0;
    // A missing or unreadable Content-Range is accepted. A readable one must match the known size,
    // unless the total is "*", and must start at mPosition.
    if (parseContentRange(headerOrEmpty(headers, "Content-Range"), &start, &total)) {
        if (total >= 0 && total != mSize) {
            throw ResourceChangedException(
                formatString("http resource size has changed: %d -> %lld", mSize, total));
        }
        if (start != mPosition) {
            throw IOException(formatString("http range reply starts at %lld, not at %d", start, mPosition));
        }
    }
    // When the HEAD gave no ETag, the first one seen is adopted. A different tag after that means
    // the resource has changed.
    std::string tag = headerOrEmpty(headers, "ETag");
    if (!tag.empty() && tag != mEntityTag) {
        if (!mEntityTag.empty()) {
            TE_LOG(WARN)("http etag has changed: '%s' -> '%s'", mEntityTag.c_str(), tag.c_str());
            throw ResourceChangedException(
                formatString("http etag has changed: '%s' -> '%s'", mEntityTag.c_str(), tag.c_str()));
        }
        mEntityTag = tag;
    }
}

// Counts the bytes left in the resource, not the bytes ready without blocking.
int32_t HttpSeekableStream::available() {
    if (mClosed) {
        throw StreamClosedException();
    }
    return mSize - mPosition;
}

// Reads come from the current range reply, and a new range is requested when there is none. A
// used-up range moves to a fresh connection without counting as a failure. An empty first reply,
// or an IO, parse or not-implemented error, drops the connection and retries up to
// MAX_RANGE_RETRIES times. A changed resource is never retried.
int32_t HttpSeekableStream::read(void* buffer, int length) {
    if (mClosed) {
        throw StreamClosedException();
    }
    // At or past the end, -1 is returned without contacting the server.
    int32_t n = std::min<int64_t>(length, int64_t(mSize) - mPosition);
    if (n <= 0) {
        return -1;
    }
    int failures = 0;
    for (;;) {
        std::string reason;
        // Keeps a copy of the last error as the cause of the final IOException.
        Exception failure;
        bool thrown = false;
        try {
            if (!mConnection || !mResponse) {
                requestRange(length);
            }
            int32_t count = mResponse->read(buffer, n);
            if (count >= 1) {
                mPosition += count;
                mResponseDelivered += count;
                return count;
            }
            if (mResponseDelivered > 0) {
                // The range is used up; the next one goes over a new connection.
                dropConnection();
                continue;
            }
            reason = "empty range reply";
        } catch (const ResourceChangedException&) {
            dropConnection();
            throw;
        } catch (const IOException& e) {
            reason = describeFailure(e);
            failure = e;
            thrown = true;
        } catch (const ParseException& e) {
            reason = describeFailure(e);
            failure = e;
            thrown = true;
        } catch (const NotImplementedException& e) {
            reason = describeFailure(e);
            failure = e;
            thrown = true;
        }
        dropConnection();
        if (++failures > MAX_RANGE_RETRIES) {
            std::string message = formatString("http request failed: %s", reason.c_str());
            if (thrown) {
                throw IOException(message, failure);
            }
            throw IOException(message);
        }
        TE_LOG(INFO)("range request failed (%s), trying again", reason.c_str());
    }
}

int32_t HttpSeekableStream::read() { throw NotImplementedException("HttpSeekableStream::read()"); }

// Moving never contacts the server; the next read asks for a range at the new position. Exactly
// mSize is allowed, and reads there return -1.
void HttpSeekableStream::moveTo(int64_t position) {
    if (position < 0) {
        throw IOException("trying to seek past the beginning of the stream");
    }
    if (position > mSize) {
        throw EOFException();
    }
    // position is at most mSize, an int32_t, so the cast keeps its value.
    mPosition = int32_t(position);
}

// The current response is finished first, because its bytes belong to the old position.
void HttpSeekableStream::skip(int count) {
    finishResponse();
    if (mClosed) {
        throw StreamClosedException();
    }
    moveTo(int64_t(mPosition) + count);
}

// END offsets count from mSize, so seek(-10, END) on 1000 bytes moves to 990.
void HttpSeekableStream::seek(int offset, SeekMode::t mode) {
    finishResponse();
    int64_t target = 0;
    switch (mode) {
    case SeekMode::BEGIN: target = offset; break;
    case SeekMode::CURRENT: target = int64_t(mPosition) + offset; break;
    case SeekMode::END: target = int64_t(mSize) + offset; break;
    default: TE_NOTREACHED("invalid seekmode");
    }
    moveTo(target);
}

// mClosed is set before the connection closes, so a throwing close still leaves the stream closed.
void HttpSeekableStream::close() {
    mClosed = true;
    ref<HttpConnection> connection = mConnection;
    mConnection = nullptr;
    mResponse = nullptr;
    if (connection) {
        connection->close();
    }
}

// ---- HttpDownloadTask --------------------------------------------------

HttpDownloadTask::HttpDownloadTask(const ref<URI>& address, const ref<IFileSystem>& fileSystem,
                                   const tepath& destination, const SocketTimeouts& timeouts)
    : TaskImplMixin("HTTP GET " + (address ? address->toString() : std::string())),
      mAddress(address),
      mFileSystem(fileSystem),
      mDestination(destination),
      mTimeouts(timeouts) {
    // The task name is built before this check, which is why the initializer tolerates a null
    // address.
    if (!mAddress || !mFileSystem) {
        throw NullPointerException("HttpDownloadTask: no address or file system");
    }
}

// Unregisters so that the progress task keeps no callback into this object.
HttpDownloadTask::~HttpDownloadTask() {
    if (mProgressTask) {
        mProgressTask->observers.removeObserver(this);
    }
}

// Copies the progress value into this task's state while holding this task's lock and then the
// progress task's lock; observers are notified after both are released.
void HttpDownloadTask::onProgress() {
    float progress;
    {
        thread::ScopedLock lock(getState().mutex);
        thread::ScopedLock progressLock(mProgressTask->getState().mutex);
        progress = mProgressTask->getState().progress;
        getState().progress = progress;
    }
    notifyObservers();
}

// A failure is printed, recorded as the task's failure and rethrown.
void HttpDownloadTask::complete() {
    markRunning();
    try {
        download();
    } catch (const Exception& e) {
        e.printStackTrace();
        markFailed(e);
        throw;
    }
    markFinished();
}

// Downloads into a temporary file and replaces the destination only after every byte is written
// and the file is closed. On failure the observer is removed, the stream is closed and the
// temporary file is removed; cleanup errors are only logged, and the original exception is
// rethrown.
void HttpDownloadTask::download() {
    ref<HttpSeekableStream> stream(new HttpSeekableStream(mAddress, mTimeouts));
    tepath temporary;
    ref<IStream> out;
    try {
        out = mFileSystem->createTempFile(&temporary);
        int32_t size = stream->getSize();
        // An empty resource counts as one byte so that the progress stays a
        // number.
        unsigned total = size < 0 ? UNKNOWN_SIZE_TOTAL : unsigned(std::max(size, 1));
        // Reads go through the progress task, whose observers call onProgress.
        mProgressTask = new StreamInputProgressTask(ref<IStream>(stream), total);
        mProgressTask->observers.addObserver(this, [this] { onProgress(); });

        std::vector<uint8_t> piece(COPY_PIECE);
        for (;;) {
            int32_t count = mProgressTask->read(piece.data(), COPY_PIECE);
            if (count < 0) {
                break;
            }
            out->write(piece.data(), count);
        }
        mProgressTask->observers.removeObserver(this);
        // out is cleared before close so that the failure path does not close it a second time.
        ref<IStream> finished = out;
        out = nullptr;
        finished->close();
        // overwrite is true, so an existing destination is replaced.
        mFileSystem->rename(temporary, mDestination, true);
        stream->close();
    } catch (const Exception&) {
        if (mProgressTask) {
            mProgressTask->observers.removeObserver(this);
        }
        try {
            stream->close();
        } catch (const Exception&) {
        }
        try {
            if (out) {
                out->close();
            }
            if (!temporary.empty() && mFileSystem->exists(temporary)) {
                mFileSystem->remove(temporary);
            }
        } catch (const Exception& cleanup) {
            TE_LOG(WARN)("cannot remove the temporary file '%s': %s", temporary.c_str(),
                         cleanup.getMessage().c_str());
        }
        throw;
    }
}

}  // namespace http_client
}  // namespace tovak::io::net
