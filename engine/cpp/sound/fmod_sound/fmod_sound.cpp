/*
 * Implements the sound interfaces on the FSOUND calls of FMOD. Each layer call is followed by
 * checkFmodError, which turns the layer's last error into a SystemException. A sample owns either
 * a loaded sample handle or a stream handle. A channel holds a reference to its sample, so the
 * handle outlives playback on it. Streams call back into fmodStreamCallback with a pointer to the
 * sample's fill function, which therefore lives inside the sample.
 */
#include "engine/cpp/sound/fmod_sound/fmod_sound.h"

#include <cmath>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak::engine::sound {

using namespace platform::sound;

namespace {

// A float level scaled to the layer's 0..255, truncated; NaN is 0 and far
// values stop just outside the range (the layer clamps), so the
// conversion to int is always defined.
int toLevel(double scaled) {
    // Written as a negated test, so NaN also takes this branch.
    if (!(scaled > -1.0)) {
        return std::isnan(scaled) ? 0 : -1;
    }
    if (scaled > 256.0) {
        return 256;
    }
    return int(scaled);
}

}  // namespace

void checkFmodErrorCode(int code) {
    if (code == FMOD_ERR_NONE) {
        return;
    }
    // A code with a known name throws that name. Otherwise the message carries the number.
    const char* name = FMOD_ErrorName(code);
    if (name) {
        throw SystemException(name);
    }
    throw SystemException(formatString("Unknown FMOD error code! (%d)", code));
}

void checkFmodError() { checkFmodErrorCode(FSOUND_GetError()); }

signed char fmodStreamCallback(FSOUND_STREAM*, void* buffer, int length, void* userdata) {
    // The layer's audio thread is not one of ours: faults in the fill
    // function arrive there as exceptions too.
    static thread_local bool translating = false;
    // The translator is installed once for each thread that the callback runs on.
    if (!translating) {
        installSETranslator();
        translating = true;
    }
    try {
        // userdata is the address of the owning sample's mFill, given at FSOUND_Stream_Create.
        const ISoundDriver::FillFunction* fill = static_cast<const ISoundDriver::FillFunction*>(userdata);
        return (*fill)(buffer, length) == StreamCallbackResult::DATA ? 1 : 0;
    } catch (const Exception& e) {
        TE_LOG(ERROR)("stream fill function failed: %s: %s", e.getTypeName(), e.getMessage().c_str());
    } catch (const std::exception& e) {
        TE_LOG(ERROR)("stream fill function failed: %s", e.what());
    } catch (...) {
        TE_LOG(ERROR)("stream fill function failed");
    }
    // Reached only after an exception, which must not cross into the layer's C code. Returning 0
    // reports no data.
    return 0;
}

FMODSoundSample::~FMODSoundSample() {
    if (mSample) {
        FSOUND_Sample_Free(mSample);
    }
    if (mStream) {
        FSOUND_Stream_Close(mStream);
    }
}

ref<IChannel> FMODSoundSample::play() {
    int channel = -1;
    if (mSample) {
        // FSOUND_FREE lets the layer pick any free channel.
        channel = FSOUND_PlaySound(FSOUND_FREE, mSample);
    }
    if (mStream) {
        channel = FSOUND_Stream_Play(FSOUND_FREE, mStream);
    }
    checkFmodError();
    // The channel keeps the sample alive as long as it exists.
    return ref<IChannel>(new FMODChannel(ref<FMODSoundSample>(this), channel));
}

void FMODChannel::stop() {
    FSOUND_StopSound(mChannel);
    checkFmodError();
}

void FMODChannel::setLoopMode(int loopMode) {
    unsigned mode;
    switch (loopMode) {
        case LoopMode::OFF:
            mode = FSOUND_LOOP_OFF;
            break;
        case LoopMode::NORMAL:
            mode = FSOUND_LOOP_NORMAL;
            break;
        case LoopMode::BIDI:
            mode = FSOUND_LOOP_BIDI;
            break;
        default:
            throw InvalidArgumentException("Invalid loopMode");
    }
    FSOUND_SetLoopMode(mChannel, mode);
    checkFmodError();
}

void FMODChannel::setVolume(float volume) {
    // Rounded to nearest. Example: 0.5 gives 0.5*255 + 0.5 = 128.
    FSOUND_SetVolume(mChannel, toLevel(double(volume) * 255.0 + 0.5));
    checkFmodError();
}

void FMODSoundDriver::reset() {
    // Closes any earlier initialisation first, so reset may be called again after a config change.
    shutdown();
    // The config comes from setConfig, which must be called before reset.
    if (!mConfig) {
        throw InvalidStateException("no sound driver configuration");
    }
    float version = FSOUND_GetVersion();
    TE_LOG(INFO)("fmod_version: %f", double(version));
    // A mismatch is only logged; initialisation goes ahead.
    if (version != 3.74f) {
        TE_LOG(WARN)("fmod version mismatch:  got %f, expected %f", double(version), 3.74);
    }
    FSOUND_Init(mConfig->sampleRate, mConfig->channels, 0);
    checkFmodError();
    TE_LOG(INFO)("sound output: %s", describeOutput().c_str());
}

void FMODSoundDriver::shutdown() { FSOUND_Close(); }

void FMODSoundDriver::setMasterVolume(float volume) {
    float v = volume > 0.0f ? volume : 0.0f;
    if (v > 1.0f) {
        v = 1.0f;
    }
    // Truncated, not rounded: 0.5 gives 127.5, which becomes 127.
    FSOUND_SetSFXMasterVolume(toLevel(double(v * 255.0f)));
    checkFmodError();
}

float FMODSoundDriver::getMasterVolume() {
    int volume = FSOUND_GetSFXMasterVolume();
    checkFmodError();
    // The inverse of the 255 scaling: level 255 gives 1.0.
    return float(volume) * 0.003921569f;
}

ref<ISoundSample> FMODSoundDriver::loadSample(ref<io::IStream> stream) {
    if (!stream) {
        throw NullPointerException("no sound stream");
    }
    ref<FMODSoundSample> sample;
    {
        ref<Buffer> buffer(new Buffer(65536));
        int32_t length = io::readAll(stream.get(), buffer.get(), 65536);
        FSOUND_SAMPLE* handle = FSOUND_Sample_Load(FSOUND_UNMANAGED, reinterpret_cast<const char*>(buffer->data),
                                                   FSOUND_LOADMEMORY, 0, length);
        // Owned before the check, so that nothing leaks when it throws.
        sample = ref<FMODSoundSample>(new FMODSoundSample(handle));
    }
    checkFmodError();
    return ref<ISoundSample>(sample.get());
}

// Always returns an empty reference, whatever the stream.
ref<ISoundSample> FMODSoundDriver::loadStream(ref<io::IStream>) { return ref<ISoundSample>(); }

ref<ISoundSample> FMODSoundDriver::createStream(const SoundMode& soundMode, int bufferSize, FillFunction fill) {
    // Heap-allocated before the stream is created, so the address of mFill passed to the layer
    // stays fixed for the sample's life.
    ref<FMODSoundSample> sample(new FMODSoundSample());
    sample->mFill = fill;
    // Example: mono, 8 bits, unsigned gives FSOUND_STREAMABLE | FSOUND_MONO | FSOUND_8BITS |
    // FSOUND_UNSIGNED.
    unsigned mode = FSOUND_STREAMABLE;
    switch (soundMode.numChannels) {
        case 1:
            mode |= FSOUND_MONO;
            break;
        case 2:
            mode |= FSOUND_STEREO;
            break;
        default:
            throw InvalidArgumentException("soundMode.numChannels");
    }
    switch (soundMode.sampleSize) {
        case 8:
            mode |= FSOUND_8BITS;
            break;
        case 16:
            mode |= FSOUND_16BITS;
            break;
        default:
            throw InvalidArgumentException("soundMode.sampleSize");
    }
    mode |= soundMode.isSigned ? FSOUND_SIGNED : FSOUND_UNSIGNED;
    // Checked after the format, so a bad format is reported first.
    if (sample->mFill.empty()) {
        throw InvalidArgumentException("stream without a fill function");
    }
    sample->mStream = FSOUND_Stream_Create(&fmodStreamCallback, bufferSize, mode, soundMode.sampleRate, &sample->mFill);
    checkFmodError();
    return ref<ISoundSample>(sample.get());
}

}  // namespace tovak::engine::sound
