// The sound driver on the FSOUND layer (platform/sound): samples are loaded
// whole into memory from a stream, streams are fed by a fill function that
// the layer calls on its audio thread, and every layer call is followed by
// an error check that turns the layer's error into a SystemException named
// after the error code.
#pragma once

#include "engine/cpp/sound.h"
#include "platform/sound/fsound.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::sound {

class FMODSoundSample : public ISoundSample, public SimpleIObject {
public:
    // Neither a sample nor a stream yet.
    FMODSoundSample() : mSample(nullptr), mStream(nullptr) {}
    explicit FMODSoundSample(platform::sound::FSOUND_SAMPLE* sample) : mSample(sample), mStream(nullptr) {}
    // Frees the sample, then closes the stream (after which its fill
    // function is not running and not called again), then drops the fill
    // function.
    ~FMODSoundSample() override;

    ref<IChannel> play() override;

    platform::sound::FSOUND_SAMPLE* getSampleHandle() const { return mSample; }
    platform::sound::FSOUND_STREAM* getStreamHandle() const { return mStream; }

private:
    friend class FMODSoundDriver;

    platform::sound::FSOUND_SAMPLE* mSample;
    platform::sound::FSOUND_STREAM* mStream;
    // The layer's user data of the stream points here.
    ISoundDriver::FillFunction mFill;
};

// A playing sound. Keeps its sample alive; dropping it does not stop the
// sound.
class FMODChannel : public IChannel, public SimpleIObject {
public:
    FMODChannel(const ref<FMODSoundSample>& sample, int channel) : mSample(sample), mChannel(channel) {}

    void stop() override;
    void setLoopMode(int loopMode) override;
    // volume x 255 + 0.5, truncated; the layer keeps it within 0..255.
    void setVolume(float volume) override;

    int getChannel() const { return mChannel; }
    FMODSoundSample* getSample() const { return mSample.get(); }

private:
    ref<FMODSoundSample> mSample;
    int mChannel;
};

// No singleton: every driver drives the one process-wide layer.
class FMODSoundDriver : public ISoundDriver, public SimpleIObject {
public:
    FMODSoundDriver() {}
    ~FMODSoundDriver() override {}

    // Closes the layer, checks its version (3.74, a warning otherwise) and
    // opens it with the configuration's rate and channels.
    void reset() override;
    void update() override {}
    void shutdown() override;

    void setConfig(ref<SoundDriverConfig> config) override { mConfig = config; }
    void setMasterVolume(float volume) override;
    float getMasterVolume() override;
    ref<ISoundSample> loadSample(ref<io::IStream> stream) override;
    ref<ISoundSample> loadStream(ref<io::IStream> stream) override;
    ref<ISoundSample> createStream(const SoundMode& soundMode, int bufferSize, FillFunction fill) override;

    SoundDriverConfig* getConfig() const { return mConfig.get(); }

private:
    ref<SoundDriverConfig> mConfig;
};

// Throws SystemException named after the layer's last error on this thread
// ("FMOD_ERR_INIT", ..., or "Unknown FMOD error code! (%d)"); nothing for
// FMOD_ERR_NONE.
void checkFmodError();
void checkFmodErrorCode(int code);

// The layer's stream callback: calls the fill function that userdata
// points at on the audio thread; true when it delivered data. A fill
// function that throws is logged and counts as no data.
signed char fmodStreamCallback(platform::sound::FSOUND_STREAM* stream, void* buffer, int length, void* userdata);

}  // namespace tovak::engine::sound
