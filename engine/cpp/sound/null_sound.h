// A sound driver without an output: samples are the bytes they were loaded
// from (checked to be sound data), streams ask their fill function for one buffer of data at every
// update while they play, and every play, stop, loop mode and volume is
// recorded. For tests and for running the game without sound.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cpp/sound.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::sound {

class NullSoundDriver;

class NullSoundSample : public ISoundSample, public SimpleIObject {
public:
    // A loaded sample.
    NullSoundSample(NullSoundDriver* driver, const ref<Buffer>& bytes);
    // A stream.
    NullSoundSample(NullSoundDriver* driver, const SoundMode& mode, int bufferSize, ISoundDriver::FillFunction fill);
    ~NullSoundSample() override;

    ref<IChannel> play() override;

    bool isStream() const { return mStream; }
    const ref<Buffer>& getBytes() const { return mBytes; }
    const SoundMode& getMode() const { return mMode; }
    int getBufferSize() const { return mBufferSize; }
    // Calls the fill function once with a buffer of the stream's size.
    StreamCallbackResult::t fill();
    uint32_t getPlayCount() const { return mPlays; }

private:
    NullSoundDriver* mDriver;
    bool mStream;
    ref<Buffer> mBytes;
    SoundMode mMode;
    int mBufferSize;
    ISoundDriver::FillFunction mFill;
    std::vector<uint8_t> mFillBuffer;
    uint32_t mPlays;
};

class NullChannel : public IChannel, public SimpleIObject {
public:
    explicit NullChannel(const ref<NullSoundSample>& sample) : mSample(sample), mLoopMode(LoopMode::OFF), mVolume(1.0f), mPlaying(true) {}

    void stop() override { mPlaying = false; }
    void setLoopMode(int loopMode) override;
    void setVolume(float volume) override { mVolume = volume; }

    NullSoundSample* getSample() const { return mSample.get(); }
    int getLoopMode() const { return mLoopMode; }
    float getVolume() const { return mVolume; }
    // A sample plays until the next update unless it loops; a stream until
    // it is stopped.
    bool isPlaying() const { return mPlaying; }
    void finish() { mPlaying = false; }

private:
    ref<NullSoundSample> mSample;
    int mLoopMode;
    float mVolume;
    bool mPlaying;
};

class NullSoundDriver : public ISoundDriver, public SimpleIObject {
public:
    NullSoundDriver();
    ~NullSoundDriver() override;

    // Opens the (absent) output with the configuration; a reset closes it
    // first.
    void reset() override;
    // Feeds every playing stream once and ends the samples that do not
    // loop.
    void update() override;
    void shutdown() override;

    void setConfig(ref<SoundDriverConfig> config) override { mConfig = config; }
    void setMasterVolume(float volume) override;
    float getMasterVolume() override { return mMasterVolume; }
    // Keeps the bytes; data that is neither MP3, WAVE nor Ogg throws
    // SystemException "undecodable sound data".
    ref<ISoundSample> loadSample(ref<io::IStream> stream) override;
    ref<ISoundSample> loadStream(ref<io::IStream> stream) override;
    ref<ISoundSample> createStream(const SoundMode& soundMode, int bufferSize, FillFunction fill) override;

    bool isOpen() const { return mOpen; }
    SoundDriverConfig* getConfig() { return mConfig.get(); }
    // Every channel played since the start, in order.
    const std::vector<ref<NullChannel>>& getChannels() const { return mChannels; }
    // Channels still playing.
    size_t getPlayingCount() const;

    // Called by the samples.
    void addChannel(const ref<NullChannel>& channel) { mChannels.push_back(channel); }

private:
    ref<SoundDriverConfig> mConfig;
    float mMasterVolume;
    bool mOpen;
    std::vector<ref<NullChannel>> mChannels;
};

}  // namespace tovak::engine::sound
