/*
 * Tests the file-descriptor stream and the in-memory buffer streams: the flags used when opening,
 * what each mode allows, how end of stream and closed streams are reported, and how the output
 * buffer grows. TempDir gives each test its own directory, with helpers to write and read files by
 * name.
 */
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"

using namespace tovak;
using namespace tovak::io;

TEST(StdioFileStream, OpensWithoutTruncatingOrCreatingUnasked) {
    TempDir dir;
    try {
        // Opening a missing file for reading throws FileNotFoundException, and its message is the
        // full path.
        StdioFileStream missing(dir / "missing", OpenMode::READ);
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.getMessage(), dir / "missing");
    }
    {
        // WRITE together with CREATE makes an empty file; closing it at the end of the scope
        // leaves it at size zero.
        StdioFileStream created(dir / "new", OpenMode::WRITE | OpenMode::CREATE);
    }
    EXPECT_EQ(dir.read("new"), "");

    dir.write("ten", "0123456789");
    {
        // WRITE alone neither truncates nor creates: writing 3 bytes over "0123456789" leaves
        // "abc3456789".
        StdioFileStream s(dir / "ten", OpenMode::WRITE);
        s.write("abc", 3);
        s.close();
        // A second close throws StreamClosedException, like any other call on a closed stream.
        EXPECT_THROW(s.close(), StreamClosedException);
        EXPECT_THROW(s.tell(), StreamClosedException);
    }
    EXPECT_EQ(dir.read("ten"), "abc3456789");
}

TEST(StdioFileStream, ModeDecidesWhatIsAllowed) {
    TempDir dir;
    dir.write("f", "xyz");
    StdioFileStream s(dir / "f", OpenMode::READ);
    EXPECT_THROW(s.write("a", 1), StreamAccessException);
    EXPECT_THROW(s.flush(), StreamAccessException);
    EXPECT_TRUE(s.isWritable());
    char buf[8];
    // A zero-length read returns 0 before the end; at the end both read forms return -1.
    EXPECT_EQ(s.read(buf, 0), 0);
    EXPECT_EQ(s.available(), 3);
    EXPECT_EQ(s.read(), 'x');
    EXPECT_EQ(s.tell(), 1);
    // Seeking -1 from END lands on the last byte, so the next read yields only "z".
    s.seek(-1, SeekMode::END);
    EXPECT_EQ(s.read(buf, 8), 1);
    EXPECT_EQ(buf[0], 'z');
    EXPECT_EQ(s.read(buf, 8), -1);
    EXPECT_EQ(s.read(), -1);

    StdioFileStream w(dir / "f", OpenMode::WRITE);
    EXPECT_THROW(w.read(), StreamAccessException);
}

TEST(StdioFileStream, DescriptorZeroIsAnOpenDescriptor) {
    // Standard input may be closed, so an open file can get descriptor 0.
    StdioFileStream s(0, false, OpenMode::READ);
    EXPECT_EQ(s.getFd(), 0);
    EXPECT_NO_THROW(s.close());
    StdioFileStream closed(-1, false, OpenMode::READ);
    EXPECT_THROW(closed.tell(), StreamClosedException);
}

TEST(BufferInputStream, ReadsARangeAndSeeksFromOffsetZero) {
    ref<Buffer> b(new Buffer(6));
    std::memcpy(b->data, "abcdef", 6);
    // Range 2 to 5 of "abcdef": tell starts at 2, and the 3 bytes "cde" are available.
    BufferInputStream s(b, 2, 5);
    EXPECT_EQ(s.tell(), 2);
    EXPECT_EQ(s.available(), 3);
    char buf[8];
    EXPECT_EQ(s.read(buf, 0), 0);
    EXPECT_EQ(s.read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(s.read(buf, 8), -1);
    EXPECT_EQ(s.read(buf, 0), -1);
    try {
        // Seek offsets count from buffer offset 0, not from the range start, so seeking to 0 later
        // reads "a", which lies before the range.
        s.seek(-1, SeekMode::BEGIN);
        FAIL();
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(), "trying to seek past the beginning of the stream");
    }
    // Seeking past the end throws EOFException; at the end even a zero-length read returns -1,
    // unlike before the end.
    EXPECT_THROW(s.seek(1, SeekMode::END), EOFException);
    s.seek(0, SeekMode::BEGIN);
    EXPECT_EQ(s.read(), 'a');
    EXPECT_THROW(s.skip(10), EOFException);
    EXPECT_THROW(s.write('x'), StreamAccessException);
    s.close();
    EXPECT_THROW(s.read(), StreamClosedException);
    // A range end of 9 on a 6-byte buffer is rejected at construction.
    EXPECT_THROW(BufferInputStream(b, 4, 9), InvalidArgumentException);
}

TEST(BufferOutputStream, GrowsByItsStep) {
    // Start size 4 and step 10: a single 5-byte write ends at a 10-byte buffer, while single-byte
    // writes grow from 4 to 14 on the fifth byte.
    BufferOutputStream block(4, 10);
    block.write("12345", 5);
    EXPECT_EQ(block.getBuffer()->size, 10u);

    BufferOutputStream bytes(4, 10);
    for (int i = 0; i < 4; ++i) {
        bytes.write(uint8_t('a' + i));
    }
    EXPECT_EQ(bytes.getBuffer()->size, 4u);
    bytes.write(uint8_t('e'));
    EXPECT_EQ(bytes.getBuffer()->size, 14u);
    bytes.close();
    // toBuffer after close returns only the 5 bytes written, not the 14-byte backing buffer.
    ref<Buffer> copy = bytes.toBuffer();
    EXPECT_EQ(copy->size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy->data), 5), "abcde");
    EXPECT_THROW(bytes.write('x'), StreamClosedException);
    EXPECT_THROW(bytes.tell(), StreamAccessException);
}
