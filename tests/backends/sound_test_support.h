// Helpers for the sound tests: WAVE files made in memory, and a capture of
// what the sound layer mixes.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/fsound.h"

namespace soundtest {

// A RIFF WAVE file of 16-bit samples (interleaved when stereo).
inline std::string makeWave16(int rate, int channels, const std::vector<int16_t>& samples) {
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            s.push_back(char(v >> (8 * i) & 0xff));
        }
    };
    auto u16 = [](std::string& s, uint32_t v) {
        s.push_back(char(v & 0xff));
        s.push_back(char(v >> 8 & 0xff));
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string w = "RIFF";
    u32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);
    u16(w, uint32_t(channels));
    u32(w, uint32_t(rate));
    u32(w, uint32_t(rate * channels * 2));
    u16(w, uint32_t(channels * 2));
    u16(w, 16);
    w += "data";
    u32(w, dataBytes);
    for (int16_t v : samples) {
        u16(w, uint16_t(v));
    }
    return w;
}

// A mono sample holding the same value in every frame.
inline std::string makeConstantWave(int frames, int16_t value, int rate = 44100) {
    return makeWave16(rate, 1, std::vector<int16_t>(size_t(frames), value));
}

inline platform::sound::FSOUND_SAMPLE* loadFromMemory(const std::string& bytes, unsigned mode = 0) {
    return platform::sound::FSOUND_Sample_Load(platform::sound::FSOUND_UNMANAGED, bytes.data(),
                                               platform::sound::FSOUND_LOADMEMORY | mode, 0, int(bytes.size()));
}

// Collects every mixed block through the layer's capture hook.
class MixCapture {
public:
    MixCapture() {
        platform::sound::setCaptureHook([this](const int16_t* s, int frames) {
            std::lock_guard<std::mutex> guard(mLock);
            mSamples.insert(mSamples.end(), s, s + 2 * frames);
        });
    }
    ~MixCapture() { platform::sound::setCaptureHook(platform::sound::CaptureHook()); }
    MixCapture(const MixCapture&) = delete;
    MixCapture& operator=(const MixCapture&) = delete;

    // Lets the stepped silent output mix frames more and returns them,
    // interleaved stereo.
    std::vector<int16_t> mix(int frames) {
        size_t from;
        {
            std::lock_guard<std::mutex> guard(mLock);
            from = mSamples.size();
        }
        platform::sound::stepSilentOutput(frames);
        std::lock_guard<std::mutex> guard(mLock);
        return std::vector<int16_t>(mSamples.begin() + std::ptrdiff_t(from), mSamples.end());
    }

    // The left samples of interleaved frames.
    static std::vector<int16_t> left(const std::vector<int16_t>& stereo) {
        std::vector<int16_t> out;
        for (size_t i = 0; i < stereo.size(); i += 2) {
            out.push_back(stereo[i]);
        }
        return out;
    }

private:
    std::mutex mLock;
    std::vector<int16_t> mSamples;
};

}  // namespace soundtest
