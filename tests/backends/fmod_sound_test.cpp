/*
 * Tests the FMOD sound driver against the platform sound layer switched to its silent stepped
 * output. Error codes become exceptions, a reset needs a configuration, and master and channel
 * volumes are clamped and scaled to 0..255 levels. MixCapture reads back what the layer mixed, so
 * tests can check sample values, the lifetime of samples and channels, and streams fed by a fill
 * function. The fixture resets a driver at 44100 Hz with four channels before each test and shuts
 * it down afterwards, then puts the output choice back to AUTO. Tests without the fixture set and
 * restore that choice themselves.
 */
#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cpp/sound/fmod_sound/fmod_sound.h"
#include "platform/sound/fsound.h"
#include "tests/backends/sound_test_support.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"

using namespace tovak;
using namespace tovak::engine::sound;
namespace ps = platform::sound;
using soundtest::makeConstantWave;
using soundtest::MixCapture;

namespace {

// Copies the bytes into a fresh Buffer behind an input stream. The copy is skipped for an empty
// string, so "" gives an empty stream, which loadSample rejects with FMOD_ERR_INVALID_PARAM.
ref<io::IStream> streamOf(const std::string& bytes) {
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) {
        std::memcpy(b->data, bytes.data(), bytes.size());
    }
    return ref<io::IStream>(new io::BufferInputStream(b));
}

// Runs f and returns "type: message" of the tovak Exception it throws, or "no exception" when it
// returns. Exceptions of other types are not caught and end the test.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.getTypeName() + std::string(": ") + e.getMessage();
    }
    return "no exception";
}

// A driver reset as the game does it (44100 Hz, four channels) onto the
// stepped silent output.
class FmodSound : public ::testing::Test {
protected:
    // The output choice must be set before reset, so that the driver opens onto the silent stepped
    // output whose state the tests read back.
    void SetUp() override {
        ps::setOutputChoice(ps::OutputChoice::SILENT_STEPPED);
        ref<SoundDriverConfig> config(new SoundDriverConfig());
        config->sampleRate = 44100;
        config->channels = 4;
        driver = ref<FMODSoundDriver>(new FMODSoundDriver());
        driver->setConfig(config);
        driver->reset();
    }
    // Master volume goes back to 1 before shutdown, and the layer's choice back to AUTO, so no
    // test's settings carry into the next one.
    void TearDown() override {
        driver->setMasterVolume(1.0f);
        driver->shutdown();
        ps::setOutputChoice(ps::OutputChoice::AUTO);
    }

    ref<FMODSoundDriver> driver;
};

// Downcasts to FMODChannel and returns the layer's channel number; -1 means the sample played on
// no channel.
int channelOf(const ref<IChannel>& c) { return checked_cast<FMODChannel>(c)->getChannel(); }

}  // namespace

// Code 0 passes silently. Known codes are named after their constant, and any other code, negative
// ones too, is reported with its number in parentheses.
TEST(FmodSoundErrors, CodesBecomeSystemExceptionsNamedAfterThem) {
    EXPECT_NO_THROW(checkFmodErrorCode(0));
    const struct {
        int code;
        const char* message;
    } cases[] = {{2, "FMOD_ERR_UNINITIALIZED"},
                 {3, "FMOD_ERR_INIT"},
                 {10, "FMOD_ERR_FILE_FORMAT"},
                 {19, "FMOD_ERR_CDDEVICE"},
                 {20, "Unknown FMOD error code! (20)"},
                 {-5, "Unknown FMOD error code! (-5)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { checkFmodErrorCode(c.code); }), std::string("tovak::SystemException: ") + c.message);
    }
}

// This test has no fixture, so the driver is unconfigured: reset must refuse before touching the
// layer. Zero channels then makes the layer's own init fail, and the driver stays closed
// afterwards.
TEST(FmodSoundErrors, ResetNeedsAConfigurationAndFailedInitIsReported) {
    ps::setOutputChoice(ps::OutputChoice::SILENT_STEPPED);
    FMODSoundDriver d;
    EXPECT_EQ(messageOf([&] { d.reset(); }), "tovak::InvalidStateException: no sound driver configuration");
    ref<SoundDriverConfig> config(new SoundDriverConfig());
    config->sampleRate = 44100;
    config->channels = 0;
    d.setConfig(config);
    EXPECT_EQ(messageOf([&] { d.reset(); }), "tovak::SystemException: FMOD_ERR_INVALID_PARAM");
    // Nothing is open, so loading fails too.
    EXPECT_EQ(messageOf([&] { d.loadSample(streamOf(makeConstantWave(4, 1))); }),
              "tovak::SystemException: FMOD_ERR_UNINITIALIZED");
    ps::setOutputChoice(ps::OutputChoice::AUTO);
}

// The fixture's reset must already have handed the configured rate and channel count to the layer.
TEST_F(FmodSound, ResetLogsTheVersionAndOpensTheLayer) {
    EXPECT_EQ(ps::FSOUND_GetOutputRate(), 44100);
    EXPECT_EQ(ps::FSOUND_GetMaxChannels(), 4);
    LogCapture log;
    // This sample is loaded with the first library instance; the second reset below closes that
    // instance.
    ref<ISoundSample> before = driver->loadSample(streamOf(makeConstantWave(100, 5)));
    driver->reset();
    std::string text = log.text();
    EXPECT_NE(text.find("fmod_version: 3.740000"), std::string::npos) << text;
    EXPECT_EQ(text.find("fmod version mismatch"), std::string::npos) << text;
    EXPECT_NE(text.find("sound output: silent output"), std::string::npos) << text;
    // Samples loaded before a reset belong to the closed library.
    EXPECT_EQ(messageOf([&] { before->play(); }), "tovak::SystemException: FMOD_ERR_INVALID_PARAM");
    before = ref<ISoundSample>();
    ref<ISoundSample> after = driver->loadSample(streamOf(makeConstantWave(100, 5)));
    EXPECT_GE(channelOf(after->play()), 0);
}

// The level is the clamped volume times 255, truncated: 0.5 gives 127.5, which becomes 127, and
// NaN gives 0. The getter returns level/255, so 0.5 reads back as about 0.498.
TEST_F(FmodSound, MasterVolumeIsClampedAndScaled) {
    const struct {
        float set;
        int level;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : cases) {
        driver->setMasterVolume(c.set);
        EXPECT_EQ(ps::FSOUND_GetSFXMasterVolume(), c.level) << c.set;
        EXPECT_FLOAT_EQ(driver->getMasterVolume(), float(c.level) * 0.003921569f);
    }
}

TEST_F(FmodSound, ChannelVolumeAndLoopModeReachTheLayer) {
    ref<ISoundSample> s = driver->loadSample(streamOf(makeConstantWave(1000, 5)));
    ref<IChannel> c = s->play();
    int ch = channelOf(c);
    const struct {
        float set;
        int level;
    } volumes[] = {{0.5f, 128}, {1.0f, 255}, {0.0f, 0}, {2.0f, 255}, {-3.0f, 0}, {1e30f, 255}};
    for (const auto& v : volumes) {
        c->setVolume(v.set);
        EXPECT_EQ(ps::FSOUND_GetVolume(ch), v.level) << v.set;
    }
    const struct {
        int set;
        unsigned mode;
    } loops[] = {{3, 4}, {2, 2}, {1, 1}};
    for (const auto& l : loops) {
        c->setLoopMode(l.set);
        EXPECT_EQ(ps::FSOUND_GetLoopMode(ch), l.mode) << l.set;
    }
    c->setLoopMode(2);
    // Mode 0 is rejected, and the mode set before it, 2, stays on the channel.
    EXPECT_EQ(messageOf([&] { c->setLoopMode(0); }), "tovak::InvalidArgumentException: Invalid loopMode");
    EXPECT_EQ(ps::FSOUND_GetLoopMode(ch), 2u);
    c->stop();
    EXPECT_FALSE(ps::FSOUND_IsPlaying(ch));
    // Stopping what has stopped is no error.
    EXPECT_NO_THROW(c->stop());
    // A stopped channel still accepts volume changes without throwing.
    EXPECT_NO_THROW(c->setVolume(0.3f));
}

// Two constant samples are mixed: a at channel volume 0.5 (level 128), b at full volume (level
// 255), both under master volume 0.5 (level 127).
TEST_F(FmodSound, PlayedSamplesMixAtTheirVolume) {
    ref<ISoundSample> a = driver->loadSample(streamOf(makeConstantWave(500, 10000)));
    ref<ISoundSample> b = driver->loadSample(streamOf(makeConstantWave(500, -2000)));
    MixCapture capture;
    ref<IChannel> ca = a->play();
    ref<IChannel> cb = b->play();
    ca->setVolume(0.5f);
    driver->setMasterVolume(0.5f);
    std::vector<int16_t> out = capture.mix(10);
    // Each value is scaled by channel level times master level over 255*255, with integer
    // truncation. For a: 10000*128*127/65025 = 2499. For b: -2000*255*127/65025 = -996. Together
    // they give 1503.
    int expected = 10000 * 128 * 127 / 65025 + (-2000) * 255 * 127 / 65025;
    EXPECT_EQ(out[0], expected);
    // Output holds two values per frame, as the stream test's indices also assume, so index 19 is
    // the last of ten frames.
    EXPECT_EQ(out[19], expected);
    // The channel keeps its sample: without the caller's reference the
    // sound goes on.
    a = ref<ISoundSample>();
    out = capture.mix(10);
    EXPECT_EQ(out[0], expected);
    // Dropping the channel too frees the sample, and its sound ends.
    ca = ref<IChannel>();
    out = capture.mix(10);
    // Only b is heard now: -996.
    EXPECT_EQ(out[0], -2000 * 255 * 127 / 65025);
}

// Text gives a format error, an empty stream an invalid parameter, and a null stream a null
// pointer error. loadStream refuses outright.
TEST_F(FmodSound, LoadSampleErrors) {
    EXPECT_EQ(messageOf([&] { driver->loadSample(streamOf("plain text, no sound in here at all")); }),
              "tovak::SystemException: FMOD_ERR_FILE_FORMAT");
    EXPECT_EQ(messageOf([&] { driver->loadSample(streamOf("")); }), "tovak::SystemException: FMOD_ERR_INVALID_PARAM");
    EXPECT_EQ(messageOf([&] { driver->loadSample(ref<io::IStream>()); }),
              "tovak::NullPointerException: no sound stream");
    EXPECT_FALSE(driver->loadStream(streamOf(makeConstantWave(4, 1))));
}

TEST_F(FmodSound, SampleWithoutHandlesPlaysOnNoChannel) {
    // A default-built sample holds neither a sample nor a stream handle.
    ref<FMODSoundSample> empty(new FMODSoundSample());
    EXPECT_EQ(channelOf(empty->play()), -1);
}

// Every sound of the generated data tree decodes to a mono 44100 Hz sample
// that is not silent.
TEST_F(FmodSound, EveryGeneratedSoundLoads) {
    // This directory holds the generated sounds; every required name must be there as an .mp3
    // file.
    const std::filesystem::path dir = std::filesystem::path(VANTREL_BINARY_DIR) / "distdata" / "sounds";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    const char* required[] = {"bloop", "buzz", "gasp", "grind", "electricity", "twang", "zap", "pop1",
                              "pop2", "pop3", "applause", "fanfare", "hum_up", "hum_down", "hum_up_high",
                              "hum_down_high", "click_down", "click_up", "fast_slide", "fast_slide_backward",
                              "fast_hum_up", "fast_hum_down"};
    for (const char* name : required) {
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(name) + ".mp3"))) << name;
    }
    // Every .mp3 in the directory is loaded, not only the required ones. Each must be mono at
    // 44100 Hz and longer than 441 samples (10 ms). A quarter second of its mix must peak above
    // 1000.
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".mp3") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        ref<io::IStream> in(new io::StdioFileStream(entry.path().string(), io::OpenMode::READ));
        ref<ISoundSample> s = driver->loadSample(in);
        ps::FSOUND_SAMPLE* handle = checked_cast<FMODSoundSample>(s)->getSampleHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ps::FSOUND_Sample_GetRate(handle), 44100);
        EXPECT_EQ(ps::FSOUND_Sample_GetChannels(handle), 1);
        EXPECT_GT(ps::FSOUND_Sample_GetLength(handle), 441);
        MixCapture capture;
        ref<IChannel> c = s->play();
        std::vector<int16_t> out = capture.mix(44100 / 4);
        int peak = 0;
        for (int16_t v : out) {
            peak = std::max(peak, std::abs(int(v)));
        }
        EXPECT_GT(peak, 1000);
        c->stop();
        ++loaded;
    }
    // At least the 22 required files were loaded.
    EXPECT_GE(loaded, int(std::size(required)));
}

// Each valid mode must give a stream, not a sample, with the listed layer flags. Channel count is
// checked before sample size: 0 channels with 12 bits reports numChannels.
TEST_F(FmodSound, CreateStreamChecksTheModeChannelsFirst) {
    ISoundDriver::FillFunction none = [](void*, int) { return StreamCallbackResult::NO_DATA; };
    const struct {
        uint8_t channels;
        uint8_t bits;
        bool isSigned;
        const char* error;
        unsigned flags;
    } cases[] = {
        {2, 16, true, nullptr, 0x4150},
        {1, 8, false, nullptr, 0x4000 | 0x80 | 0x08 | 0x20},
        {3, 16, true, "tovak::InvalidArgumentException: soundMode.numChannels", 0},
        {1, 12, true, "tovak::InvalidArgumentException: soundMode.sampleSize", 0},
        {0, 12, true, "tovak::InvalidArgumentException: soundMode.numChannels", 0},
    };
    for (const auto& c : cases) {
        SoundMode mode;
        mode.sampleRate = 22050;
        mode.numChannels = c.channels;
        mode.sampleSize = c.bits;
        mode.isSigned = c.isSigned;
        if (c.error) {
            EXPECT_EQ(messageOf([&] { driver->createStream(mode, 1024, none); }), c.error);
            continue;
        }
        ref<ISoundSample> s = driver->createStream(mode, 1024, none);
        FMODSoundSample* fs = checked_cast<FMODSoundSample>(s);
        EXPECT_EQ(fs->getSampleHandle(), nullptr);
        ASSERT_NE(fs->getStreamHandle(), nullptr);
        EXPECT_EQ(ps::FSOUND_Stream_GetMode(fs->getStreamHandle()), c.flags);
    }
    // A stream needs a fill function even before its mode is looked at.
    EXPECT_EQ(messageOf([&] { driver->createStream(SoundMode(), 1024, ISoundDriver::FillFunction()); }),
              "tovak::InvalidArgumentException: stream without a fill function");
}

namespace {

// A ring of audio blocks as a movie player keeps it: the main thread alone
// writes the blocks and the write index, the fill function alone the read
// index, one slot always free.
struct AudioRing {
    // BLOCK is 22048 bytes, which is 5512 stereo frames of 16 bits. With 16 slots and one kept
    // free, at most 15 blocks wait.
    static constexpr int BLOCK = 22048;
    static constexpr int SLOTS = 16;
    std::vector<std::vector<uint8_t>> blocks = std::vector<std::vector<uint8_t>>(SLOTS, std::vector<uint8_t>(BLOCK));
    std::atomic<int> read{0};
    std::atomic<int> write{0};
    std::atomic<int> wrongLengths{0};
    std::atomic<int> empties{0};

    // Fills one block with the value in every 16-bit sample, then publishes it by advancing write.
    // It returns false when full: with write 15 and read 0, (15+1)%16 == 0.
    bool push(int16_t value) {
        int w = write.load();
        if ((w + 1) % SLOTS == read.load()) {
            return false;
        }
        int16_t* s = reinterpret_cast<int16_t*>(blocks[size_t(w)].data());
        for (int i = 0; i < BLOCK / 2; ++i) {
            s[i] = value;
        }
        write.store((w + 1) % SLOTS);
        return true;
    }

    // Counts requests that are not one block long. An empty ring (read == write) is counted and
    // answered with NO_DATA; otherwise one block is copied and read advances.
    StreamCallbackResult::t fill(void* destination, int length) {
        if (length != BLOCK) {
            ++wrongLengths;
        }
        int r = read.load();
        if (r == write.load()) {
            ++empties;
            return StreamCallbackResult::NO_DATA;
        }
        std::memcpy(destination, blocks[size_t(r)].data(), size_t(BLOCK));
        read.store((r + 1) % SLOTS);
        return StreamCallbackResult::DATA;
    }
};

}  // namespace

TEST_F(FmodSound, MovieAudioRingPlaysThroughAStream) {
    AudioRing ring;
    SoundMode mode;
    mode.sampleRate = 44100;
    mode.sampleSize = 16;
    mode.numChannels = 2;
    mode.isSigned = true;
    // The stream's block length is BLOCK, so each fill request should take exactly one ring block.
    ref<ISoundSample> stream =
        driver->createStream(mode, AudioRing::BLOCK, boost::bind(&AudioRing::fill, &ring, boost::placeholders::_1,
                                                                 boost::placeholders::_2));
    const int frames = AudioRing::BLOCK / 4;
    ASSERT_TRUE(ring.push(100));
    ASSERT_TRUE(ring.push(200));
    MixCapture capture;
    ref<IChannel> channel = stream->play();
    // Three blocks' frames are mixed: blocks 100 and 200 are played, then the third request finds
    // the ring empty. That gives one empty and silence from frame 2*frames on, at value index
    // 4*frames.
    std::vector<int16_t> out = capture.mix(3 * frames);
    EXPECT_EQ(ring.wrongLengths, 0);
    EXPECT_EQ(ring.empties, 1);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[size_t(2 * frames - 1)], 100);
    EXPECT_EQ(out[size_t(2 * frames)], 200);
    EXPECT_EQ(out[size_t(4 * frames)], 0);
    // After the gap the ring is read again.
    ASSERT_TRUE(ring.push(300));
    out = capture.mix(frames);
    EXPECT_EQ(out[0], 300);
    // After stop, the block pushed next must stay unread.
    channel->stop();
    int read = ring.read;
    ASSERT_TRUE(ring.push(400));
    capture.mix(2 * frames);
    EXPECT_EQ(ring.read, read);
}

// A fill function that throws must not let the exception out of the mix. The stream gives silence,
// and the failure is written to the log with the exception's type and message.
TEST_F(FmodSound, AFillFunctionThatThrowsGivesSilenceAndALogLine) {
    std::atomic<int> calls{0};
    ISoundDriver::FillFunction failing = [&](void*, int) -> StreamCallbackResult::t {
        ++calls;
        throw io::IOException("ring gone");
    };
    SoundMode mode;
    LogCapture log;
    ref<ISoundSample> stream = driver->createStream(mode, 400, failing);
    MixCapture capture;
    ref<IChannel> channel = stream->play();
    std::vector<int16_t> out = capture.mix(250);
    // Over 250 frames the fill function was asked three times, each time throwing.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(out[0], 0);
    channel->stop();
    EXPECT_NE(log.text().find("stream fill function failed: tovak::io::IOException: ring gone"), std::string::npos)
        << log.text();
}
