/*
 * Tests the IStream defaults, the free helpers readFully, readAll, readAllAsString and copyStream,
 * and the wrappers StreamReader, ReadOnlyRandomAccessStreamAdapter and StreamInputProgressTask,
 * all over in-memory streams. SlowSource stands in for a slow socket: it returns at most one chunk
 * per read, can answer available() with 0 or with too many bytes, and counts reads, zero-length
 * reads and closes so a test can assert how a wrapper used its source. Sink collects writes, and
 * Bare leaves every operation to the interface's defaults. pattern makes data whose bytes do not
 * repeat every 256 positions, so a block in the wrong place shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"

using namespace tovak;
using namespace tovak::io;

namespace {

// An in-memory source that hands out at most `chunk` bytes per read and can
// claim to have nothing available, like a slow socket. Counts its reads and
// remembers any read asked for zero bytes.
class SlowSource : public IStream, public SimpleIObject {
public:
    SlowSource(std::string data, int chunk, bool reportsAvailable = true, bool seekable = false)
        : mData(std::move(data)), mChunk(chunk), mReportsAvailable(reportsAvailable),
          mSeekable(seekable) {}

    // Answers the next chunk, capped by what remains: with "abcde" and chunk 2 at position 4 that
    // is min(2, 1) = 1, plus overstate. With mReportsAvailable false it always says 0, which the
    // adapter tests use to check that no wrapper depends on this answer.
    int32_t available() override {
        checkOpen();
        if (!mReportsAvailable) {
            return 0;
        }
        return int32_t(std::min<size_t>(size_t(mChunk), mData.size() - mPos)) + overstate;
    }
    int32_t read(void* buffer, int length) override {
        checkOpen();
        ++reads;
        // A zero-length request is counted and answered before the end-of-data check, so tests can
        // assert that wrappers never make one.
        if (length == 0) {
            ++zeroLengthReads;
            return 0;
        }
        if (mPos >= mData.size()) {
            return -1;
        }
        // Never more than one chunk: "abcde" with chunk 2 comes back as 2, 2, 1 and then -1.
        size_t n = std::min<size_t>({size_t(length), size_t(mChunk), mData.size() - mPos});
        std::memcpy(buffer, mData.data() + mPos, n);
        mPos += n;
        return int32_t(n);
    }
    int32_t read() override {
        checkOpen();
        ++reads;
        if (mPos >= mData.size()) {
            return -1;
        }
        return uint8_t(mData[mPos++]);
    }
    void skip(int count) override {
        checkOpen();
        // Clamps at the end of the data instead of throwing, unlike StreamReader::skip.
        mPos = std::min(mData.size(), mPos + size_t(count));
    }
    void seek(int offset, SeekMode::t mode) override {
        // The interface's default seek throws StreamAccessException, as the Bare test shows, so
        // the lines below run only for a seekable source.
        if (!mSeekable) {
            IStream::seek(offset, mode);
        }
        int64_t base = mode == SeekMode::BEGIN ? 0 : mode == SeekMode::CURRENT ? int64_t(mPos)
                                                                                : int64_t(mData.size());
        mPos = size_t(base + offset);
    }
    int32_t tell() override {
        if (!mSeekable) {
            return IStream::tell();
        }
        return int32_t(mPos);
    }
    // Only counts the close. Every method that calls checkOpen throws from then on; seek and tell
    // do not check.
    void close() override { ++closes; }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return mSeekable; }

    // Makes available() promise this many more bytes than there are.
    int overstate = 0;
    int reads = 0;
    int zeroLengthReads = 0;
    int closes = 0;

private:
    void checkOpen() {
        if (closes > 0) {
            throw StreamClosedException();
        }
    }
    std::string mData;
    size_t mPos = 0;
    int mChunk;
    bool mReportsAvailable;
    bool mSeekable;
};

// Takes writes and nothing else. Its close is the interface's default, which throws, so a helper
// that closed this sink would fail its test.
class Sink : public IStream, public SimpleIObject {
public:
    void write(const void* buffer, int length) override {
        data.append(static_cast<const char*>(buffer), size_t(length));
    }
    bool isReadable() override { return false; }
    bool isWritable() override { return true; }
    bool isSeekable() override { return false; }
    std::string data;
};

// Overrides only the capability queries, so every stream operation reaches the IStream default.
class Bare : public IStream, public SimpleIObject {
public:
    bool isReadable() override { return false; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }
};

std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // The high byte shifts each block of 256: byte 3 is 21, while byte 259 is 1813 mod 256 + 1
        // = 22.
        s += char(i * 7 + (i >> 8));
    }
    return s;
}

// Returns the message of a refused seek, or "<moved>" when the seek went through.
std::string seekMessage(IStream* s, int offset, SeekMode::t mode) {
    try {
        s->seek(offset, mode);
    } catch (const InvalidArgumentException& e) {
        return e.getMessage();
    }
    return "<moved>";
}

// --- the interface's defaults and the free helpers --------------------------

TEST(Streams, UnsupportedOperationsThrowStreamAccessException) {
    ref<Bare> s(new Bare());
    char b[4];
    EXPECT_THROW(s->available(), StreamAccessException);
    EXPECT_THROW(s->read(b, 4), StreamAccessException);
    EXPECT_THROW(s->read(), StreamAccessException);
    EXPECT_THROW(s->skip(1), StreamAccessException);
    EXPECT_THROW(s->flush(), StreamAccessException);
    EXPECT_THROW(s->write(b, 4), StreamAccessException);
    EXPECT_THROW(s->write(uint8_t(1)), StreamAccessException);
    EXPECT_THROW(s->seek(0, SeekMode::BEGIN), StreamAccessException);
    EXPECT_THROW(s->tell(), StreamAccessException);
    EXPECT_THROW(s->close(), StreamAccessException);
    try {
        s->read();
    } catch (const StreamAccessException& e) {
        // The defaults throw with an empty message; the type name carries the whole meaning.
        EXPECT_STREQ(e.getTypeName(), "tovak::io::StreamAccessException");
        EXPECT_EQ(e.getMessage(), "");
    }
}

TEST(Streams, ReadFullyCollectsShortReads) {
    ref<SlowSource> src(new SlowSource(pattern(50), 3));
    char out[50];
    src->readFully(out, 50);
    EXPECT_EQ(std::string(out, 50), pattern(50));
    // With 3 bytes per read, 50 bytes need at least ceil(50 / 3) = 17 reads.
    EXPECT_GE(src->reads, 17);
}

TEST(Streams, ReadFullyPastTheEndThrowsEOFAndKeepsTheBytes) {
    ref<SlowSource> src(new SlowSource("abcde", 2));
    char out[8] = {};
    // The source has only 5 of the 8 bytes; they are copied into out before the EOFException.
    EXPECT_THROW(src->readFully(out, 8), EOFException);
    EXPECT_EQ(std::string(out, 5), "abcde");
}

TEST(Streams, ReadFullyOfNothingReadsNothing) {
    ref<SlowSource> src(new SlowSource("abc", 2));
    // A length of 0 returns at once, so even a null buffer is never touched and the source sees no
    // read.
    src->readFully(nullptr, 0);
    EXPECT_EQ(src->reads, 0);
}

TEST(Streams, ReadAllOverASlowSource) {
    ref<SlowSource> src(new SlowSource(pattern(1000), 7));
    ref<Buffer> buf(new Buffer(4));
    // Starting from 4 bytes, the buffer must grow by the step several times; readAll returns the
    // byte count, while buf->size may end up larger.
    EXPECT_EQ(readAll(src.get(), buf.get(), 64), 1000);
    EXPECT_GE(buf->size, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), 1000), pattern(1000));
    EXPECT_EQ(src->zeroLengthReads, 0);
}

TEST(Streams, ReadAllOfAnEmptyStream) {
    // With an empty source the buffer is grown once by growBy only when fewer than 16 bytes are
    // free, and a step of zero or less grows it by one byte, so 4 with -5 becomes 5.
    struct Case {
        unsigned initial;
        int growBy;
        unsigned after;
    } cases[] = {
        {32, 100, 32},   // room enough: untouched
        {16, 100, 16},
        {10, 100, 110},  // fewer than 16 free: grown once
        {0, 8, 8},
        {0, 0, 1},       // no step given: still room for a byte
        {4, -5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        ref<SlowSource> src(new SlowSource("", 1));
        ref<Buffer> buf(new Buffer(c.initial));
        EXPECT_EQ(readAll(src.get(), buf.get(), c.growBy), 0);
        EXPECT_EQ(buf->size, c.after);
        EXPECT_EQ(src->zeroLengthReads, 0);
    }
}

TEST(Streams, ReadAllWithTinyGrowthNeverReadsZeroBytes) {
    ref<SlowSource> src(new SlowSource(pattern(40), 5));
    ref<Buffer> buf(new Buffer(0));
    // With a step of 0 each growth adds only a byte, yet every read asks for at least one.
    EXPECT_EQ(readAll(src.get(), buf.get(), 0), 40);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), 40), pattern(40));
    EXPECT_EQ(src->zeroLengthReads, 0);
}

TEST(Streams, ReadAllAsStringKeepsEveryByte) {
    // The embedded zero byte, a 0xff byte and over 65536 bytes of pattern check that the string is
    // built by length, not ended at a zero.
    std::string data("a\0b\xff\n", 5);
    data += pattern(70000);
    ref<SlowSource> src(new SlowSource(data, 4096));
    EXPECT_EQ(readAllAsString(src.get()), data);
}

TEST(Streams, CopyStreamWritesEverythingAndLeavesTheSinkOpen) {
    ref<SlowSource> src(new SlowSource(pattern(100000), 9000));
    ref<Sink> sink(new Sink());
    // Copying across 12 short reads; since Sink::close would throw, passing also shows that
    // copyStream leaves the sink open.
    copyStream(src.get(), sink.get());
    EXPECT_EQ(sink->data, pattern(100000));
}

// --- StreamReader -----------------------------------------------------------

TEST(StreamReader, ReadLineKeepsLineFeedsAndCarriageReturns) {
    ref<StreamReader> r(new StreamReader(new SlowSource("a\r\nb", 1)));
    // With one byte per read, each line is gathered across several source reads, and the
    // terminator comes back as received.
    EXPECT_EQ(r->readLine(), "a\r\n");
    EXPECT_EQ(r->readLine(), "b");
    EXPECT_THROW(r->readLine(), EOFException);
}

TEST(StreamReader, ReadLineOnAnEmptySourceIsEOF) {
    ref<StreamReader> r(new StreamReader(new SlowSource("", 1)));
    EXPECT_THROW(r->readLine(), EOFException);
}

TEST(StreamReader, LinesAcrossShortReadsAndLongerThanTheBuffer) {
    std::string longLine(StreamReader::BUFFER_SIZE + 1000, 'x');
    std::string text = "first\n\nthird line\n" + longLine + "\nlast";
    ref<StreamReader> r(new StreamReader(new SlowSource(text, 5000)));
    EXPECT_EQ(r->readLine(), "first\n");
    EXPECT_EQ(r->readLine(), "\n");
    EXPECT_EQ(r->readLine(), "third line\n");
    // A line longer than the reader's buffer still comes back whole, terminator included.
    EXPECT_EQ(r->readLine(), longLine + "\n");
    EXPECT_EQ(r->readLine(), "last");
    EXPECT_THROW(r->readLine(), EOFException);
}

TEST(StreamReader, SkipPassesExactlyTheCount) {
    ref<StreamReader> r(new StreamReader(new SlowSource("abcdefgh", 8)));
    EXPECT_EQ(r->read(), 'a');
    r->skip(3);
    EXPECT_EQ(r->read(), 'e');
    char b[8];
    // A short count at the end: three bytes remain, so 3 is returned rather than an EOF.
    EXPECT_EQ(r->read(b, 8), 3);
    EXPECT_EQ(std::string(b, 3), "fgh");
    EXPECT_EQ(r->read(b, 8), -1);
    EXPECT_EQ(r->read(), -1);
    // Unlike read, skip past the end throws instead of returning -1.
    EXPECT_THROW(r->skip(1), EOFException);
}

TEST(StreamReader, AvailableCountsBufferedBytesFirst) {
    ref<SlowSource> src(new SlowSource("abcdef", 4));
    ref<StreamReader> r(new StreamReader(src));
    EXPECT_EQ(r->available(), 4);  // the source's answer
    EXPECT_EQ(r->read(), 'a');
    // The first read filled the buffer with the chunk "abcd"; three of its bytes are unread.
    EXPECT_EQ(r->available(), 3);  // buffered
}

TEST(StreamReader, SeekDropsTheBufferAndTellCountsIt) {
    ref<SlowSource> src(new SlowSource("0123456789", 100, true, true));
    ref<StreamReader> r(new StreamReader(src));
    EXPECT_TRUE(r->isSeekable());
    EXPECT_EQ(r->read(), '0');
    // The chunk of 100 pulled all ten bytes at once; tell subtracts the nine still buffered.
    EXPECT_EQ(r->tell(), 1);  // the source is at 10
    r->seek(4, SeekMode::BEGIN);
    EXPECT_EQ(r->tell(), 4);
    EXPECT_EQ(r->read(), '4');
    // CURRENT counts from the reader's own position 5, not from the source's.
    r->seek(2, SeekMode::CURRENT);  // from 5
    EXPECT_EQ(r->tell(), 7);
    EXPECT_EQ(r->read(), '7');
    r->seek(-1, SeekMode::END);
    EXPECT_EQ(r->readLine(), "9");
}

TEST(StreamReader, ClosedReaderThrowsAndLeavesTheSourceOpen) {
    ref<SlowSource> src(new SlowSource("abc", 3));
    ref<StreamReader> r(new StreamReader(src));
    // A second close is allowed and does nothing more.
    r->close();
    r->close();
    char b[2];
    EXPECT_THROW(r->read(), StreamClosedException);
    EXPECT_THROW(r->read(b, 2), StreamClosedException);
    EXPECT_THROW(r->readLine(), StreamClosedException);
    EXPECT_THROW(r->available(), StreamClosedException);
    EXPECT_THROW(r->skip(1), StreamClosedException);
    // flush is refused as unsupported, not as closed, and the source itself was never closed.
    EXPECT_THROW(r->flush(), StreamAccessException);
    EXPECT_EQ(src->closes, 0);
}

// --- ReadOnlyRandomAccessStreamAdapter --------------------------------------

// Sources that answer `available` truthfully, and ones that always say 0.
class AdapterOverSlowSource : public testing::TestWithParam<bool> {};

TEST_P(AdapterOverSlowSource, ReadsAgainAfterSeekingBackWithoutTheSource) {
    const std::string data = pattern(10000);
    // The parameter is passed as reportsAvailable, so each case also runs with a source whose
    // available() always says 0.
    ref<SlowSource> src(new SlowSource(data, 3, GetParam()));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    EXPECT_EQ(readAllAsString(a.get()), data);
    int reads = src->reads;
    a->seek(0, SeekMode::BEGIN);
    EXPECT_EQ(a->tell(), 0);
    EXPECT_EQ(readAllAsString(a.get()), data);
    a->seek(-10, SeekMode::END);
    EXPECT_EQ(a->tell(), 9990);
    EXPECT_EQ(a->read(), uint8_t(data[9990]));
    // The second pass and the seeks are served from what the adapter already holds, without one
    // more read from the source.
    EXPECT_EQ(src->reads, reads);
    EXPECT_EQ(src->zeroLengthReads, 0);
}

TEST_P(AdapterOverSlowSource, ByteWiseReadsToTheEnd) {
    const std::string data = pattern(300);
    ref<SlowSource> src(new SlowSource(data, 7, GetParam()));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    std::string got;
    for (int b = a->read(); b != -1; b = a->read()) {
        got += char(b);
    }
    EXPECT_EQ(got, data);
    // Past the end both read forms keep returning -1.
    EXPECT_EQ(a->read(), -1);
    char buf[4];
    EXPECT_EQ(a->read(buf, 4), -1);
    EXPECT_EQ(src->zeroLengthReads, 0);
}

TEST_P(AdapterOverSlowSource, SeekErrorsLeaveThePositionAlone) {
    ref<SlowSource> src(new SlowSource("abcde", 2, GetParam()));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    struct Case {
        int offset;
        SeekMode::t mode;
        // Every case starts from position 0 of the five bytes. An END seek out of range reports
        // "past end" whichever side it misses, as with -6.
        const char* message;
    } cases[] = {
        {-1, SeekMode::CURRENT, "seeking past beginning of stream"},
        {-1, SeekMode::BEGIN, "seeking past beginning of stream"},
        {1, SeekMode::END, "seeking past end of stream"},
        {-6, SeekMode::END, "seeking past end of stream"},
        {10, SeekMode::BEGIN, "seeking past end of stream"},
        {6, SeekMode::CURRENT, "seeking past end of stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(seekMessage(a.get(), c.offset, c.mode), c.message);
        // A refused seek leaves the position where it was.
        EXPECT_EQ(a->tell(), 0);
    }
    a->seek(5, SeekMode::BEGIN);  // the end itself is a position
    EXPECT_EQ(a->read(), -1);
    a->seek(-2, SeekMode::END);
    EXPECT_EQ(a->tell(), 3);
    a->skip(1);
    // -2 from END gives 3; the skip moves to 4, so the next byte is 'e' and the position becomes
    // 5.
    EXPECT_EQ(a->read(), 'e');
    a->seek(0, SeekMode::t(0));  // not a mode: nothing happens
    EXPECT_EQ(a->tell(), 5);
    EXPECT_EQ(src->zeroLengthReads, 0);
}

TEST_P(AdapterOverSlowSource, SeekingForwardReadsOnlyAsFarAsNeeded) {
    ref<SlowSource> src(new SlowSource(pattern(100), 4, GetParam()));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    a->seek(50, SeekMode::BEGIN);
    EXPECT_EQ(a->tell(), 50);
    // The forward seek makes the adapter read from the source only until position 50 is covered,
    // well short of the 100 bytes.
    EXPECT_GE(a->getStreamSize(), 50u);
    EXPECT_LT(a->getStreamSize(), 60u);
    EXPECT_EQ(a->read(), uint8_t(pattern(100)[50]));
}

INSTANTIATE_TEST_SUITE_P(Streams, AdapterOverSlowSource, testing::Bool());

TEST(ReadOnlyRandomAccessStreamAdapter, ZeroLengthReadReturnsZero) {
    ref<SlowSource> src(new SlowSource("abc", 2));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    char b[1];
    // Answered by the adapter itself, without a zero-length read of the source.
    EXPECT_EQ(a->read(b, 0), 0);
    EXPECT_EQ(src->zeroLengthReads, 0);
    EXPECT_EQ(a->read(b, 1), 1);
}

TEST(ReadOnlyRandomAccessStreamAdapter, SourceEndingBeforeItsPromiseKeepsTheBytes) {
    ref<SlowSource> src(new SlowSource("abc", 2));
    // available() now claims min(2, 3) + 5 = 7 bytes from a three-byte source.
    src->overstate = 5;
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    // When the source ends before delivering what it promised, available throws, yet the three
    // bytes it did deliver stay readable and make up the size.
    EXPECT_THROW(a->available(), EOFException);
    EXPECT_EQ(a->getStreamSize(), 3u);
    EXPECT_EQ(readAllAsString(a.get()), "abc");
}

TEST(ReadOnlyRandomAccessStreamAdapter, AvailableAndCapabilities) {
    ref<SlowSource> src(new SlowSource(pattern(10), 10));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    EXPECT_TRUE(a->isReadable());
    EXPECT_FALSE(a->isWritable());
    EXPECT_TRUE(a->isSeekable());
    // The source's answer min(10, 10); flush on an open adapter does nothing.
    EXPECT_EQ(a->available(), 10);
    a->flush();
    EXPECT_THROW(a->write(uint8_t(1)), StreamAccessException);
}

TEST(ReadOnlyRandomAccessStreamAdapter, CloseClosesTheSource) {
    ref<SlowSource> src(new SlowSource("abc", 2));
    ref<ReadOnlyRandomAccessStreamAdapter> a(new ReadOnlyRandomAccessStreamAdapter(src));
    a->close();
    EXPECT_EQ(src->closes, 1);
    char b[2];
    EXPECT_THROW(a->read(), StreamClosedException);
    EXPECT_THROW(a->read(b, 2), StreamClosedException);
    EXPECT_THROW(a->available(), StreamClosedException);
    EXPECT_THROW(a->seek(0, SeekMode::BEGIN), StreamClosedException);
    EXPECT_THROW(a->tell(), StreamClosedException);
    // Once closed, even a zero-length skip and a flush are refused as closed.
    EXPECT_THROW(a->skip(0), StreamClosedException);
    EXPECT_THROW(a->flush(), StreamClosedException);
}

// --- StreamInputProgressTask ------------------------------------------------

TEST(StreamInputProgressTask, ReportsBytesReadAgainstTheTotal) {
    // A total of 200 over a 300-byte source that gives 50 bytes per read.
    ref<StreamInputProgressTask> t(new StreamInputProgressTask(new SlowSource(pattern(300), 50), 200));
    std::vector<float> seen;
    t->observers.addObserver(&seen, [&]() {
        thread::ScopedLock lock(t->getState().mutex);
        // Progress is read under the state's mutex, since the task updates it while the observer
        // runs.
        seen.push_back(t->getState().progress);
    });
    EXPECT_TRUE(t->getState().running);
    char b[100];
    t->readFully(b, 100);
    EXPECT_FLOAT_EQ(t->getState().progress, 0.5f);
    EXPECT_EQ(t->getBytesRead(), 100u);
    // readFully needed two reads of 50, and each sent one notification.
    EXPECT_EQ(seen.size(), 2u);
    // 100 bytes still count toward the total and the source offers 50, so the answer is 50.
    EXPECT_EQ(t->available(), 50);
    t->read();
    t->skip(99);
    EXPECT_FLOAT_EQ(t->getState().progress, 1.0f);
    // 1 + 99 more bytes reach the total of 200, so progress is 1 and available drops to 0.
    EXPECT_EQ(t->available(), 0);  // the total is reached
    t->read();
    EXPECT_EQ(t->available(), 50);  // past the total: the source decides
    EXPECT_FALSE(t->getState().finished);
    t->close();
    EXPECT_TRUE(t->getState().finished);
    EXPECT_EQ(seen.size(), 6u);
    // close finishes the task and removes the observers.
    EXPECT_TRUE(t->observers.empty());
    EXPECT_THROW(t->seek(0, SeekMode::BEGIN), StreamAccessException);
    EXPECT_THROW(t->complete(), NotImplementedException);
}

TEST(StreamInputProgressTask, NoTotalMeansNoProgress) {
    ref<StreamInputProgressTask> t(new StreamInputProgressTask(new SlowSource("abc", 3), 0));
    t->read();
    // A total of 0 means progress stays 0 whatever is read.
    EXPECT_FLOAT_EQ(t->getState().progress, 0.0f);
}

}  // namespace
