// Decoding of whole sound files held in memory into 16-bit PCM: MPEG audio
// (MP3 and its layer 1 and 2 relatives) through libmpg123, and RIFF WAVE
// with 8- or 16-bit integer samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sound {

struct DecodedSound {
    int rate = 0;
    // 1 or 2; samples are interleaved.
    int channels = 0;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

struct DecodeResult {
    enum t {
        OK,
        // Neither a WAVE file nor MPEG audio with at least one frame.
        UNKNOWN_FORMAT,
        // A WAVE file whose chunks or sample format cannot be read.
        BAD_FILE,
        OUT_OF_MEMORY
    };
};

// RIFF WAVE when the data starts with "RIFF....WAVE", otherwise MPEG audio.
DecodeResult::t decodeSound(const uint8_t* data, size_t length, DecodedSound& out);

DecodeResult::t decodeWave(const uint8_t* data, size_t length, DecodedSound& out);
DecodeResult::t decodeMpeg(const uint8_t* data, size_t length, DecodedSound& out);

}  // namespace platform::sound
