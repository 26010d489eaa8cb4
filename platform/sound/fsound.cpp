/*
 * Implements an FSOUND-style sound layer around one process-wide Mixer whose recursive lock guards
 * every piece of state. Public calls validate their arguments, then claim, change or stop Voices
 * under the lock. The output's audio thread calls mixInto for each block. mixInto walks the active
 * voices and pulls resampled frames from each through nextFrame, which reads decoded samples or
 * calls a stream's callback via fillStream. Each frame is scaled by channel and master volume,
 * summed and clamped to 16 bits. Handles pack a voice index with a generation, so a handle goes
 * stale once its sound ends. A session number ties samples and streams to one
 * FSOUND_Init/FSOUND_Close cycle.
 */
#include "platform/sound/fsound.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/sound/sound_decode.h"
#include "platform/sound/sound_output.h"

namespace platform::sound {

// A decoded sample: its frames are shared with the channels that play it.
struct FSOUND_SAMPLE {
    // Shared with Voice::pcm; nextFrame reads the frames through the voice's own copy, not through
    // this sample.
    std::shared_ptr<const DecodedSound> pcm;
    // One of the three loop values, chosen from the load flags; copied into the voice by
    // FSOUND_PlaySound.
    unsigned loopMode = FSOUND_LOOP_OFF;
    // The library session the sample belongs to.
    uint64_t session = 0;
};

struct FSOUND_STREAM {
    FSOUND_STREAMCALLBACK callback = nullptr;
    void* userdata = nullptr;
    // Size in bytes of every block passed to the callback.
    int length = 0;
    unsigned mode = 0;
    int rate = 0;
    // Both defaults are overwritten by FSOUND_Stream_Create from the mode flags.
    int bits = 16;
    int channels = 2;
    bool isSigned = true;
    // Compared with Mixer::session in FSOUND_Stream_Play, so a stream made before an FSOUND_Close
    // cannot start again.
    uint64_t session = 0;
    // The voice that plays it, -1 when none.
    int voice = -1;
    // The block handed to the callback.
    std::vector<uint8_t> block;
    // Bytes of a frame that a block left incomplete.
    std::vector<uint8_t> carry;
    // Frames received and not yet mixed past, interleaved.
    std::vector<int16_t> pcm;
    // Set by fillStream around the callback so that FSOUND_Stream_Close defers the delete instead
    // of freeing a stream that is still in use.
    bool inCallback = false;
    // Closed from inside its own callback: freed once the callback returns.
    bool closePending = false;

    // Bytes per interleaved frame: stereo 16-bit gives 2 * 16 / 8 = 4.
    int frameBytes() const { return channels * bits / 8; }
    // Whole frames buffered: 8 int16 values in stereo are 4 frames.
    size_t frames() const { return pcm.size() / size_t(channels); }
};

namespace {

// A handle is generation << 12 | index; 12 bits hold indices up to 4095, above MAX_CHANNELS.
constexpr int HANDLE_INDEX_BITS = 12;
constexpr uint32_t HANDLE_INDEX_MASK = (1u << HANDLE_INDEX_BITS) - 1;
// 19 generation bits above the 12 index bits give at most 0x7fffffff, so a handle stays a positive
// int.
constexpr uint32_t MAX_GENERATION = 0x7ffff;
// Upper bound on maxchannels accepted by FSOUND_Init.
constexpr int MAX_CHANNELS = 256;
// A stream drops the frames it has mixed past once this many have gathered.
constexpr size_t STREAM_COMPACT_FRAMES = 4096;

// Indexed by error code in FMOD_ErrorName, so the order must follow FMOD_ERRORS.
const char* const ERROR_NAMES[] = {
    "FMOD_ERR_NONE",          "FMOD_ERR_BUSY",         "FMOD_ERR_UNINITIALIZED", "FMOD_ERR_INIT",
    "FMOD_ERR_ALLOCATED",     "FMOD_ERR_PLAY",         "FMOD_ERR_OUTPUT_FORMAT", "FMOD_ERR_COOPERATIVELEVEL",
    "FMOD_ERR_CREATEBUFFER",  "FMOD_ERR_FILE_NOTFOUND", "FMOD_ERR_FILE_FORMAT",  "FMOD_ERR_FILE_BAD",
    "FMOD_ERR_MEMORY",        "FMOD_ERR_VERSION",      "FMOD_ERR_INVALID_PARAM", "FMOD_ERR_NO_EAX",
    "FMOD_ERR_CHANNEL_ALLOC", "FMOD_ERR_RECORD",       "FMOD_ERR_MEDIAPLAYER",   "FMOD_ERR_CDDEVICE",
};

// One mixer channel, playing either a sample (sample and pcm set) or a stream (stream set), never
// both.
struct Voice {
    bool active = false;
    // Bumped by each claimVoice; it cycles through 1..MAX_GENERATION, so a claimed voice never has
    // generation 0.
    uint32_t generation = 0;
    // Order of starting, for taking over the oldest sample channel.
    uint64_t started = 0;
    FSOUND_SAMPLE* sample = nullptr;
    // The voice's own reference to the decoded frames.
    std::shared_ptr<const DecodedSound> pcm;
    FSOUND_STREAM* stream = nullptr;
    // Position in source frames, 32.32 fixed point, and the step a mixed
    // frame advances it by (source rate / output rate).
    uint64_t pos = 0;
    uint64_t step = 0;
    // Direction of travel under FSOUND_LOOP_BIDI.
    bool backward = false;
    // A sample that does not loop ends once its last frame is mixed.
    bool ending = false;
    unsigned loopMode = FSOUND_LOOP_OFF;
    // 0 to 255, reset to 255 on each claim.
    int volume = 255;
};

struct Mixer {
    // Guards everything below; held by the audio thread through a whole
    // block, stream callbacks included. Recursive so that a callback may
    // call the layer.
    std::recursive_mutex lock;
    // True from a successful FSOUND_Init until FSOUND_Close.
    bool open = false;
    // Output rate in Hz; the denominator of every voice's step.
    int rate = 0;
    std::vector<Voice> voices;
    // 0 to 255; not reset by FSOUND_Init or FSOUND_Close.
    int master = 255;
    // Starts at 1 and rises with each FSOUND_Close that found the mixer open; samples and streams
    // record it at creation.
    uint64_t session = 1;
    // Monotonic counter stamped into Voice::started.
    uint64_t starts = 0;
    // Live objects; a pointer passed in is accepted only while it is a member, so freed or foreign
    // pointers are rejected.
    std::set<FSOUND_SAMPLE*> samples;
    std::set<FSOUND_STREAM*> streams;
    CaptureHook hook;
    // 32-bit stereo accumulator, so the sum of many voices does not wrap before clamping; reused
    // across blocks.
    std::vector<int32_t> acc;
    // Read only by FSOUND_Init.
    OutputChoice choice = OutputChoice::AUTO;
};

// Allocated once and never destroyed, so the mixer stays usable by the audio thread even during
// static destruction.
Mixer& mixer() {
    static Mixer* m = new Mixer();
    return *m;
}

// Serialises FSOUND_Init and FSOUND_Close.
std::mutex& lifecycleLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}

// Atomic so that mixedFrames can read it without taking the mixer lock.
std::atomic<uint64_t> gMixedFrames{0};
// Each thread sees only the error of its own last call.
thread_local int tError = FMOD_ERR_NONE;

// Returns false so that boolean calls can end with return fail(code).
bool fail(int code) {
    tError = code;
    return false;
}

int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Source frames per output frame in 32.32 fixed point: 22050 at 44100 gives (22050 << 32) / 44100
// = 0x80000000, half a frame. The uint32_t casts keep the shift unsigned.
uint64_t stepFor(int sourceRate, int outputRate) {
    return (uint64_t(uint32_t(sourceRate)) << 32) / uint64_t(uint32_t(outputRate));
}

// The stream is detached and its buffers emptied only when it records this very voice, so the next
// FSOUND_Stream_Play starts with fresh data. The generation is left unchanged; old handles stop
// matching because active becomes false.
void stopVoice(Mixer& m, Voice& v) {
    if (v.stream && v.stream->voice >= 0 && &m.voices[size_t(v.stream->voice)] == &v) {
        v.stream->voice = -1;
        v.stream->pcm.clear();
        v.stream->carry.clear();
    }
    v.active = false;
    v.sample = nullptr;
    v.pcm.reset();
    v.stream = nullptr;
}

// Claims a voice for a new sound: a free one for FSOUND_FREE, else the
// sample voice that started first; an index takes that voice. Sets the
// error and returns -1 when none can be had.
int claimVoice(Mixer& m, int channel) {
    int index = -1;
    if (channel == FSOUND_FREE) {
        for (size_t i = 0; i < m.voices.size() && index < 0; ++i) {
            if (!m.voices[i].active) {
                index = int(i);
            }
        }
        if (index < 0) {
            // Only reached when every voice is active; stream voices are never taken over, so
            // all-stream channels give FMOD_ERR_CHANNEL_ALLOC.
            uint64_t oldest = UINT64_MAX;
            for (size_t i = 0; i < m.voices.size(); ++i) {
                if (m.voices[i].stream == nullptr && m.voices[i].started < oldest) {
                    oldest = m.voices[i].started;
                    index = int(i);
                }
            }
        }
        if (index < 0) {
            tError = FMOD_ERR_CHANNEL_ALLOC;
            return -1;
        }
    } else if (channel >= 0 && size_t(channel) < m.voices.size()) {
        // An explicit index is taken whatever plays there, streams included.
        index = channel;
    } else {
        tError = FMOD_ERR_INVALID_PARAM;
        return -1;
    }
    Voice& v = m.voices[size_t(index)];
    if (v.active) {
        // Stopping first unhooks a stream from the voice, so that stream can be played again
        // later.
        stopVoice(m, v);
    }
    // Wraps without reaching 0: 0x7ffff becomes 0x7ffff % 0x7ffff + 1 = 1.
    v.generation = v.generation % MAX_GENERATION + 1;
    v.started = ++m.starts;
    v.pos = 0;
    v.backward = false;
    v.ending = false;
    v.volume = 255;
    v.active = true;
    return index;
}

int handleOf(const Mixer& m, int index) {
    // Generation 3 on voice 5 gives 3 << 12 | 5 = 12293.
    return int(m.voices[size_t(index)].generation << HANDLE_INDEX_BITS | uint32_t(index));
}

// The voice a handle names while its sound plays; nullptr otherwise, with
// the error set only for a handle that can name nothing.
Voice* voiceOf(Mixer& m, int handle) {
    if (!m.open) {
        tError = FMOD_ERR_UNINITIALIZED;
        return nullptr;
    }
    if (handle < 0) {
        tError = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    // Reverses handleOf: the low 12 bits are the index, the rest the generation.
    uint32_t index = uint32_t(handle) & HANDLE_INDEX_MASK;
    uint32_t generation = uint32_t(handle) >> HANDLE_INDEX_BITS;
    if (index >= m.voices.size()) {
        tError = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    Voice& v = m.voices[index];
    // A stale handle returns nullptr without an error; callers that cleared tError then report
    // FMOD_ERR_NONE.
    if (!v.active || v.generation != generation) {
        return nullptr;
    }
    return &v;
}

// Asks the stream's callback for one block and appends its frames. False
// when the stream was closed by its own callback (it is freed then).
bool fillStream(FSOUND_STREAM* s) {
    s->block.resize(size_t(s->length));
    if (!s->isSigned && s->bits == 8) {
        // Prefills silence in the stream's own format: 0x80 for unsigned 8-bit, bytes 00 80
        // (0x8000 little-endian) for unsigned 16-bit, 0 for signed.
        std::memset(s->block.data(), 0x80, s->block.size());
    } else if (!s->isSigned) {
        for (size_t i = 0; i + 1 < s->block.size(); i += 2) {
            s->block[i] = 0x00;
            s->block[i + 1] = 0x80;
        }
    } else {
        std::memset(s->block.data(), 0, s->block.size());
    }
    signed char delivered = 0;
    s->inCallback = true;
    try {
        // Called with the mixer lock held; the recursive lock lets the callback call the layer. An
        // exception is treated as no data.
        delivered = s->callback(s, s->block.data(), s->length, s->userdata);
    } catch (...) {
        delivered = 0;
    }
    s->inCallback = false;
    // The callback closed its own stream, and FSOUND_Stream_Close left the delete to this point.
    if (s->closePending) {
        delete s;
        return false;
    }
    const int frameBytes = s->frameBytes();
    // No data appends silence for the whole block, at least one frame so the refill loop in
    // nextFrame always advances. For example, 1000 bytes of stereo 16-bit give 250 frames. A block
    // shorter than one frame gives 1.
    if (!delivered) {
        // A block without data is silence of the same length.
        s->carry.clear();
        size_t silent = size_t(s->length / frameBytes);
        s->pcm.resize(s->pcm.size() + (silent > 0 ? silent : 1) * size_t(s->channels), 0);
        return true;
    }
    std::vector<uint8_t> bytes;
    const uint8_t* data = s->block.data();
    size_t n = s->block.size();
    // Bytes left over from the previous block go first, so a frame split across blocks is decoded
    // whole.
    if (!s->carry.empty()) {
        bytes.swap(s->carry);
        bytes.insert(bytes.end(), s->block.begin(), s->block.end());
        data = bytes.data();
        n = bytes.size();
    }
    // 1002 bytes at 4 bytes a frame give 250 frames, and the remaining 2 bytes go to carry.
    size_t whole = n / size_t(frameBytes);
    size_t at = s->pcm.size();
    s->pcm.resize(at + whole * size_t(s->channels));
    int16_t* out = s->pcm.data() + at;
    size_t samples = whole * size_t(s->channels);
    for (size_t i = 0; i < samples; ++i) {
        int v;
        if (s->bits == 8) {
            // 8-bit values are scaled by 256 into 16-bit range: unsigned 0x80 becomes 0 and 0xFF
            // becomes 32512.
            v = s->isSigned ? int(int8_t(data[i])) * 256 : (int(data[i]) - 128) * 256;
        } else {
            // Little-endian 16-bit; unsigned values are offset by 32768, so 0x8000 becomes 0.
            unsigned raw = unsigned(data[2 * i]) | unsigned(data[2 * i + 1]) << 8;
            v = s->isSigned ? int(int16_t(raw)) : int(raw) - 32768;
        }
        out[i] = int16_t(v);
    }
    s->carry.assign(data + whole * size_t(frameBytes), data + n);
    return true;
}

// The next frame of a voice as left and right, advancing it. False when
// the voice has nothing more to give (it has been stopped then).
bool nextFrame(Mixer& m, Voice& v, int& left, int& right) {
    // Saved because a stream callback may stop or reclaim this voice during fillStream.
    const uint32_t generation = v.generation;
    const int16_t* frameA;
    const int16_t* frameB;
    int channels;
    uint64_t idx = v.pos >> 32;
    uint32_t frac = uint32_t(v.pos);
    if (v.stream) {
        FSOUND_STREAM* s = v.stream;
        channels = s->channels;
        // A fractional position also needs the following frame for interpolation.
        size_t need = size_t(idx) + (frac ? 2 : 1);
        while (s->frames() < need) {
            if (!fillStream(s)) {
                return false;
            }
            // After a callback, the voice may have been stopped, given to another sound, or its
            // stream moved elsewhere.
            if (!v.active || v.generation != generation || v.stream != s) {
                return false;
            }
        }
        frameA = s->pcm.data() + size_t(idx) * size_t(channels);
        frameB = frac ? frameA + channels : frameA;
    } else {
        // Set by the previous advance passing the end; the voice stops here without mixing another
        // frame.
        if (v.ending) {
            stopVoice(m, v);
            return false;
        }
        const DecodedSound& d = *v.pcm;
        channels = d.channels;
        size_t n = d.frames();
        if (n == 0 || idx >= n) {
            stopVoice(m, v);
            return false;
        }
        frameA = d.samples.data() + size_t(idx) * size_t(channels);
        // Interpolation partner: the next frame, the first frame across a normal loop's seam, or
        // else the last frame repeated.
        if (idx + 1 < n) {
            frameB = frameA + channels;
        } else if (v.loopMode == FSOUND_LOOP_NORMAL) {
            frameB = d.samples.data();
        } else {
            frameB = frameA;
        }
    }
    int a0 = frameA[0], b0 = frameB[0];
    // Linear interpolation by frac / 2^32: a = 100, b = 200, frac = 0x80000000 gives 100 + (100 *
    // 2^31 >> 32) = 150.
    left = a0 + int((int64_t(b0 - a0) * frac) >> 32);
    if (channels == 2) {
        int a1 = frameA[1], b1 = frameB[1];
        right = a1 + int((int64_t(b1 - a1) * frac) >> 32);
    } else {
        right = left;
    }

    // Advance.
    if (v.stream) {
        v.pos += v.step;
        FSOUND_STREAM* s = v.stream;
        size_t passed = size_t(v.pos >> 32);
        // Once the whole-frame position reaches 4096, the consumed frames are erased and pos is
        // rebased, keeping the fraction, so the buffer does not grow without bound.
        if (passed >= STREAM_COMPACT_FRAMES) {
            s->pcm.erase(s->pcm.begin(), s->pcm.begin() + std::ptrdiff_t(passed * size_t(s->channels)));
            v.pos -= uint64_t(passed) << 32;
        }
        return true;
    }
    const uint64_t n = v.pcm->frames();
    const uint64_t end = n << 32;
    // n is at least 1 here, because an empty sound returned earlier.
    const uint64_t last = (n - 1) << 32;
    // Reflects at both ends. With n = 10, a forward pos of 9.5 frames is 0.5 past the last frame,
    // so it becomes 8.5 moving backward. Overshoot longer than the sample clamps to the end.
    if (v.loopMode == FSOUND_LOOP_BIDI) {
        // A one-frame sound stays on that frame.
        if (n == 1) {
            v.pos = 0;
        } else if (!v.backward) {
            v.pos += v.step;
            if (v.pos > last) {
                uint64_t over = v.pos - last;
                v.pos = over <= last ? last - over : 0;
                v.backward = true;
            }
        } else if (v.pos >= v.step) {
            v.pos -= v.step;
        } else {
            // Mirror of the forward case at frame 0: pos 0.25 with step 0.5 becomes 0.25 moving
            // forward.
            uint64_t over = v.step - v.pos;
            v.pos = over <= last ? over : last;
            v.backward = false;
        }
    } else if (v.loopMode == FSOUND_LOOP_NORMAL) {
        // Wraps modulo the length: with n = 10, 9.75 + 0.5 becomes 0.25.
        v.pos = (v.pos + v.step) % end;
    } else {
        // With looping off, passing the end sets ending, and the next call stops the voice.
        v.pos += v.step;
        if (v.pos >= end) {
            v.ending = true;
        }
    }
    return true;
}

void mixVoice(Mixer& m, size_t index, int32_t* acc, int frames) {
    Voice& v = m.voices[index];
    const uint32_t generation = v.generation;
    for (int f = 0; f < frames; ++f) {
        // Checked every frame, since a stream callback run inside nextFrame can stop or reassign
        // this voice mid-block.
        if (!v.active || v.generation != generation) {
            return;
        }
        int left, right;
        if (!nextFrame(m, v, left, right)) {
            return;
        }
        // volume * master / 65025 (255 * 255) is unity when both are 255; volume 128 gives about
        // 0.502.
        int64_t gain = int64_t(v.volume) * m.master;
        acc[2 * f] += int32_t(left * gain / 65025);
        acc[2 * f + 1] += int32_t(right * gain / 65025);
    }
}

}  // namespace

// Entry point for the audio thread: fills frames of interleaved stereo into out, holding the lock
// through the whole block.
void mixInto(int16_t* out, int frames) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (m.open) {
        // Sums are kept in 32 bits and clamped only after every voice has been added.
        m.acc.assign(size_t(frames) * 2, 0);
        for (size_t i = 0; i < m.voices.size(); ++i) {
            if (m.voices[i].active) {
                mixVoice(m, i, m.acc.data(), frames);
            }
        }
        for (size_t i = 0; i < size_t(frames) * 2; ++i) {
            int32_t s = m.acc[i];
            out[i] = int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
        }
    } else {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
    }
    // Counts silent blocks too, so the count keeps advancing while the mixer is closed.
    gMixedFrames += uint64_t(frames);
    if (m.hook) {
        // Runs on this thread with the mixer lock still held.
        m.hook(out, frames);
    }
}

const char* FMOD_ErrorName(int code) {
    if (code < 0 || size_t(code) >= std::size(ERROR_NAMES)) {
        return nullptr;
    }
    return ERROR_NAMES[code];
}

float FSOUND_GetVersion() {
    // Clears the thread's error like every other call.
    tError = FMOD_ERR_NONE;
    return FMOD_VERSION;
}

bool FSOUND_Init(int mixrate, int maxchannels, unsigned) {
    // Serialises against FSOUND_Close, whose closeOutput runs outside the mixer lock, so a new
    // Init cannot interleave with it.
    std::lock_guard<std::mutex> life(lifecycleLock());
    Mixer& m = mixer();
    OutputChoice choice;
    {
        std::lock_guard<std::recursive_mutex> guard(m.lock);
        if (m.open) {
            return fail(FMOD_ERR_INIT);
        }
        if (mixrate < 8000 || mixrate > 192000 || maxchannels < 1 || maxchannels > MAX_CHANNELS) {
            return fail(FMOD_ERR_INVALID_PARAM);
        }
        try {
            // Fresh voices are all inactive, with generation 0.
            m.voices.assign(size_t(maxchannels), Voice());
        } catch (const std::bad_alloc&) {
            return fail(FMOD_ERR_MEMORY);
        }
        m.rate = mixrate;
        // Set before the output opens, so its first block is already mixed.
        m.open = true;
        choice = m.choice;
    }
    gMixedFrames = 0;
    if (!openOutput(choice, mixrate)) {
        std::lock_guard<std::recursive_mutex> guard(m.lock);
        // Rolls back to closed when no output could be opened.
        m.open = false;
        m.voices.clear();
        return fail(FMOD_ERR_INIT);
    }
    tError = FMOD_ERR_NONE;
    return true;
}

void FSOUND_Close() {
    std::lock_guard<std::mutex> life(lifecycleLock());
    Mixer& m = mixer();
    {
        // Once this holds the lock, the audio thread is between blocks;
        // after it, the mixer gives silence and calls no callback.
        std::lock_guard<std::recursive_mutex> guard(m.lock);
        // The session advances only when the mixer was open, so a repeated Close changes nothing.
        if (m.open) {
            for (Voice& v : m.voices) {
                if (v.active) {
                    stopVoice(m, v);
                }
            }
            m.open = false;
            // Every existing sample and stream now fails the session check when played, but stays
            // in the sets and can still be freed or closed.
            ++m.session;
        }
    }
    // Without the mixer's lock: the audio thread may be waiting for it.
    closeOutput();
    {
        std::lock_guard<std::recursive_mutex> guard(m.lock);
        // Leaves FSOUND_GetMaxChannels reporting 0 until the next Init.
        m.voices.clear();
    }
    tError = FMOD_ERR_NONE;
}

// Reads the error without resetting it.
int FSOUND_GetError() { return tError; }

int FSOUND_GetMaxChannels() {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    // 0 whenever no voices exist: before the first Init, after Close, or after a failed Init.
    return int(m.voices.size());
}

int FSOUND_GetOutputRate() {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    return m.open ? m.rate : 0;
}

bool FSOUND_SetSFXMasterVolume(int volume) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // Kept across FSOUND_Close.
    m.master = clampByte(volume);
    tError = FMOD_ERR_NONE;
    return true;
}

int FSOUND_GetSFXMasterVolume() {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    return m.master;
}

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* data, unsigned mode, int offset, int length) {
    Mixer& m = mixer();
    // The session is taken under the lock, but reading and decoding run without it, so the audio
    // thread keeps mixing meanwhile. A Close during the decode leaves the sample with an old
    // session, and it can then not play.
    uint64_t session;
    {
        std::lock_guard<std::recursive_mutex> guard(m.lock);
        if (!m.open) {
            fail(FMOD_ERR_UNINITIALIZED);
            return nullptr;
        }
        session = m.session;
    }
    // index is accepted only as one of the two sentinels.
    if ((index != FSOUND_UNMANAGED && index != FSOUND_FREE) || data == nullptr || offset < 0) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    std::vector<uint8_t> fileBytes;
    const uint8_t* bytes;
    size_t count;
    if (mode & FSOUND_LOADMEMORY) {
        // In memory, length counts bytes from data, so offset 44 and length 1044 give 1000 bytes.
        if (length <= offset) {
            fail(FMOD_ERR_INVALID_PARAM);
            return nullptr;
        }
        bytes = reinterpret_cast<const uint8_t*>(data) + offset;
        count = size_t(length - offset);
    } else {
        std::ifstream in(data, std::ios::binary);
        if (!in) {
            fail(FMOD_ERR_FILE_NOTFOUND);
            return nullptr;
        }
        try {
            fileBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::bad_alloc&) {
            fail(FMOD_ERR_MEMORY);
            return nullptr;
        }
        // The offset must lie inside the file; a positive length caps the byte count, while zero
        // or a negative length means the rest of the file.
        if (size_t(offset) >= fileBytes.size()) {
            fail(FMOD_ERR_FILE_BAD);
            return nullptr;
        }
        bytes = fileBytes.data() + offset;
        count = fileBytes.size() - size_t(offset);
        if (length > 0 && size_t(length) < count) {
            count = size_t(length);
        }
    }
    std::shared_ptr<DecodedSound> pcm;
    try {
        pcm = std::make_shared<DecodedSound>();
    } catch (const std::bad_alloc&) {
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    switch (decodeSound(bytes, count, *pcm)) {
        case DecodeResult::OK:
            break;
        case DecodeResult::UNKNOWN_FORMAT:
            fail(FMOD_ERR_FILE_FORMAT);
            return nullptr;
        case DecodeResult::BAD_FILE:
            fail(FMOD_ERR_FILE_BAD);
            return nullptr;
        case DecodeResult::OUT_OF_MEMORY:
            fail(FMOD_ERR_MEMORY);
            return nullptr;
    }
    // Every stored sample therefore has at least one frame.
    if (pcm->frames() == 0) {
        fail(FMOD_ERR_FILE_BAD);
        return nullptr;
    }
    FSOUND_SAMPLE* sample = new (std::nothrow) FSOUND_SAMPLE();
    if (!sample) {
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    sample->pcm = pcm;
    // When several loop flags are set, BIDI wins over NORMAL.
    sample->loopMode = (mode & FSOUND_LOOP_BIDI) ? FSOUND_LOOP_BIDI
                       : (mode & FSOUND_LOOP_NORMAL) ? FSOUND_LOOP_NORMAL
                                                     : FSOUND_LOOP_OFF;
    sample->session = session;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    m.samples.insert(sample);
    tError = FMOD_ERR_NONE;
    return sample;
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sample) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // Removed from the set before anything else; samples from an earlier session can still be
    // freed.
    if (sample == nullptr || m.samples.erase(sample) == 0) {
        fail(FMOD_ERR_INVALID_PARAM);
        return;
    }
    for (Voice& v : m.voices) {
        if (v.active && v.sample == sample) {
            stopVoice(m, v);
        }
    }
    delete sample;
    tError = FMOD_ERR_NONE;
}

namespace {
// Callers must hold the mixer lock; this sets the error in both outcomes.
const DecodedSound* decodedOf(FSOUND_SAMPLE* sample) {
    Mixer& m = mixer();
    if (sample == nullptr || m.samples.count(sample) == 0) {
        tError = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    tError = FMOD_ERR_NONE;
    return sample->pcm.get();
}
}  // namespace

int FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample) {
    std::lock_guard<std::recursive_mutex> guard(mixer().lock);
    const DecodedSound* d = decodedOf(sample);
    return d ? int(d->frames()) : 0;
}

int FSOUND_Sample_GetRate(FSOUND_SAMPLE* sample) {
    std::lock_guard<std::recursive_mutex> guard(mixer().lock);
    const DecodedSound* d = decodedOf(sample);
    return d ? d->rate : 0;
}

int FSOUND_Sample_GetChannels(FSOUND_SAMPLE* sample) {
    std::lock_guard<std::recursive_mutex> guard(mixer().lock);
    const DecodedSound* d = decodedOf(sample);
    return d ? d->channels : 0;
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (!m.open) {
        fail(FMOD_ERR_UNINITIALIZED);
        return -1;
    }
    // Membership proves the pointer is live; the session check rejects samples loaded before the
    // last Close.
    if (sample == nullptr || m.samples.count(sample) == 0 || sample->session != m.session) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    int index = claimVoice(m, channel);
    if (index < 0) {
        return -1;
    }
    Voice& v = m.voices[size_t(index)];
    v.sample = sample;
    v.pcm = sample->pcm;
    v.loopMode = sample->loopMode;
    // Resamples from the sample's rate to the output rate.
    v.step = stepFor(sample->pcm->rate, m.rate);
    tError = FMOD_ERR_NONE;
    return handleOf(m, index);
}

bool FSOUND_StopSound(int channel) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    // FSOUND_ALL works only while open; otherwise voiceOf reports FMOD_ERR_UNINITIALIZED.
    if (channel == FSOUND_ALL && m.open) {
        for (Voice& v : m.voices) {
            if (v.active) {
                stopVoice(m, v);
            }
        }
        return true;
    }
    Voice* v = voiceOf(m, channel);
    if (!v) {
        return false;
    }
    stopVoice(m, *v);
    return true;
}

bool FSOUND_SetLoopMode(int channel, unsigned loopmode) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    if (loopmode != FSOUND_LOOP_OFF && loopmode != FSOUND_LOOP_NORMAL && loopmode != FSOUND_LOOP_BIDI) {
        return fail(FMOD_ERR_INVALID_PARAM);
    }
    Voice* v = voiceOf(m, channel);
    if (!v) {
        return false;
    }
    v->loopMode = loopmode;
    if (loopmode != FSOUND_LOOP_BIDI) {
        v->backward = false;
    }
    // A pending end from looping off is dropped; the voice then stops only if its position already
    // lies past the last frame.
    if (loopmode != FSOUND_LOOP_OFF) {
        v->ending = false;
    }
    return true;
}

unsigned FSOUND_GetLoopMode(int channel) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    Voice* v = voiceOf(m, channel);
    // 0 for a stale or invalid handle.
    return v ? v->loopMode : 0;
}

bool FSOUND_SetVolume(int channel, int volume) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    Voice* v = voiceOf(m, channel);
    if (!v) {
        return false;
    }
    v->volume = clampByte(volume);
    return true;
}

int FSOUND_GetVolume(int channel) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    Voice* v = voiceOf(m, channel);
    return v ? v->volume : 0;
}

bool FSOUND_IsPlaying(int channel) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    // A stale handle gives false with no error.
    return voiceOf(m, channel) != nullptr;
}

FSOUND_STREAM* FSOUND_Stream_Create(FSOUND_STREAMCALLBACK callback, int length, unsigned mode, int samplerate,
                                    void* userdata) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (!m.open) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    bool bits8 = mode & FSOUND_8BITS, bits16 = mode & FSOUND_16BITS;
    bool mono = mode & FSOUND_MONO, stereo = mode & FSOUND_STEREO;
    // Each flag pair must have exactly one member set.
    if (callback == nullptr || length <= 0 || samplerate < 1 || samplerate > 768000 || bits8 == bits16 ||
        mono == stereo) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    FSOUND_STREAM* s = new (std::nothrow) FSOUND_STREAM();
    if (!s) {
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    s->callback = callback;
    s->userdata = userdata;
    s->length = length;
    s->mode = mode;
    s->rate = samplerate;
    s->bits = bits8 ? 8 : 16;
    s->channels = mono ? 1 : 2;
    // Unsigned only when asked for.
    s->isSigned = !(mode & FSOUND_UNSIGNED) || (mode & FSOUND_SIGNED);
    s->session = m.session;
    m.streams.insert(s);
    tError = FMOD_ERR_NONE;
    return s;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (!m.open) {
        fail(FMOD_ERR_UNINITIALIZED);
        return -1;
    }
    if (stream == nullptr || m.streams.count(stream) == 0 || stream->session != m.session) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    // A stream plays on at most one voice at a time.
    if (stream->voice >= 0) {
        fail(FMOD_ERR_PLAY);
        return -1;
    }
    int index = claimVoice(m, channel);
    if (index < 0) {
        return -1;
    }
    Voice& v = m.voices[size_t(index)];
    v.stream = stream;
    v.loopMode = FSOUND_LOOP_OFF;
    v.step = stepFor(stream->rate, m.rate);
    stream->voice = index;
    // Emptied so playback begins with a fresh callback block; the first frame mixed triggers the
    // callback.
    stream->pcm.clear();
    stream->carry.clear();
    tError = FMOD_ERR_NONE;
    return handleOf(m, index);
}

namespace {
// Checks membership only, not the session, so streams from an earlier session can still be
// stopped, queried and closed.
bool knownStream(Mixer& m, FSOUND_STREAM* stream) {
    if (stream == nullptr || m.streams.count(stream) == 0) {
        return fail(FMOD_ERR_INVALID_PARAM);
    }
    return true;
}
}  // namespace

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    if (!knownStream(m, stream)) {
        return false;
    }
    if (stream->voice >= 0) {
        stopVoice(m, m.voices[size_t(stream->voice)]);
    }
    return true;
}

bool FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    if (!knownStream(m, stream)) {
        return false;
    }
    if (stream->voice >= 0) {
        stopVoice(m, m.voices[size_t(stream->voice)]);
    }
    // Removed from the set in either case, so later calls reject the pointer even while a deferred
    // delete is pending.
    m.streams.erase(stream);
    if (stream->inCallback) {
        // Running inside its own callback: fillStream deletes it once the callback returns.
        stream->closePending = true;
    } else {
        delete stream;
    }
    return true;
}

unsigned FSOUND_Stream_GetMode(FSOUND_STREAM* stream) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    tError = FMOD_ERR_NONE;
    return knownStream(m, stream) ? stream->mode : 0;
}

void setOutputChoice(OutputChoice choice) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // Takes effect at the next FSOUND_Init.
    m.choice = choice;
}

void setCaptureHook(CaptureHook hook) {
    Mixer& m = mixer();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // An empty function leaves m.hook false, and mixInto then skips the call.
    m.hook = std::move(hook);
}

uint64_t mixedFrames() { return gMixedFrames.load(); }

}  // namespace platform::sound
