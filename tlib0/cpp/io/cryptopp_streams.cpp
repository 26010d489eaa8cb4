#include "tlib0/cpp/io/cryptopp_streams.h"

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/gzip.h>
#include <crypto++/modes.h>

#include <algorithm>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"

namespace tovak {
namespace io {

namespace {

// A stream-transformation filter that owns its cipher, so that the cipher
// lives exactly as long as the filter.
struct CipherHolder {
    std::unique_ptr<CryptoPP::StreamTransformation> cipher;
};

class OwningCipherFilter : private CipherHolder, public CryptoPP::StreamTransformationFilter {
public:
    explicit OwningCipherFilter(std::unique_ptr<CryptoPP::StreamTransformation> c)
        : CipherHolder{std::move(c)}, CryptoPP::StreamTransformationFilter(*cipher) {}
};

[[noreturn]] void rethrowFilterError(const CryptoPP::Exception& e) { throw IOException(e.what()); }

template <class Cipher>
CryptoPP::BufferedTransformation* makeCipherFilter(const uint8_t* key, unsigned keyLength, const uint8_t* iv,
                                                   unsigned ivLength) {
    if (keyLength < CryptoPP::AES::MIN_KEYLENGTH) {
        throw InvalidArgumentException("key is too small");
    }
    if (ivLength < CryptoPP::AES::BLOCKSIZE) {
        throw InvalidArgumentException("iv is too small");
    }
    try {
        std::unique_ptr<CryptoPP::StreamTransformation> cipher(new Cipher(key, keyLength, iv));
        return new OwningCipherFilter(std::move(cipher));
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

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

size_t CryptoInputStream::take(void* buffer, size_t length) {
    try {
        return mFilter->Get(static_cast<CryptoPP::byte*>(buffer), length);
    } catch (const CryptoPP::Exception& e) {
        rethrowFilterError(e);
    }
}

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
    return ref<IStream>(new CryptoInputStream(source, makeCipherFilter<CfbEncryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createDecryptingInputStream(ref<IStream> source, const uint8_t* key, unsigned keyLength,
                                         const uint8_t* iv, unsigned ivLength) {
    return ref<IStream>(new CryptoInputStream(source, makeCipherFilter<CfbDecryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createEncryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength) {
    return ref<IStream>(new CryptoOutputStream(sink, makeCipherFilter<CfbEncryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createDecryptingOutputStream(ref<IStream> sink, const uint8_t* key, unsigned keyLength,
                                          const uint8_t* iv, unsigned ivLength) {
    return ref<IStream>(new CryptoOutputStream(sink, makeCipherFilter<CfbDecryption>(key, keyLength, iv, ivLength)));
}

ref<IStream> createGzipCompressingInputStream(ref<IStream> source) {
    return ref<IStream>(new CryptoInputStream(source, new CryptoPP::Gzip(nullptr, 6, 15)));
}

ref<IStream> createGzipDecompressingInputStream(ref<IStream> source) {
    return ref<IStream>(new CryptoInputStream(source, new CryptoPP::Gunzip()));
}

}  // namespace io
}  // namespace tovak
