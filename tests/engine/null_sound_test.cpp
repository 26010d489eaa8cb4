/*
 * Exercises NullSoundDriver. openDriver sets a 44100 Hz, four-channel config and resets the
 * driver, which then reports itself open. The tests cover master volume clamping, samples that are
 * played on channels and end on update() unless looped, loop-mode validation, rejected sample
 * data, and streams whose fill callback runs once per update() only while a channel plays.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/cpp/sound/null_sound.h"
#include "tests/engine/null_display_helpers.h"

using namespace tovak;
using namespace tovak::engine::sound;

namespace {
// Sets the config before calling reset(), the same configure-then-reset order the tests rely on
// for isOpen().
ref<NullSoundDriver> openDriver() {
    ref<NullSoundDriver> driver(new NullSoundDriver());
    ref<SoundDriverConfig> config(new SoundDriverConfig());
    config->sampleRate = 44100;
    config->channels = 4;
    driver->setConfig(config);
    driver->reset();
    return driver;
}
}  // namespace

TEST(NullSound, MasterVolumeIsClamped) {
    ref<NullSoundDriver> driver = openDriver();
    EXPECT_TRUE(driver->isOpen());
    // Volumes above 1 clamp to 1, volumes below 0 clamp to 0, and 0.5 is kept unchanged.
    for (auto c : {std::pair<float, float>{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}}) {
        driver->setMasterVolume(c.first);
        EXPECT_FLOAT_EQ(driver->getMasterVolume(), c.second);
    }
    driver->shutdown();
    EXPECT_FALSE(driver->isOpen());
}

TEST(NullSound, SamplesPlayAndEnd) {
    ref<NullSoundDriver> driver = openDriver();
    ref<ISoundSample> sample = driver->loadSample(vantrel_test::bytesStream("ID3 mp3 bytes"));
    // The sample keeps the raw bytes, which is the 13 characters of the input string.
    EXPECT_EQ(checked_cast<NullSoundSample>(sample.get())->getBytes()->size, 13u);
    ref<IChannel> once = sample->play();
    ref<IChannel> looped = sample->play();
    looped->setLoopMode(LoopMode::NORMAL);
    looped->setVolume(0.25f);
    EXPECT_EQ(driver->getPlayingCount(), 2u);
    // One update ends the non-looping channel, while the looped one keeps playing, so the count
    // goes from 2 to 1.
    driver->update();
    EXPECT_EQ(driver->getPlayingCount(), 1u);
    EXPECT_FLOAT_EQ(checked_cast<NullChannel>(looped.get())->getVolume(), 0.25f);
    // stop() removes the channel from the playing count at once, without needing an update.
    looped->stop();
    EXPECT_EQ(driver->getPlayingCount(), 0u);
    // Each of 0, 4 and -1 is refused as a loop mode.
    for (int bad : {0, 4, -1}) {
        try {
            looped->setLoopMode(bad);
            ADD_FAILURE() << bad;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Invalid loopMode");
        }
    }
    // Data not recognised as a sample throws SystemException.
    for (const char* bad : {"", "plain text", "RIFF....AVI "}) {
        EXPECT_THROW(driver->loadSample(vantrel_test::bytesStream(bad)), SystemException) << bad;
    }
    // loadStream gives a null reference for this input instead of throwing.
    EXPECT_FALSE(driver->loadStream(vantrel_test::bytesStream("x")));
}

TEST(NullSound, StreamsAskTheirFillFunction) {
    ref<NullSoundDriver> driver = openDriver();
    int calls = 0;
    int lastLength = 0;
    // The callback counts its calls, keeps the requested length, zero-fills the buffer and reports
    // DATA.
    auto fill = [&](void* buffer, int length) {
        ++calls;
        lastLength = length;
        std::memset(buffer, 0, size_t(length));
        return StreamCallbackResult::DATA;
    };
    SoundMode mode;
    mode.numChannels = 3;
    // Invalid modes are rejected when the stream is created, and the message names the failing
    // field.
    try {
        driver->createStream(mode, 4096, fill);
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "soundMode.numChannels");
    }
    mode.numChannels = 2;
    mode.sampleSize = 12;
    try {
        driver->createStream(mode, 4096, fill);
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "soundMode.sampleSize");
    }
    mode.sampleSize = 16;
    ref<ISoundSample> stream = driver->createStream(mode, 4096, fill);
    // Until play() is called, update() never asks for data. After that, each update asks once for
    // the 4096 bytes given to createStream, and after stop() it asks no more.
    driver->update();
    EXPECT_EQ(calls, 0);
    ref<IChannel> channel = stream->play();
    driver->update();
    driver->update();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lastLength, 4096);
    channel->stop();
    driver->update();
    EXPECT_EQ(calls, 2);
}
