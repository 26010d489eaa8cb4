/*
 * Implements the driver without output. loadSample reads the whole stream into a buffer and keeps
 * it only when its first bytes look like MP3, WAVE or Ogg, and createStream checks the mode and
 * keeps the fill function. Each play records a new channel in the driver. update acts as the
 * clock: it calls each playing stream's fill once, ends the samples that do not loop, then forgets
 * the ended channels that no one else refers to. shutdown ends every recorded channel, and reset
 * reopens only when a configuration was set.
 */
#include "engine/cpp/sound/null_sound.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak::engine::sound {

namespace {
// MP3 (an ID3 tag or an MPEG audio frame header), RIFF WAVE or Ogg.
bool looksLikeSound(const uint8_t* b, uint32_t n) {
    if (n >= 3 && std::memcmp(b, "ID3", 3) == 0) {
        return true;
    }
    // The mask keeps the top three bits of the second byte, so 0xff 0xfb passes and 0xff 0x1b does
    // not.
    if (n >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0) {
        return true;
    }
    // WAVE sits at offset 8, after the four-byte RIFF tag and a four-byte field that is not
    // checked, so at least 12 bytes are needed.
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) {
        return true;
    }
    return n >= 4 && std::memcmp(b, "OggS", 4) == 0;
}
}  // namespace

// A loaded sample has no fill function and mStream is false, so fill() always returns NO_DATA for
// it.
NullSoundSample::NullSoundSample(NullSoundDriver* driver, const ref<Buffer>& bytes)
    : mDriver(driver), mStream(false), mBytes(bytes), mBufferSize(0), mPlays(0) {}

// A size of zero or less gives an empty fill buffer, but createStream rejects such sizes before
// this constructor is reached.
NullSoundSample::NullSoundSample(NullSoundDriver* driver, const SoundMode& mode, int bufferSize,
                                 ISoundDriver::FillFunction fill)
    : mDriver(driver), mStream(true), mMode(mode), mBufferSize(bufferSize), mFill(fill),
      mFillBuffer(size_t(bufferSize > 0 ? bufferSize : 0)), mPlays(0) {}

NullSoundSample::~NullSoundSample() {}

// The channel refers to this sample, so the sample lives as long as the driver keeps the channel;
// mPlays counts the plays of streams too.
ref<IChannel> NullSoundSample::play() {
    ref<NullChannel> channel(new NullChannel(ref<NullSoundSample>(this)));
    ++mPlays;
    mDriver->addChannel(channel);
    return ref<IChannel>(channel.get());
}

// The fill function gets the same buffer on every call, still holding whatever the previous call
// left in it.
StreamCallbackResult::t NullSoundSample::fill() {
    if (!mStream || mFill.empty()) {
        return StreamCallbackResult::NO_DATA;
    }
    return mFill(mFillBuffer.data(), int(mFillBuffer.size()));
}

void NullChannel::setLoopMode(int loopMode) {
    // Values from LoopMode::OFF to LoopMode::BIDI inclusive are accepted; any other value throws
    // and leaves the current mode unchanged.
    if (loopMode < LoopMode::OFF || loopMode > LoopMode::BIDI) {
        throw InvalidArgumentException("Invalid loopMode");
    }
    mLoopMode = loopMode;
}

NullSoundDriver::NullSoundDriver() : mMasterVolume(1.0f), mOpen(false) {}

NullSoundDriver::~NullSoundDriver() {}

// shutdown runs first, so the old channels end and the driver stays closed when there is no
// configuration.
void NullSoundDriver::reset() {
    shutdown();
    if (!mConfig) {
        throw InvalidStateException("no sound driver configuration");
    }
    mOpen = true;
}

void NullSoundDriver::update() {
    // Only stop or shutdown ends a stream; a sample that does not loop ends on the first update
    // after its play.
    for (const ref<NullChannel>& c : mChannels) {
        if (!c->isPlaying()) {
            continue;
        }
        if (c->getSample()->isStream()) {
            c->getSample()->fill();
        } else if (c->getLoopMode() == LoopMode::OFF) {
            c->finish();
        }
    }
    // Forget the channels that ended and that nobody else holds.
    std::vector<ref<NullChannel>> kept;
    for (const ref<NullChannel>& c : mChannels) {
        // A count above 1 means someone besides mChannels still holds the channel, such as the
        // caller that kept play's result, so it stays visible through getChannels.
        if (c->isPlaying() || c->getRefCount__() > 1) {
            kept.push_back(c);
        }
    }
    mChannels.swap(kept);
}

void NullSoundDriver::shutdown() {
    for (const ref<NullChannel>& c : mChannels) {
        c->finish();
    }
    mOpen = false;
}

void NullSoundDriver::setMasterVolume(float volume) {
    // Clamps to 0..1, so 1.5 gives 1 and -0.2 gives 0.
    mMasterVolume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

ref<ISoundSample> NullSoundDriver::loadSample(ref<io::IStream> stream) {
    if (!stream) {
        throw NullPointerException("no sound stream");
    }
    ref<Buffer> bytes(new Buffer());
    int32_t n = io::readAll(stream.get(), bytes.get(), 65536);
    // The buffer is cut to the count readAll returned, so the check sees only bytes that were
    // read.
    bytes->resize(unsigned(n), true);
    if (!looksLikeSound(bytes->data, bytes->size)) {
        throw SystemException("undecodable sound data");
    }
    return ref<ISoundSample>(new NullSoundSample(this, bytes));
}

// Always returns a null sample; reading a stream is not supported here.
ref<ISoundSample> NullSoundDriver::loadStream(ref<io::IStream>) { return ref<ISoundSample>(); }

ref<ISoundSample> NullSoundDriver::createStream(const SoundMode& soundMode, int bufferSize, FillFunction fill) {
    // The checks run in order and the first one that fails throws, so a bad mode is reported
    // before a bad size or a missing fill function.
    if (soundMode.numChannels != 1 && soundMode.numChannels != 2) {
        throw InvalidArgumentException("soundMode.numChannels");
    }
    if (soundMode.sampleSize != 8 && soundMode.sampleSize != 16) {
        throw InvalidArgumentException("soundMode.sampleSize");
    }
    if (bufferSize <= 0) {
        throw InvalidArgumentException("stream buffer size");
    }
    if (fill.empty()) {
        throw InvalidArgumentException("stream without a fill function");
    }
    return ref<ISoundSample>(new NullSoundSample(this, soundMode, bufferSize, fill));
}

size_t NullSoundDriver::getPlayingCount() const {
    size_t n = 0;
    for (const ref<NullChannel>& c : mChannels) {
        n += c->isPlaying() ? 1 : 0;
    }
    return n;
}

}  // namespace tovak::engine::sound
