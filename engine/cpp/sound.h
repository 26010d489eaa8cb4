// Sound interfaces: the sound driver (a component) loads samples and makes
// streams whose data a fill function supplies; playing a sample gives a
// channel that can be stopped, looped and made louder or softer.
#pragma once

#include <cstdint>

#include <boost/function.hpp>

#include "engine/cpp/engine.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::sound {

struct SoundDriverConfig : public SimpleIObject {
    // Mixing rate, Hz.
    int32_t sampleRate;
    // Sounds that can play at once.
    int32_t channels;
};

// The format of a stream's data.
struct SoundMode {
    int32_t sampleRate = 44100;
    // Bits a sample: 8 or 16.
    uint8_t sampleSize = 16;
    // 1 or 2.
    uint8_t numChannels = 2;
    bool isSigned = true;
};

struct StreamCallbackResult {
    enum t : int32_t { DATA = 1, NO_DATA = 2 };
};

struct LoopMode {
    enum t : int32_t { OFF = 1, NORMAL = 2, BIDI = 3 };
};

class IChannel : public virtual IObject {
public:
    virtual void stop() = 0;
    // 1 off, 2 normal, 3 back and forth; anything else throws
    // InvalidArgumentException "Invalid loopMode".
    virtual void setLoopMode(int loopMode) = 0;
    virtual void setVolume(float volume) = 0;
};

class ISoundSample : public virtual IObject {
public:
    // Starts at once on a free channel.
    virtual ref<IChannel> play() = 0;
};

class ISoundDriver : public IComponent {
public:
    // Fills the buffer with up to the given number of bytes.
    typedef boost::function2<StreamCallbackResult::t, void*, int> FillFunction;

    virtual void setConfig(ref<SoundDriverConfig> config) = 0;
    // Clamped to 0..1.
    virtual void setMasterVolume(float volume) = 0;
    virtual float getMasterVolume() = 0;
    // Reads the whole stream into memory and decodes it.
    virtual ref<ISoundSample> loadSample(ref<io::IStream> stream) = 0;
    // Not supported: an empty reference.
    virtual ref<ISoundSample> loadStream(ref<io::IStream> stream) = 0;
    // numChannels 1 or 2 ("soundMode.numChannels"), then sampleSize 8 or 16
    // ("soundMode.sampleSize"), InvalidArgumentException otherwise.
    virtual ref<ISoundSample> createStream(const SoundMode& soundMode, int bufferSize, FillFunction fill) = 0;
};

}  // namespace tovak::engine::sound
