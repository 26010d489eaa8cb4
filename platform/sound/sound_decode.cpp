/*
 * Decodes a whole sound file held in memory into interleaved 16-bit samples in a DecodedSound.
 * decodeSound resets the output, then picks decodeWave when the data starts with the RIFF/WAVE
 * tags and decodeMpeg otherwise. Each decoder sets rate and channels only on success. decodeWave
 * walks the RIFF chunks itself and widens 8-bit samples. decodeMpeg feeds the whole buffer to one
 * libmpg123 handle and reads 16-bit output until the library wants more data or stops.
 */
#include "platform/sound/sound_decode.h"

#include <mpg123.h>

#include <cstring>
#include <mutex>
#include <new>

namespace platform::sound {

namespace {

// Assembles a little-endian value whatever the host byte order; bytes 10 00 00 00 give 16.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Needs at least 12 bytes so both tags, at offsets 0 and 8, can be compared; the RIFF size field
// between them is not checked.
bool isWave(const uint8_t* data, size_t length) {
    return length >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// Owns one decoder handle.
class Mpg123Handle {
public:
    // mpg123_init runs once per process, across threads, before any handle is made. A failed
    // mpg123_new leaves mHandle null, which decodeMpeg reports as OUT_OF_MEMORY.
    Mpg123Handle() {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        mHandle = mpg123_new(nullptr, &err);
    }
    // Runs on every return path of decodeMpeg, because the handle lives on its stack; the feed is
    // closed before the handle is deleted.
    ~Mpg123Handle() {
        if (mHandle) {
            mpg123_close(mHandle);
            mpg123_delete(mHandle);
        }
    }
    // Copying is deleted so that only one object ever deletes the handle.
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;
    mpg123_handle* get() const { return mHandle; }

private:
    mpg123_handle* mHandle;
};

}  // namespace

// Scans the chunks after the 12-byte header. Each chunk has a 4-byte tag and a 4-byte
// little-endian size, and odd bodies are padded to even length. Scanning stops at a data chunk
// once a format is known, or at a chunk claiming more bytes than remain.
DecodeResult::t decodeWave(const uint8_t* data, size_t length, DecodedSound& out) {
    if (!isWave(data, length)) {
        return DecodeResult::UNKNOWN_FORMAT;
    }
    int channels = 0, rate = 0, bits = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmLength = 0;
    size_t pos = 12;
    // A full 8-byte chunk header must fit; shorter trailing bytes are ignored.
    while (pos + 8 <= length) {
        const uint8_t* chunk = data + pos;
        size_t size = le32(chunk + 4);
        size_t body = pos + 8;
        // Cannot underflow, since pos + 8 <= length makes body <= length.
        size_t avail = length - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the declared size and the bytes actually present must cover the 16 format bytes
            // read below.
            if (size < 16 || avail < 16) {
                return DecodeResult::BAD_FILE;
            }
            uint16_t format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = int(le32(chunk + 12));
            // Offsets count from the chunk start: format at 8, channels at 10, rate at 12, bits
            // per sample at 22.
            bits = le16(chunk + 22);
            // 1 is integer PCM; 0xfffe (extensible) is taken for PCM when
            // the sample size fits.
            if ((format != 1 && format != 0xfffe) || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) ||
                rate <= 0) {
                return DecodeResult::BAD_FILE;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk met before fmt is kept and the scan goes on to find fmt; a later data
            // chunk replaces it.
            pcm = data + body;
            // Writers that stream leave the size open; take what is there.
            pcmLength = size < avail ? size : avail;
            if (channels != 0) {
                break;
            }
        }
        // A chunk that runs past the end ends the scan, so its size never moves pos beyond the
        // buffer.
        if (size > avail) {
            break;
        }
        // A 5-byte chunk at pos 12 moves pos to 12 + 8 + 5 + 1 = 26, skipping its pad byte.
        pos = body + size + (size & 1);
    }
    if (channels == 0 || pcm == nullptr) {
        return DecodeResult::BAD_FILE;
    }
    size_t bytesPerSample = size_t(bits / 8);
    // Rounds down to whole frames. For example, 1001 bytes of 16-bit stereo give 1001 / 4 = 250
    // frames, which is 500 samples; the partial last frame is dropped.
    size_t count = pcmLength / (bytesPerSample * size_t(channels)) * size_t(channels);
    try {
        out.samples.resize(count);
    } catch (const std::bad_alloc&) {
        return DecodeResult::OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < count; ++i) {
        if (bits == 8) {
            // 8-bit samples are unsigned around 128; centring and scaling by 256 maps 0..255 onto
            // -32768..32512.
            out.samples[i] = int16_t((int(pcm[i]) - 128) * 256);
        } else {
            out.samples[i] = int16_t(le16(pcm + 2 * i));
        }
    }
    out.rate = rate;
    out.channels = channels;
    return DecodeResult::OK;
}

// Takes any input not recognised as WAVE. UNKNOWN_FORMAT means no frame was decoded. OUT_OF_MEMORY
// covers a handle, open or feed that could not be set up.
DecodeResult::t decodeMpeg(const uint8_t* data, size_t length, DecodedSound& out) {
    Mpg123Handle decoder;
    mpg123_handle* mh = decoder.get();
    if (!mh) {
        return DecodeResult::OUT_OF_MEMORY;
    }
    // MPG123_QUIET stops the library from printing its own messages.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate the library knows, mono or stereo, always 16-bit signed.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // Feed mode lets the whole in-memory buffer be handed over in one mpg123_feed call.
    if (mpg123_open_feed(mh) != MPG123_OK) {
        return DecodeResult::OUT_OF_MEMORY;
    }
    if (mpg123_feed(mh, data, length) != MPG123_OK) {
        return DecodeResult::OUT_OF_MEMORY;
    }
    int rate = 0, channels = 0;
    // Reused for each read; the bytes it receives are appended to samples.
    std::vector<unsigned char> chunk(32768);
    try {
        for (;;) {
            size_t done = 0;
            int ret = mpg123_read(mh, chunk.data(), chunk.size(), &done);
            // The first NEW_FORMAT sets rate and channels. Output read before it is dropped,
            // because channels is still 0.
            if (ret == MPG123_NEW_FORMAT) {
                long r = 0;
                int c = 0, enc = 0;
                mpg123_getformat(mh, &r, &c, &enc);
                if (channels != 0 && (int(r) != rate || c != channels)) {
                    // A file that changes its format midway keeps the part
                    // in its first format.
                    break;
                }
                rate = int(r);
                channels = c;
                continue;
            }
            if (done > 0 && channels != 0) {
                // done counts bytes; the 16-bit encoding makes each sample two of them.
                size_t n = done / sizeof(int16_t);
                size_t at = out.samples.size();
                out.samples.resize(at + n);
                std::memcpy(out.samples.data() + at, chunk.data(), n * sizeof(int16_t));
            }
            if (ret != MPG123_OK) {
                // MPG123_NEED_MORE: everything fed is decoded; MPG123_DONE;
                // or an error, after which what was decoded stays.
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return DecodeResult::OUT_OF_MEMORY;
    }
    // Clears any partial output so that a failed decode returns an empty sound.
    if (channels == 0 || out.samples.empty()) {
        out.samples.clear();
        return DecodeResult::UNKNOWN_FORMAT;
    }
    // Whole frames only.
    out.samples.resize(out.samples.size() / size_t(channels) * size_t(channels));
    out.rate = rate;
    out.channels = channels;
    return DecodeResult::OK;
}

// Resets out first, so every failure leaves an empty sound with rate and channels 0. Null or empty
// input returns UNKNOWN_FORMAT without calling either decoder.
DecodeResult::t decodeSound(const uint8_t* data, size_t length, DecodedSound& out) {
    out = DecodedSound();
    if (data == nullptr || length == 0) {
        return DecodeResult::UNKNOWN_FORMAT;
    }
    if (isWave(data, length)) {
        return decodeWave(data, length, out);
    }
    return decodeMpeg(data, length, out);
}

}  // namespace platform::sound
