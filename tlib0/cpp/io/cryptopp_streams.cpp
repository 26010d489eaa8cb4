/*
 * Wraps Crypto++ byte filters as streams. CryptoInputStream reads its source one buffer at a time,
 * puts the bytes into the filter and hands the filter's output to the reader. CryptoOutputStream
 * puts written bytes into the filter and drains the filter's output into the sink. Each stream
 * owns its filter: an AES-CFB cipher built by makeCipherFilter, the library's Gzip, or
 * ZlibGunzipFilter, which inflates with zlib but reports errors in Gunzip's words. Library
 * exceptions that escape a filter are rethrown as IOException, so callers see only this library's
 * exceptions.
 */
#include "tlib0/cpp/io/cryptopp_streams.h"

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/gzip.h>
#include <crypto++/modes.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {
namespace io {

namespace {

// A stream-transformation filter that owns its cipher, so that the cipher
// lives exactly as long as the filter.
struct CipherHolder {
    // The filter keeps a reference into this pointer, so it must not be reset while the filter
    // lives.
    std::unique_ptr<CryptoPP::StreamTransformation> cipher;
};

// Base order matters. CipherHolder comes first, so the cipher exists when
// StreamTransformationFilter's constructor binds to it, and the filter is destroyed before the
// cipher it refers to.
class OwningCipherFilter : private CipherHolder, public CryptoPP::StreamTransformationFilter {
public:
    // c is moved into the holder first, and the filter binds to the member, never to the
    // parameter, which is empty by then.
    explicit OwningCipherFilter(std::unique_ptr<CryptoPP::StreamTransformation> c)
        : CipherHolder{std::move(c)}, CryptoPP::StreamTransformationFilter(*cipher) {}
};

// Keeps the library's message text but raises it as this library's IOException; it never returns.
[[noreturn]] void rethrowFilterError(const CryptoPP::Exception& e) { throw IOException(e.what()); }

// Builds an AES filter for one CFB direction. Both lengths are checked against AES's 16-byte
// minimum before the cipher is made. The cipher takes the IV without a length, so only its first
// 16 bytes are read.
template <class Cipher>
CryptoPP::BufferedTransformation* makeCipherFilter(const uint8_t* key, unsigned keyLength, const uint8_t* iv,
                                                   unsigned ivLength) {
    if (keyLength < CryptoPP::AES::MIN_KEYLENGTH) {
        throw InvalidArgumentException("key is too small");
    }
    if (ivLength < CryptoPP::AES::BLOCKSIZE) {
        throw InvalidArgumentException("iv is too small");
    }
    // A key length AES does not take, such as 20, makes the cipher's constructor throw a library
    // exception, which leaves here as IOException.
    try {
        std::unique_ptr<CryptoPP::StreamTransformation> cipher(new Cipher(key, keyLength, iv));
        // The caller takes over the new filter; the stream constructors hold it in a unique_ptr.
        return new OwningCipherFilter(std::move(cipher));
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// Inflates one gzip member with zlib, whose inflate and CRC-32 are several
// times faster than the library's own Gunzip. Like Gunzip, it checks the
// header, the CRC-32 and the length, raises its errors as the library's
// exceptions with Gunzip's texts, and hands its output to the attached queue
// at once, so the stream above can take it. Bytes after the member's end are
// ignored.
class ZlibGunzipFilter : public CryptoPP::Bufferless<CryptoPP::Filter> {
public:
    // Size of the scratch output buffer. Each inflate call fills at most this much before the
    // bytes are passed on.
    static constexpr unsigned OUTPUT_PIECE = 65536;

    // zalloc, zfree and opaque must be null before inflateInit2 so that zlib uses its default
    // allocator; zeroing the whole struct does that.
    ZlibGunzipFilter() : mOutput(new CryptoPP::byte[OUTPUT_PIECE]) {
        std::memset(&mZ, 0, sizeof(mZ));
        // 16 + 15: a gzip wrapper (no zlib wrapper, no raw deflate) and the
        // 2^15-byte window the writer uses.
        if (inflateInit2(&mZ, 16 + 15) != Z_OK) {
            // Every failure of inflateInit2 is reported as bad_alloc, whatever zlib's code was.
            throw std::bad_alloc();
        }
        // Only to learn when the header is complete; its fields are not kept.
        std::memset(&mHeader, 0, sizeof(mHeader));
        // Registers mHeader so that zlib sets its done field to 1 once the gzip header has been
        // read; failAtEnd reads that flag.
        inflateGetHeader(&mZ, &mHeader);
    }
    // Frees the internal state that inflateInit2 allocated.
    ~ZlibGunzipFilter() override { inflateEnd(&mZ); }

    // Once the member has ended, any further input is dropped unseen. Returning 0 tells the
    // library that no bytes are left unprocessed, including the ignored ones.
    size_t Put2(const CryptoPP::byte* in, size_t length, int messageEnd, bool blocking) override {
        while (length > 0 && !mEnded) {
            // avail_in is a uInt, so large puts go in as several pieces. With a 64-bit size_t, a 5
            // GiB put goes in as one UINT_MAX-byte piece and then the rest.
            const uInt piece = uInt(std::min<size_t>(length, UINT_MAX));
            mZ.next_in = const_cast<Bytef*>(in);
            mZ.avail_in = piece;
            inflatePiece();
            // avail_in counts what zlib did not consume. For example, a 1000-byte piece with 200
            // left over means 800 bytes were used.
            const size_t used = piece - mZ.avail_in;
            in += used;
            length -= used;
            if (used < piece && !mEnded) {
                // zlib stops short of its input only at the member's end or
                // on an error, both handled by inflatePiece.
                break;
            }
        }
        // A message that ends before the member's trailer is an error. Only a complete member
        // passes the end mark on, which lets the reader see the end.
        if (messageEnd) {
            if (!mEnded) {
                failAtEnd();
            }
            // A zero-length Output carries only the message-end mark to the attached queue.
            Output(0, nullptr, 0, messageEnd, blocking);
        }
        return 0;
    }

private:
    // Inflates the pending input, passing every piece of output on.
    void inflatePiece() {
        // Each filled output piece is passed on before the result code is examined, so bytes
        // decoded before an error still reach the queue.
        for (;;) {
            mZ.next_out = mOutput.get();
            mZ.avail_out = OUTPUT_PIECE;
            const int result = inflate(&mZ, Z_NO_FLUSH);
            const size_t produced = OUTPUT_PIECE - mZ.avail_out;
            if (produced > 0) {
                // The piece goes out at once, so the stream above can Get it before the next Put.
                Output(0, mOutput.get(), produced, 0, true);
            }
            // zlib returns Z_STREAM_END for a gzip member only after its CRC-32 and length have
            // matched. mEnded then stops all further input.
            if (result == Z_STREAM_END) {
                mEnded = true;
                return;
            }
            if (result == Z_MEM_ERROR) {
                throw std::bad_alloc();
            }
            // Every other code, Z_DATA_ERROR among them, is mapped by fail() onto one of Gunzip's
            // errors.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                fail();
            }
            // Z_BUF_ERROR: no progress was possible, the input is used up.
            if (result == Z_BUF_ERROR || (mZ.avail_in == 0 && mZ.avail_out != 0)) {
                return;
            }
        }
    }

    // The message ended inside the member: in its header, inside the deflate
    // data, or after the last block in the trailer.
    [[noreturn]] void failAtEnd() {
        // Default case: the input ended inside the deflate data.
        const char* message = "Inflator: unexpected end of compressed block";
        // zlib sets done to 1 only once the whole header has been read, so any other value means
        // the message ended inside the header.
        if (mHeader.done != 1) {
            message = "Gunzip: header decoding error";
        } else if ((mZ.data_type & 64) != 0 && (inflateMark(&mZ) >> 16) == -1) {
            // The last block has begun and decoding stands outside any block.
            message = "Gunzip: tail too short";
        }
        throw CryptoPP::Exception(CryptoPP::Exception::INVALID_DATA_FORMAT, message);
    }

    // Maps zlib's message text onto Gunzip's texts and exception types, so callers see the same
    // errors whichever inflater ran. Check failures become DATA_INTEGRITY_CHECK_FAILED; header
    // problems and all other errors become INVALID_DATA_FORMAT.
    [[noreturn]] void fail() {
        // zlib may leave msg null.
        const std::string message = mZ.msg ? mZ.msg : "unknown error";
        if (message == "incorrect data check") {
            throw CryptoPP::Exception(CryptoPP::Exception::DATA_INTEGRITY_CHECK_FAILED, "Gunzip: CRC check error");
        }
        if (message == "incorrect length check") {
            throw CryptoPP::Exception(CryptoPP::Exception::DATA_INTEGRITY_CHECK_FAILED, "Gunzip: length check error");
        }
        // Matching "header" covers zlib's several header messages at once.
        if (message.find("header") != std::string::npos || message == "unknown compression method") {
            throw CryptoPP::Exception(CryptoPP::Exception::INVALID_DATA_FORMAT, "Gunzip: header decoding error");
        }
        throw CryptoPP::Exception(CryptoPP::Exception::INVALID_DATA_FORMAT, "Inflator: error in compressed block");
    }

    // Zeroed in the constructor before inflateInit2, and kept until inflateEnd in the destructor.
    z_stream mZ;
    gz_header mHeader;
    std::unique_ptr<CryptoPP::byte[]> mOutput;
    // Set once the trailer has been checked. After that, input is ignored and the message end is
    // not an error.
    bool mEnded = false;
};

// CFB_Mode used this way feeds back the full 16-byte AES block.
typedef CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption CfbEncryption;
typedef CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption CfbDecryption;

}  // namespace

// --- CryptoInputStream ----------------------------------------------------------

CryptoInputStream::CryptoInputStream(ref<IStream> source, CryptoPP::BufferedTransformation* filter)
    : mBuffer(new Buffer(BUFFER_SIZE)), mSource(source), mFilter(filter), mClosed(false), mSourceEnded(false) {}

CryptoInputStream::~CryptoInputStream() {}

void CryptoInputStream::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

// Reads up to one buffer from the source. A negative count is the end, and MessageEnd then makes
// the filter emit its final output or report a truncated gzip member. A count of zero puts
// nothing.
void CryptoInputStream::pull() {
    int32_t n = mSource->read(mBuffer->data, int(mBuffer->size));
    try {
        if (n < 0) {
            mSourceEnded = true;
            mFilter->MessageEnd();
        } else if (n > 0) {
            mFilter->Put(mBuffer->data, size_t(n));
        }
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// A Get of 0 only means the filter has nothing ready yet; read decides about the end using
// mSourceEnded.
size_t CryptoInputStream::take(void* buffer, size_t length) {
    try {
        return mFilter->Get(static_cast<CryptoPP::byte*>(buffer), length);
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// Pulls at most once, so the count can stay 0 while more is coming, for example while a compressor
// holds its input back. The count is capped at INT32_MAX because MaxRetrievable is 64-bit.
int32_t CryptoInputStream::available() {
    checkOpen();
    try {
        if (mFilter->MaxRetrievable() == 0 && !mSourceEnded) {
            pull();
        }
        return int32_t(std::min<CryptoPP::lword>(mFilter->MaxRetrievable(), 0x7fffffff));
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// One pull may give the filter input that yields no output yet, such as a gzip header, so pulling
// repeats. -1 is returned only after the source has ended and the filter is empty.
int32_t CryptoInputStream::read(void* buffer, int length) {
    checkOpen();
    if (length <= 0) {
        return 0;
    }
    size_t n = take(buffer, size_t(length));
    while (n == 0) {
        if (mSourceEnded) {
            return -1;
        }
        pull();
        n = take(buffer, size_t(length));
    }
    return int32_t(n);
}

int32_t CryptoInputStream::read() {
    uint8_t b;
    int32_t n = read(&b, 1);
    return n < 0 ? -1 : int32_t(b);
}

// Bytes are discarded from the filter's output first; when that runs short, the source is pulled
// and skipping resumes. A negative count skips nothing, and the loop stops quietly at the source's
// end even if fewer bytes were skipped.
void CryptoInputStream::skip(int count) {
    checkOpen();
    uint64_t left = count > 0 ? uint64_t(count) : 0;
    while (left > 0) {
        try {
            left -= mFilter->Skip(left);
        } catch (const CryptoPP::Exception& e) {
            rethrowFilterError(e);
        }
        if (left == 0 || mSourceEnded) {
            break;
        }
        pull();
    }
}

void CryptoInputStream::flush() {
    checkOpen();
    try {
        mFilter->Flush(true);
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// Flushes the filter but leaves the source open. A second close() throws, because flush() checks
// mClosed.
void CryptoInputStream::close() {
    flush();
    mClosed = true;
}

// --- CryptoOutputStream ---------------------------------------------------------

CryptoOutputStream::CryptoOutputStream(ref<IStream> sink, CryptoPP::BufferedTransformation* filter)
    : mBuffer(new Buffer(BUFFER_SIZE)), mSink(sink), mFilter(filter), mClosed(false) {}

CryptoOutputStream::~CryptoOutputStream() {}

void CryptoOutputStream::checkOpen() const {
    if (mClosed) {
        throw StreamClosedException();
    }
}

// Moves every byte the filter has ready to the sink, one buffer at a time, until Get returns 0.
void CryptoOutputStream::drain() {
    for (;;) {
        size_t n = mFilter->Get(mBuffer->data, mBuffer->size);
        if (n == 0) {
            break;
        }
        mSink->write(mBuffer->data, int(n));
    }
}

void CryptoOutputStream::flush() {
    checkOpen();
    drain();
}

// The filter's output queue is emptied into the sink after each write, so output is written as it
// is produced.
void CryptoOutputStream::write(const void* buffer, int length) {
    checkOpen();
    if (length > 0) {
        try {
            mFilter->Put(static_cast<const CryptoPP::byte*>(buffer), size_t(length));
        } catch (const CryptoPP::Exception& e) {
            rethrowFilterError(e);
        }
    }
    drain();
}

void CryptoOutputStream::write(uint8_t byte) {
    checkOpen();
    try {
        mFilter->Put(byte);
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

// MessageEnd makes the filter emit its final bytes. If it throws, the stream stays open. mClosed
// is set before drain, so a sink failure there still leaves the stream closed.
void CryptoOutputStream::close() {
    checkOpen();
    try {
        mFilter->MessageEnd();
        mFilter->Flush(true);
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
    mClosed = true;
    drain();
}

// --- factories ------------------------------------------------------------------

ref<IStream> createEncryptingInputStream(ref<IStream> source, const uint8_t* key, unsigned keyLength,
                                         const uint8_t* iv, unsigned ivLength) {
    // Reading this stream yields the source's bytes encrypted.
    return ref<IStream>(new CryptoInputStream(source, makeCipherFilter<CfbEncryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createDecryptingInputStream(ref<IStream> source, const uint8_t* key, unsigned keyLength,
                                         const uint8_t* iv, unsigned ivLength) {
    // Reading this stream yields the source's bytes decrypted.
    return ref<IStream>(new CryptoInputStream(source, makeCipherFilter<CfbDecryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createEncryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength) {
    // Bytes written here reach the sink encrypted.
    return ref<IStream>(new CryptoOutputStream(sink, makeCipherFilter<CfbEncryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createDecryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength) {
    // Bytes written here reach the sink decrypted.
    return ref<IStream>(new CryptoOutputStream(sink, makeCipherFilter<CfbDecryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createGzipCompressingInputStream(ref<IStream> source) {
    // No attached sink, deflate level 6, a 2^15-byte window.
    return ref<IStream>(new CryptoInputStream(source, new CryptoPP::Gzip(nullptr, 6, 15)));
}

ref<IStream> createGzipDecompressingInputStream(ref<IStream> source) {
    return ref<IStream>(new CryptoInputStream(source, new ZlibGunzipFilter()));
}

}  // namespace io
}  // namespace tovak
