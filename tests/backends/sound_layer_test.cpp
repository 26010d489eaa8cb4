/*
 * Tests an FSOUND_-style sound layer, mostly on a stepped silent output where MixCapture mixes an
 * exact number of frames on request, so the tests can check exact sample values. The SoundLayer
 * fixture selects that output before FSOUND_Init and puts back AUTO and full master volume after
 * FSOUND_Close. The tests cover wave decoding, volume arithmetic, clipping, loop modes, rate
 * conversion, channel reuse and stale handles, the error code after each call, and stream
 * callbacks. For callbacks they check the thread, the block sizes, closing during a call and
 * closing from inside one. The last two tests run on real-time outputs and wait with eventually
 * instead of stepping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/fsound.h"
#include "tests/backends/sound_test_support.h"

using namespace platform::sound;
using soundtest::loadFromMemory;
using soundtest::makeConstantWave;
using soundtest::makeWave16;
using soundtest::MixCapture;

namespace {

// The layer open on the stepped silent output: 44100 Hz, four channels.
class SoundLayer : public ::testing::Test {
protected:
    // The output choice must be set before FSOUND_Init, which is where the output is picked. The
    // assertion makes sure the stepped silent output really was chosen.
    void SetUp() override {
        setOutputChoice(OutputChoice::SILENT_STEPPED);
        ASSERT_TRUE(FSOUND_Init(44100, 4, 0));
        ASSERT_EQ(FSOUND_GetOutput(), OutputKind::SILENT);
        FSOUND_SetSFXMasterVolume(255);
    }
    // Master volume is reset here too, because ChannelsMixWithTheirVolumesAndTheMasterVolume
    // lowers it and the next test expects 255.
    void TearDown() override {
        FSOUND_Close();
        setOutputChoice(OutputChoice::AUTO);
        FSOUND_SetSFXMasterVolume(255);
    }
};

// Waits (bounded only to keep a broken build from hanging) until pred holds.
template <typename Pred>
bool eventually(std::mutex& lock, std::condition_variable& cv, Pred pred) {
    std::unique_lock<std::mutex> guard(lock);
    // Returns pred's value when the wait ends, so false means 60 seconds passed without it
    // holding.
    return cv.wait_for(guard, std::chrono::seconds(60), pred);
}

// A stream source that counts its calls and the threads they came from.
struct CountingSource {
    // Guards all the fields below: the callback writes them on the audio thread while the test
    // reads them.
    std::mutex lock;
    std::condition_variable called;
    int calls = 0;
    int lastLength = 0;
    // Thread of the latest call, which lets tests check that the callback did not run on the test
    // thread.
    std::thread::id thread;
    // Next left sample. It starts at 1 and keeps counting across blocks, so frame f of the output
    // is f + 1.
    int16_t next = 1;
    // When false, calls return 0 without writing, which the layer plays as silence.
    bool deliver = true;

    // len is in bytes. Stereo 16-bit frames are 4 bytes, so a 400-byte block is 100 frames.
    static signed char fill(FSOUND_STREAM*, void* buff, int len, void* user) {
        auto* self = static_cast<CountingSource*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        ++self->calls;
        self->lastLength = len;
        self->thread = std::this_thread::get_id();
        if (!self->deliver) {
            self->called.notify_all();
            // Waiters are woken on this path too, so tests counting calls still make progress.
            return 0;
        }
        // Stereo 16-bit frames: left counts up, right is its negation.
        int16_t* s = static_cast<int16_t*>(buff);
        for (int i = 0; i < len / 4; ++i) {
            s[2 * i] = self->next;
            s[2 * i + 1] = int16_t(-self->next);
            ++self->next;
        }
        self->called.notify_all();
        return 1;
    }
};

}  // namespace

// Only codes 0..19 have names. 20 and -1 must give null, not an out-of-range read.
TEST(SoundLayerNames, VersionAndErrorNames) {
    EXPECT_EQ(FSOUND_GetVersion(), 3.74f);
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "FMOD_ERR_NONE"},           {1, "FMOD_ERR_BUSY"},
                 {2, "FMOD_ERR_UNINITIALIZED"},  {3, "FMOD_ERR_INIT"},
                 {4, "FMOD_ERR_ALLOCATED"},      {5, "FMOD_ERR_PLAY"},
                 {6, "FMOD_ERR_OUTPUT_FORMAT"},  {7, "FMOD_ERR_COOPERATIVELEVEL"},
                 {8, "FMOD_ERR_CREATEBUFFER"},   {9, "FMOD_ERR_FILE_NOTFOUND"},
                 {10, "FMOD_ERR_FILE_FORMAT"},   {11, "FMOD_ERR_FILE_BAD"},
                 {12, "FMOD_ERR_MEMORY"},        {13, "FMOD_ERR_VERSION"},
                 {14, "FMOD_ERR_INVALID_PARAM"}, {15, "FMOD_ERR_NO_EAX"},
                 {16, "FMOD_ERR_CHANNEL_ALLOC"}, {17, "FMOD_ERR_RECORD"},
                 {18, "FMOD_ERR_MEDIAPLAYER"},   {19, "FMOD_ERR_CDDEVICE"}};
    for (const auto& c : cases) {
        ASSERT_NE(FMOD_ErrorName(c.code), nullptr) << c.code;
        EXPECT_STREQ(FMOD_ErrorName(c.code), c.name);
    }
    EXPECT_EQ(FMOD_ErrorName(20), nullptr);
    EXPECT_EQ(FMOD_ErrorName(-1), nullptr);
}

TEST(SoundLayerNames, CallsBeforeInitAreUninitialized) {
    // Close first so that no state left by an earlier test makes the library initialised.
    FSOUND_Close();
    std::string wave = makeConstantWave(10, 100);
    EXPECT_EQ(loadFromMemory(wave), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    // 1 << 12 is a handle for channel 0, since the low 12 bits hold the channel index, as
    // BusyChannels shows.
    EXPECT_EQ(FSOUND_StopSound(1 << 12), false);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(FSOUND_GetOutput(), OutputKind::NONE);
}

TEST_F(SoundLayer, WaveSamplesDecode) {
    FSOUND_SAMPLE* stereo = loadFromMemory(makeWave16(22050, 2, {1, -1, 2, -2, 3, -3}));
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(FSOUND_Sample_GetLength(stereo), 3);
    EXPECT_EQ(FSOUND_Sample_GetRate(stereo), 22050);
    EXPECT_EQ(FSOUND_Sample_GetChannels(stereo), 2);
    FSOUND_Sample_Free(stereo);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);

    // 8-bit unsigned: 128 is the middle.
    std::string w8 = makeWave16(44100, 1, {});
    // Turns the empty 16-bit mono header into an 8-bit one by patching the standard 44-byte WAV
    // header fields in place.
    w8[34] = 8;  // bits a sample
    w8[32] = 1;  // block align
    w8[28] = char(44100 & 0xff);  // byte rate
    w8[29] = char(44100 >> 8);
    // Three unsigned 8-bit samples. The data size at offset 40 is then set to 3 to match.
    w8 += std::string("\x80\xff\x00", 3);
    w8[40] = 3;  // data size
    FSOUND_SAMPLE* s8 = loadFromMemory(w8);
    ASSERT_NE(s8, nullptr) << FSOUND_GetError();
    EXPECT_EQ(FSOUND_Sample_GetLength(s8), 3);
    MixCapture capture;
    FSOUND_PlaySound(FSOUND_FREE, s8);
    // An unsigned byte v becomes (v - 128) * 256: 0x80 gives 0, 0xff gives 32512 and 0x00 gives
    // -32768. The fourth frame is past the end, so it is 0.
    EXPECT_EQ(MixCapture::left(capture.mix(4)), (std::vector<int16_t>{0, 32512, -32768, 0}));
    FSOUND_Sample_Free(s8);
}

TEST_F(SoundLayer, ChannelsMixWithTheirVolumesAndTheMasterVolume) {
    FSOUND_SAMPLE* mono = loadFromMemory(makeConstantWave(200, 1000));
    std::vector<int16_t> st;
    for (int i = 0; i < 200; ++i) {
        st.push_back(2000);
        st.push_back(-3000);
    }
    FSOUND_SAMPLE* stereo = loadFromMemory(makeWave16(44100, 2, st));
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(stereo, nullptr);

    MixCapture capture;
    int a = FSOUND_PlaySound(FSOUND_FREE, mono);
    int b = FSOUND_PlaySound(FSOUND_FREE, stereo);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    ASSERT_TRUE(FSOUND_SetVolume(a, 128));
    EXPECT_EQ(FSOUND_GetVolume(a), 128);

    std::vector<int16_t> out = capture.mix(100);
    ASSERT_EQ(out.size(), 200u);
    // Channel volume 128 and master 255 over 255 * 255: 1000 * 128 * 255 / 65025 truncates to 501.
    const int monoPart = 1000 * 128 * 255 / 65025;
    for (size_t f = 0; f < 100; ++f) {
        // The stereo channel keeps volume 255, so its samples pass unchanged, and the mono sample
        // goes to both sides at full weight: 501 + 2000 and 501 - 3000.
        ASSERT_EQ(out[2 * f], monoPart + 2000) << f;
        ASSERT_EQ(out[2 * f + 1], monoPart - 3000) << f;
    }

    FSOUND_SetSFXMasterVolume(100);
    out = capture.mix(50);
    // Each channel is scaled and truncated separately before summing: 196 + 784 = 980 on the left.
    EXPECT_EQ(out[0], 1000 * 128 * 100 / 65025 + 2000 * 255 * 100 / 65025);
    EXPECT_EQ(out[1], 1000 * 128 * 100 / 65025 - 3000 * 255 * 100 / 65025);

    // Both end after their 200 frames; what follows is silence.
    out = capture.mix(100);
    EXPECT_EQ(out[2 * 49], 1000 * 128 * 100 / 65025 + 2000 * 255 * 100 / 65025);
    // 150 of the 200 frames were already mixed, so frames 0..49 still have sound and frame 50
    // onward is silence.
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_EQ(out[2 * 99 + 1], 0);
    EXPECT_FALSE(FSOUND_IsPlaying(a));
    EXPECT_FALSE(FSOUND_IsPlaying(b));
    FSOUND_Sample_Free(mono);
    FSOUND_Sample_Free(stereo);
}

TEST_F(SoundLayer, LoudChannelsClipInsteadOfWrapping) {
    FSOUND_SAMPLE* high = loadFromMemory(makeConstantWave(20, 30000));
    FSOUND_SAMPLE* low = loadFromMemory(makeConstantWave(20, -30000));
    MixCapture capture;
    FSOUND_PlaySound(FSOUND_FREE, high);
    FSOUND_PlaySound(FSOUND_FREE, high);
    // 30000 + 30000 saturates at 32767 instead of wrapping to a negative value.
    EXPECT_EQ(capture.mix(5)[0], 32767);
    FSOUND_StopSound(FSOUND_ALL);
    FSOUND_PlaySound(FSOUND_FREE, low);
    FSOUND_PlaySound(FSOUND_FREE, low);
    // Index 1 is the right channel of frame 0: -60000 saturates at -32768.
    EXPECT_EQ(capture.mix(5)[1], -32768);
    FSOUND_Sample_Free(high);
    FSOUND_Sample_Free(low);
}

TEST_F(SoundLayer, LoopModes) {
    // Four samples at the mixing rate, so each output frame is one sample and the loop order can
    // be read directly.
    FSOUND_SAMPLE* ramp = loadFromMemory(makeWave16(44100, 1, {1000, 2000, 3000, 4000}));
    ASSERT_NE(ramp, nullptr);
    const struct {
        unsigned mode;
        std::vector<int16_t> expected;
    } cases[] = {
        {FSOUND_LOOP_OFF, {1000, 2000, 3000, 4000, 0, 0, 0, 0, 0, 0, 0, 0}},
        {FSOUND_LOOP_NORMAL, {1000, 2000, 3000, 4000, 1000, 2000, 3000, 4000, 1000, 2000, 3000, 4000}},
        {FSOUND_LOOP_BIDI, {1000, 2000, 3000, 4000, 3000, 2000, 1000, 2000, 3000, 4000, 3000, 2000}},
    };
    // Each case gets a fresh capture and a fresh channel, stopped at the end, so its position
    // starts at sample 0.
    for (const auto& c : cases) {
        MixCapture capture;
        int ch = FSOUND_PlaySound(FSOUND_FREE, ramp);
        ASSERT_TRUE(FSOUND_SetLoopMode(ch, c.mode));
        EXPECT_EQ(FSOUND_GetLoopMode(ch), c.mode);
        EXPECT_EQ(MixCapture::left(capture.mix(12)), c.expected) << "mode " << c.mode;
        EXPECT_EQ(FSOUND_IsPlaying(ch), c.mode != FSOUND_LOOP_OFF);
        FSOUND_StopSound(ch);
    }

    // The loop flag of the load is where channels start; turning looping
    // off lets the sound run to its end.
    FSOUND_SAMPLE* looped = loadFromMemory(makeWave16(44100, 1, {1000, 2000, 3000, 4000}), FSOUND_LOOP_NORMAL);
    MixCapture capture;
    int ch = FSOUND_PlaySound(FSOUND_FREE, looped);
    EXPECT_EQ(FSOUND_GetLoopMode(ch), FSOUND_LOOP_NORMAL);
    // Six frames run through the ramp once and then 1000, 2000, so the channel next plays 3000.
    capture.mix(6);
    FSOUND_SetLoopMode(ch, FSOUND_LOOP_OFF);
    EXPECT_EQ(MixCapture::left(capture.mix(4)), (std::vector<int16_t>{3000, 4000, 0, 0}));
    FSOUND_Sample_Free(ramp);
    FSOUND_Sample_Free(looped);
}

TEST_F(SoundLayer, OtherRatesAreInterpolated) {
    FSOUND_SAMPLE* half = loadFromMemory(makeWave16(22050, 1, {0, 1000, 2000, 3000}));
    MixCapture capture;
    FSOUND_PlaySound(FSOUND_FREE, half);
    // At half the rate each sample spans two frames and the odd frames are midpoints. The last
    // sample 3000 is held because there is nothing after it. Four frames in make eight frames out.
    EXPECT_EQ(MixCapture::left(capture.mix(10)),
              (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0}));
    FSOUND_Sample_Free(half);
}

TEST_F(SoundLayer, BusyChannelsAreTakenOverOldestFirstAndOldHandlesGoStale) {
    FSOUND_SAMPLE* s = loadFromMemory(makeConstantWave(100, 10), FSOUND_LOOP_NORMAL);
    std::vector<int> handles;
    for (int i = 0; i < 4; ++i) {
        handles.push_back(FSOUND_PlaySound(FSOUND_FREE, s));
        ASSERT_GE(handles.back(), 0);
    }
    // All four channels are busy with a looping sound, so this play takes a channel instead of
    // failing.
    int fifth = FSOUND_PlaySound(FSOUND_FREE, s);
    ASSERT_GE(fifth, 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    // The low 12 bits pick the channel, so the new handle reuses handles[0]'s channel with
    // different upper bits.
    EXPECT_EQ(fifth & 0xfff, handles[0] & 0xfff);
    EXPECT_NE(fifth, handles[0]);
    EXPECT_FALSE(FSOUND_IsPlaying(handles[0]));
    // A stale handle does nothing, quietly: the new sound goes on.
    EXPECT_FALSE(FSOUND_StopSound(handles[0]));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    EXPECT_TRUE(FSOUND_IsPlaying(fifth));
    for (size_t i = 1; i < handles.size(); ++i) {
        EXPECT_TRUE(FSOUND_IsPlaying(handles[i]));
    }
    // Freeing a sample also stops any channel still playing it.
    FSOUND_Sample_Free(s);
    EXPECT_FALSE(FSOUND_IsPlaying(fifth));
}

TEST_F(SoundLayer, ErrorsOfBadCalls) {
    std::string wave = makeConstantWave(10, 100);
    FSOUND_SAMPLE* s = loadFromMemory(wave);
    ASSERT_NE(s, nullptr);
    int ch = FSOUND_PlaySound(FSOUND_FREE, s);
    const std::string garbage = "this is not a sound file at all, not even close";
    std::string truncatedWave = wave.substr(0, 30);
    CountingSource source;
    // 400 bytes are 100 stereo 16-bit frames. The stream has to be playing for the stream played
    // twice case.
    FSOUND_STREAM* stream = FSOUND_Stream_Create(&CountingSource::fill, 400, FSOUND_16BITS | FSOUND_STEREO, 44100, &source);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);

    const struct {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"init twice", [] { FSOUND_Init(44100, 4, 0); }, FMOD_ERR_INIT},
        {"not a sound", [&] { EXPECT_EQ(loadFromMemory(garbage), nullptr); }, FMOD_ERR_FILE_FORMAT},
        {"cut wave", [&] { EXPECT_EQ(loadFromMemory(truncatedWave), nullptr); }, FMOD_ERR_FILE_BAD},
        {"no bytes", [&] { FSOUND_Sample_Load(FSOUND_UNMANAGED, garbage.data(), FSOUND_LOADMEMORY, 0, 0); },
         FMOD_ERR_INVALID_PARAM},
        {"missing file", [] { FSOUND_Sample_Load(FSOUND_UNMANAGED, "/nonexistent/x.mp3", 0, 0, 0); },
         FMOD_ERR_FILE_NOTFOUND},
        {"channel out of range", [] { FSOUND_PlaySound(99, nullptr); }, FMOD_ERR_INVALID_PARAM},
        {"no sample", [] { FSOUND_PlaySound(FSOUND_FREE, nullptr); }, FMOD_ERR_INVALID_PARAM},
        {"channel -1", [] { FSOUND_StopSound(-1); }, FMOD_ERR_INVALID_PARAM},
        {"bad loop mode", [&] { FSOUND_SetLoopMode(ch, 3); }, FMOD_ERR_INVALID_PARAM},
        {"stream without a sample size",
         [&] { FSOUND_Stream_Create(&CountingSource::fill, 400, FSOUND_STEREO, 44100, nullptr); },
         FMOD_ERR_INVALID_PARAM},
        {"stream of no length",
         [&] { FSOUND_Stream_Create(&CountingSource::fill, 0, FSOUND_16BITS | FSOUND_MONO, 44100, nullptr); },
         FMOD_ERR_INVALID_PARAM},
        {"stream played twice", [&] { FSOUND_Stream_Play(FSOUND_FREE, stream); }, FMOD_ERR_PLAY},
        {"freed twice", [&] { FSOUND_Sample_Free(reinterpret_cast<FSOUND_SAMPLE*>(&source)); },
         FMOD_ERR_INVALID_PARAM},
        {"a good call clears the error", [&] { FSOUND_SetVolume(ch, 10); }, FMOD_ERR_NONE},
    };
    // The cases run in order against one shared error value. Each call must set it, and the last
    // case shows that a successful call resets it to FMOD_ERR_NONE.
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(FSOUND_GetError(), c.error) << c.what;
    }
    FSOUND_Stream_Close(stream);
    FSOUND_Sample_Free(s);
}

TEST_F(SoundLayer, StreamsAreFedOnTheAudioThreadBlockByBlock) {
    CountingSource source;
    FSOUND_STREAM* stream =
        FSOUND_Stream_Create(&CountingSource::fill, 400, FSOUND_16BITS | FSOUND_STEREO | FSOUND_SIGNED, 44100, &source);
    ASSERT_NE(stream, nullptr);
    MixCapture capture;
    // Not called before it plays.
    capture.mix(10);
    EXPECT_EQ(source.calls, 0);
    int ch = FSOUND_Stream_Play(FSOUND_FREE, stream);
    ASSERT_GE(ch, 0);
    std::vector<int16_t> out = capture.mix(250);
    {
        std::lock_guard<std::mutex> guard(source.lock);
        // 100 frames a block: three blocks for 250 frames.
        EXPECT_EQ(source.calls, 3);
        EXPECT_EQ(source.lastLength, 400);
        EXPECT_NE(source.thread, std::this_thread::get_id());
    }
    for (int f = 0; f < 250; ++f) {
        // Three blocks delivered frames 1..300, and the first 250 were played with the right side
        // the negative of the left.
        ASSERT_EQ(out[size_t(2 * f)], f + 1) << f;
        ASSERT_EQ(out[size_t(2 * f + 1)], -(f + 1)) << f;
    }

    // A block without data is silence, and the stream asks again.
    {
        std::lock_guard<std::mutex> guard(source.lock);
        source.deliver = false;
    }
    out = capture.mix(150);
    // Frames 251..300 were already buffered, so frame 49 of this mix is 300 and silence starts at
    // frame 50.
    EXPECT_EQ(out[2 * 49], 300);
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_EQ(out[2 * 149 + 1], 0);
    // The 100 silent frames came from one empty block, so there was exactly one more call.
    EXPECT_EQ(source.calls, 4);

    // Stopped: no more calls.
    FSOUND_StopSound(ch);
    // A stopped channel no longer asks its stream for data.
    capture.mix(500);
    EXPECT_EQ(source.calls, 4);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

TEST_F(SoundLayer, EightBitAndOtherRateStreamsAreConverted) {
    struct Unsigned8 {
        static signed char fill(FSOUND_STREAM*, void* buff, int len, void*) {
            uint8_t* b = static_cast<uint8_t*>(buff);
            for (int i = 0; i < len; ++i) {
                b[i] = uint8_t(i % 2 ? 192 : 64);
            }
            return 1;
        }
    };
    // A 64-byte block holds 64 unsigned 8-bit mono samples at half the mixing rate.
    FSOUND_STREAM* stream = FSOUND_Stream_Create(&Unsigned8::fill, 64, FSOUND_8BITS | FSOUND_MONO | FSOUND_UNSIGNED, 22050, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FSOUND_Stream_GetMode(stream), FSOUND_8BITS | FSOUND_MONO | FSOUND_UNSIGNED);
    MixCapture capture;
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    // Each source sample spans two output frames, so every second frame is the midpoint of two
    // neighbours: 0 between -16384 and 16384.
    std::vector<int16_t> left = MixCapture::left(capture.mix(4));
    // 64 -> -16384, 192 -> 16384, at half the rate: interpolated between.
    EXPECT_EQ(left, (std::vector<int16_t>{-16384, 0, 16384, 0}));
    FSOUND_Stream_Close(stream);
}

TEST_F(SoundLayer, ClosingAStreamWaitsForItsRunningCallback) {
    struct Slow {
        std::mutex lock;
        std::condition_variable cv;
        bool entered = false;
        std::atomic<bool> running{false};
        std::atomic<int> calls{0};
        static signed char fill(FSOUND_STREAM*, void*, int, void* user) {
            auto* self = static_cast<Slow*>(user);
            self->running = true;
            ++self->calls;
            {
                std::lock_guard<std::mutex> guard(self->lock);
                self->entered = true;
                self->cv.notify_all();
            }
            // Keeps the callback running long enough for Close to be called while it is still
            // inside.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            self->running = false;
            return 1;
        }
    } slow;
    FSOUND_STREAM* stream = FSOUND_Stream_Create(&Slow::fill, 400, FSOUND_16BITS | FSOUND_STEREO, 44100, &slow);
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    MixCapture capture;
    // Mixing runs on another thread, because the callback it triggers sleeps while the test thread
    // calls Close.
    std::thread mixing([&] { capture.mix(100); });
    ASSERT_TRUE(eventually(slow.lock, slow.cv, [&] { return slow.entered; }));
    // Close must wait for the callback to return, so running is already false when Close returns.
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_FALSE(slow.running);
    mixing.join();
    int calls = slow.calls;
    capture.mix(1000);
    // After Close, mixing 1000 frames makes no further calls.
    EXPECT_EQ(slow.calls, calls);
}

TEST_F(SoundLayer, ACallbackMayStopAndCloseItsOwnStream) {
    struct SelfClosing {
        FSOUND_STREAM* stream = nullptr;
        int calls = 0;
        static signed char fill(FSOUND_STREAM* s, void*, int, void* user) {
            auto* self = static_cast<SelfClosing*>(user);
            if (++self->calls == 2) {
                // Closing from inside the callback must not wait for that same call to finish.
                // Returning 0 after closing also has to be handled.
                FSOUND_Stream_Close(s);
                self->stream = nullptr;
                return 0;
            }
            return 1;
        }
    } source;
    source.stream = FSOUND_Stream_Create(&SelfClosing::fill, 40, FSOUND_16BITS | FSOUND_MONO, 44100, &source);
    int ch = FSOUND_Stream_Play(FSOUND_FREE, source.stream);
    MixCapture capture;
    // 40 bytes are 20 mono frames, so 200 frames would take ten calls if the stream did not close
    // itself on the second.
    capture.mix(200);
    EXPECT_EQ(source.calls, 2);
    EXPECT_EQ(source.stream, nullptr);
    EXPECT_FALSE(FSOUND_IsPlaying(ch));
}

TEST_F(SoundLayer, ClosingTheLibraryLeavesOldSamplesFreeableButUnplayable) {
    FSOUND_SAMPLE* s = loadFromMemory(makeConstantWave(10, 100));
    CountingSource source;
    FSOUND_STREAM* stream = FSOUND_Stream_Create(&CountingSource::fill, 400, FSOUND_16BITS | FSOUND_STEREO, 44100, &source);
    FSOUND_Close();
    ASSERT_TRUE(FSOUND_Init(44100, 4, 0));
    // Sample and stream belong to the session before Close, so the new session rejects them as
    // invalid parameters.
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, s), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    FSOUND_Sample_Free(s);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

// Without stepping, the silent output consumes streams by itself.
TEST(SoundLayerOutput, SilentOutputRunsInRealTime) {
    setOutputChoice(OutputChoice::SILENT);
    ASSERT_TRUE(FSOUND_Init(44100, 2, 0));
    EXPECT_EQ(FSOUND_GetOutput(), OutputKind::SILENT);
    // Without the stepped choice, stepSilentOutput refuses to step and returns false.
    EXPECT_FALSE(stepSilentOutput(10));
    CountingSource source;
    FSOUND_STREAM* stream = FSOUND_Stream_Create(&CountingSource::fill, 4000, FSOUND_16BITS | FSOUND_STEREO, 44100, &source);
    FSOUND_Stream_Play(FSOUND_FREE, stream);
    // The silent output consumes frames on its own thread. 4000 bytes are 1000 frames, so three
    // calls take about 68 ms at 44100 Hz.
    EXPECT_TRUE(eventually(source.lock, source.called, [&] { return source.calls >= 3; }));
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    setOutputChoice(OutputChoice::AUTO);
}

// SDL's dummy driver is a device that consumes in real time; whatever else
// the machine has (often nothing), the automatic choice plays streams too.
TEST(SoundLayerOutput, DeviceOrSilentOutputPlaysStreams) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may overwrite the string that getenv returned.
    std::string saved = previous ? previous : "";
    // First pass: SDL's dummy driver. Second pass: the environment as it was, with whatever output
    // the machine offers.
    for (const char* driver : {"dummy", ""}) {
        if (*driver) {
            setenv("SDL_AUDIODRIVER", driver, 1);
        } else if (previous) {
            setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
        setOutputChoice(OutputChoice::AUTO);
        ASSERT_TRUE(FSOUND_Init(44100, 4, 0)) << driver;
        if (*driver) {
            EXPECT_EQ(FSOUND_GetOutput(), OutputKind::DEVICE);
            EXPECT_NE(describeOutput().find("dummy"), std::string::npos) << describeOutput();
        } else {
            // On an unknown machine the test only requires that some output, device or silent, was
            // picked.
            EXPECT_NE(FSOUND_GetOutput(), OutputKind::NONE);
        }
        CountingSource source;
        FSOUND_STREAM* stream =
            FSOUND_Stream_Create(&CountingSource::fill, 4000, FSOUND_16BITS | FSOUND_STEREO, 44100, &source);
        FSOUND_Stream_Play(FSOUND_FREE, stream);
        EXPECT_TRUE(eventually(source.lock, source.called, [&] { return source.calls >= 2; })) << driver;
        {
            std::lock_guard<std::mutex> guard(source.lock);
            EXPECT_NE(source.thread, std::this_thread::get_id());
        }
        FSOUND_Stream_Close(stream);
        FSOUND_Close();
    }
    // Restores SDL_AUDIODRIVER, or removes it, so later tests see the original environment.
    if (previous) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}
