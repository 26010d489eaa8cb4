// The movie player on the recording display and the stepped silent sound
// output, under a clock the test advances: the game's own movie and movies
// of another encoder play to the end, every frame shown when it is due,
// with their sound.
#include <gtest/gtest.h>

#include <malloc.h>
#include <ogg/ogg.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/cpp/sound/fmod_sound/fmod_sound.h"
#include "engine/cpp/theora_player/theora_player.h"
#include "engine/cpp/video/null/null_display.h"
#include "platform/sound/fsound.h"
#include "tests/backends/sound_test_support.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::video;
namespace ps = platform::sound;

namespace {

const std::string GAME_MOVIE = std::string(VANTREL_BINARY_DIR) + "/distdata/movie.ogg";
const std::string FFMPEG_MOVIE = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/movie/ffmpeg_theora_vorbis.ogg";
const std::string SILENT_MOVIE = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/movie/ffmpeg_theora_no_audio.ogg";
// Its picture packets are damaged from the first on, so none decodes.
const std::string DAMAGED_MOVIE =
    std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/movie/damaged_before_first_picture.ogg";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pages of an Ogg file that the filter keeps, in their order.
std::string keepPages(const std::string& bytes, const std::function<bool(ogg_page&)>& keep) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));
    std::string kept;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (keep(page)) {
            kept.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            kept.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    }
    ogg_sync_clear(&sync);
    return kept;
}

// The file without its Theora stream: what is left is Vorbis alone.
std::string withoutVideo(const std::string& bytes) {
    int video = -1;
    return keepPages(bytes, [&](ogg_page& page) {
        if (ogg_page_bos(&page) && page.body_len > 7 && std::memcmp(page.body, "\x80theora", 7) == 0) {
            video = ogg_page_serialno(&page);
        }
        return ogg_page_serialno(&page) != video;
    });
}

// The header pages alone (granule position 0): streams without a frame.
std::string headersOnly(const std::string& bytes) {
    return keepPages(bytes, [](ogg_page& page) { return ogg_page_granulepos(&page) == 0; });
}

ref<io::IStream> streamOf(const std::string& bytes) {
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
    return ref<io::IStream>(new io::BufferInputStream(b));
}

struct Shown {
    int number;
    double frameTime;
    double elapsed;
};

class MoviePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        ps::setOutputChoice(ps::OutputChoice::SILENT_STEPPED);
        driver = ref<sound::FMODSoundDriver>(new sound::FMODSoundDriver());
        ref<sound::SoundDriverConfig> config(new sound::SoundDriverConfig());
        config->sampleRate = 44100;
        config->channels = 4;
        driver->setConfig(config);
        driver->reset();
        display = ref<null_display::NullDisplay>(new null_display::NullDisplay());
        display->reset();
    }
    void TearDown() override {
        driver->shutdown();
        ps::setOutputChoice(ps::OutputChoice::AUTO);
    }

    ref<TheoraPlayer> makePlayer(const std::string& bytes) {
        ref<TheoraPlayer> player(new TheoraPlayer(display.get(), driver.get()));
        player->setClock([this] { return now; });
        player->open(streamOf(bytes));
        ref<VideoRootEntry> entry(new VideoRootEntry());
        entry->root = ref<IVideoRoot>(player->getVideoRoot().get());
        display->setVideoRoots({entry});
        return player;
    }

    // The intro movie's loop: step, draw, hide the root, sleep what step
    // says (5 ms when it says nothing), with the sound mixed meanwhile.
    void play(TheoraPlayer* player) {
        for (int pass = 0; pass < 200000 && !player->isFinished(); ++pass) {
            int wait = player->step();
            if (player->hasStarted() && start < 0.0) start = now;
            if (wait != 0 && firstWait == 0) firstWait = wait;
            bool enabled = player->getVideoRoot()->isEnabled();
            display->update();
            const null_display::FrameRecord& frame = display->getLastFrame();
            std::vector<null_display::StaticImageRecord> images;
            if (!frame.entries.empty()) images = frame.entries[0].images;
            if (enabled) {
                ++shows;
                EXPECT_EQ(images.size(), 1u);
                if (shown.empty() || shown.back().number != player->getCurrentFrameNumber()) {
                    shown.push_back(Shown{player->getCurrentFrameNumber(), player->getCurrentFrameTime(), now - start});
                    picture = images.empty() ? ref<Image>() : images.back().image;
                }
            } else {
                EXPECT_TRUE(images.empty());
            }
            player->getVideoRoot()->setEnabled(false);
            double ms = wait ? wait : 5;
            now += ms / 1000.0;
            std::vector<int16_t> mixed = capture.mix(int(ms * 44.1));
            for (int16_t s : mixed) loudest = std::max(loudest, std::abs(int(s)));
        }
    }

    void expectEveryFrameOnTime(double period) {
        ASSERT_FALSE(shown.empty());
        // Each frame goes on show once; between frames the player gives
        // back the wait instead of showing the same frame again.
        EXPECT_EQ(shows, int(shown.size()));
        EXPECT_EQ(shown.front().number, 0);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].number, int(i)) << "frames are shown in order, none skipped";
            EXPECT_GE(shown[i].elapsed + 1e-9, shown[i].frameTime) << "frame " << i << " shown early";
            EXPECT_LT(shown[i].elapsed - shown[i].frameTime, period * 0.6 + 0.006) << "frame " << i << " shown late";
            if (i > 0) {
                EXPECT_NEAR(shown[i].frameTime - shown[i - 1].frameTime, period, 1e-6);
            }
        }
    }

    soundtest::MixCapture capture;
    ref<sound::FMODSoundDriver> driver;
    ref<null_display::NullDisplay> display;
    double now = 100.0;
    double start = -1.0;
    int firstWait = 0;
    int loudest = 0;
    int shows = 0;
    std::vector<Shown> shown;
    ref<Image> picture;
};

}  // namespace

TEST_F(MoviePlayback, TheGameMoviePlaysToTheEnd) {
    std::string bytes = readFile(GAME_MOVIE);
    if (bytes.empty()) GTEST_SKIP() << "no generated data: " << GAME_MOVIE;
    ref<TheoraPlayer> player = makePlayer(bytes);
    EXPECT_FALSE(player->hasStarted());
    EXPECT_FALSE(player->getVideoRoot()->isEnabled());
    EXPECT_TRUE(player->hasSound());
    EXPECT_EQ(player->getFpsNumerator(), 25u);
    play(player.get());
    EXPECT_TRUE(player->isFinished());
    EXPECT_EQ(firstWait, 20);
    expectEveryFrameOnTime(0.04);
    EXPECT_EQ(shown.size(), 125u);  // 5 s at 25 frames a second
    EXPECT_NEAR(now - start, 5.0, 0.3);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->mWidth, 640);
    EXPECT_EQ(picture->mHeight, 480);
    EXPECT_EQ(picture->format, PixelFormat::YUV);
    EXPECT_GT(loudest, 1000) << "the sound reached the mix";
}

TEST_F(MoviePlayback, AMovieOfAnotherEncoderPlaysToTheEnd) {
    std::string bytes = readFile(FFMPEG_MOVIE);
    ASSERT_FALSE(bytes.empty()) << FFMPEG_MOVIE;
    ref<TheoraPlayer> player = makePlayer(bytes);
    EXPECT_EQ(player->getPictureWidth(), 96);
    EXPECT_EQ(player->getPictureHeight(), 72);
    play(player.get());
    EXPECT_TRUE(player->isFinished());
    EXPECT_EQ(firstWait, 16);  // 30000/1001 frames a second
    expectEveryFrameOnTime(1001.0 / 30000.0);
    EXPECT_GE(shown.size(), 35u);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->mWidth, 96);
    EXPECT_EQ(picture->mHeight, 72);
    EXPECT_GT(loudest, 1000);
}

TEST_F(MoviePlayback, AMovieWithoutSoundPlaysSilently) {
    std::string bytes = readFile(SILENT_MOVIE);
    ASSERT_FALSE(bytes.empty()) << SILENT_MOVIE;
    ref<TheoraPlayer> player = makePlayer(bytes);
    EXPECT_FALSE(player->hasSound());
    play(player.get());
    EXPECT_TRUE(player->isFinished());
    expectEveryFrameOnTime(0.04);
    EXPECT_EQ(shown.size(), 15u);
    EXPECT_EQ(loudest, 0);
}

TEST_F(MoviePlayback, LateFramesAreSkipped) {
    std::string bytes = readFile(GAME_MOVIE);
    if (bytes.empty()) GTEST_SKIP() << "no generated data: " << GAME_MOVIE;
    ref<TheoraPlayer> player = makePlayer(bytes);
    // Until the rings are full nothing is shown and the clock stands.
    int wait = 0;
    for (int i = 0; i < 1000 && !player->hasStarted(); ++i) {
        wait = player->step();
        if (!player->hasStarted()) {
            EXPECT_EQ(wait, 0);
            EXPECT_FALSE(player->getVideoRoot()->isEnabled());
        }
    }
    ASSERT_TRUE(player->hasStarted());
    EXPECT_EQ(wait, 20);  // started; frame 0 is due at 0.04 s
    double started = now;
    now = started + 0.041;
    EXPECT_EQ(player->step(), 0);
    EXPECT_EQ(player->getCurrentFrameNumber(), 0);
    EXPECT_TRUE(player->getVideoRoot()->isEnabled());
    // Frame 0 is on show and frame 1 is due at 0.08 s: the wait, and the
    // root is left as the caller left it.
    player->getVideoRoot()->setEnabled(false);
    for (double t : {0.041, 0.06, 0.079}) {
        now = started + t;
        EXPECT_EQ(player->step(), 20) << t;
        EXPECT_FALSE(player->getVideoRoot()->isEnabled()) << t;
    }
    EXPECT_EQ(player->getCurrentFrameNumber(), 0);
    now = started + 0.041;
    now += 0.21;  // a pause of 210 ms
    EXPECT_EQ(player->step(), 0);
    EXPECT_EQ(player->getCurrentFrameNumber(), 5);
}

TEST_F(MoviePlayback, BrokenFilesAndTheAudioRing) {
    std::string bytes = readFile(FFMPEG_MOVIE);
    ASSERT_GT(bytes.size(), 300u);
    ref<TheoraPlayer> player(new TheoraPlayer(display.get(), driver.get()));
    try {
        player->open(streamOf(bytes.substr(0, 300)));
        FAIL() << "a file that ends inside its headers";
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "End of file while searching for codec headers.");
    }
    // Headers of pictures 65536 pixels a side (4096 macroblocks each way)
    // are refused before the decoder allocates for them.
    {
        std::string huge = readFile(SILENT_MOVIE);
        ASSERT_EQ(huge.compare(28, 7, "\x80theora"), 0);
        huge[38] = 0x10, huge[39] = 0, huge[40] = 0x10, huge[41] = 0;
        ogg_page first;
        first.header = reinterpret_cast<unsigned char*>(huge.data());
        first.header_len = 27 + uint8_t(huge[26]);
        first.body = first.header + first.header_len;
        first.body_len = uint8_t(huge[27]);
        ogg_page_checksum_set(&first);
        ref<TheoraPlayer> big(new TheoraPlayer(display.get(), driver.get()));
        try {
            big->open(streamOf(huge));
            FAIL() << "pictures of 65536x65536";
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Theora pictures of 65536x65536 are too large.");
        }
    }
    // The fill function of an empty ring leaves the destination alone.
    ref<TheoraPlayer> empty(new TheoraPlayer(display.get(), driver.get()));
    std::vector<uint8_t> destination(TheoraPlayer::AUDIO_BUFFER_SIZE, 0xAB);
    EXPECT_EQ(empty->fillAudioBuffer(destination.data(), TheoraPlayer::AUDIO_BUFFER_SIZE),
              sound::StreamCallbackResult::NO_DATA);
    EXPECT_EQ(destination[0], 0xAB);
    EXPECT_EQ(destination.back(), 0xAB);
}

// A file that holds no movie is finished at once, with one warning that
// names it and says why; a step changes nothing. A first page whose only
// packet goes on past it (one lacing value of 255) completes no packet: it
// names no stream, and no unset packet reaches the header decoders.
TEST_F(MoviePlayback, FilesWithoutAMovieEndAtOnce) {
    std::string unfinishedPage("OggS\0\x02", 6);
    unfinishedPage.append(8, '\0');          // granule position
    unfinishedPage.append("\x01\0\0\0", 4);  // serial number
    unfinishedPage.append(4, '\0');          // page sequence number
    unfinishedPage.append(4, '\0');          // checksum, set below
    unfinishedPage.append("\x01\xff", 2);    // one segment of 255 bytes
    unfinishedPage.append(255, '\x80');
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(unfinishedPage.data());
    page.header_len = 28;
    page.body = page.header + 28;
    page.body_len = 255;
    ogg_page_checksum_set(&page);

    const std::string audioOnly = withoutVideo(readFile(FFMPEG_MOVIE));
    ASSERT_GT(audioOnly.size(), 1000u);
    const struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a text file", "hello world\n", "it is not an Ogg file"},
        {"an empty file", "", "it is not an Ogg file"},
        {"Vorbis alone", audioOnly, "it holds no Theora video stream"},
        {"a first page that completes no packet", unfinishedPage, "it holds no Theora video stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ref<TheoraPlayer> player(new TheoraPlayer(display.get(), driver.get()));
        player->setClock([this] { return now; });
        ASSERT_NO_THROW(player->open(streamOf(c.bytes), "distdata/movie.ogg"));
        EXPECT_TRUE(player->isRefused());
        EXPECT_TRUE(player->isFinished());
        EXPECT_EQ(player->step(), 0);
        EXPECT_TRUE(player->isFinished());
        EXPECT_FALSE(player->getVideoRoot()->isEnabled());
        EXPECT_FALSE(player->hasStarted());
        EXPECT_FALSE(player->hasSound());
        const std::string text = log.text();
        const std::string line = "[WARN] movie 'distdata/movie.ogg' is not played: " + std::string(c.reason);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find("[WARN]"), text.rfind("[WARN]")) << "one warning\n" << text;
        EXPECT_EQ(text.find("is Theora"), std::string::npos) << text;
    }

    // Headers and no frame: the input ends, the sound plays out, and the
    // player is finished without showing anything.
    for (const std::string& file : {SILENT_MOVIE, FFMPEG_MOVIE}) {
        SCOPED_TRACE(file);
        shown.clear();
        shows = 0;
        ref<TheoraPlayer> player = makePlayer(headersOnly(readFile(file)));
        EXPECT_FALSE(player->isRefused());
        EXPECT_TRUE(player->hasVideo());
        play(player.get());
        EXPECT_TRUE(player->isFinished());
        EXPECT_EQ(shows, 0);
        EXPECT_LT(now, 105.0) << "ended at once, not after the pass limit";
    }
}

// The decoder sets its output planes only once a picture has decoded; until
// then the player must not read them. The allocator fills what it hands out
// with a pattern here, so that planes read before they are set show as
// pictures of a nonsense size (which the player logs) or a wild pointer.
TEST_F(MoviePlayback, PlanesAreNotReadBeforeAPictureDecodes) {
    std::string bytes = readFile(DAMAGED_MOVIE);
    ASSERT_FALSE(bytes.empty());
    LogCapture log;
    mallopt(M_PERTURB, 0x5a);
    try {
        ref<TheoraPlayer> player = makePlayer(bytes);
        play(player.get());
    } catch (const Exception& e) {
        ADD_FAILURE() << e.getMessage();
    }
    mallopt(M_PERTURB, 0);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(log.text().find("[ASSERT]"), std::string::npos) << log.text();
}

TEST(MovieSamples, ConversionAndFramePeriods) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{1.2f, 32767}, {-1.5f, -32768}, {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0}, {1.0f, 32767},
                 {-1.0f, -32767}, {1e30f, 32767}, {-1e30f, -32768}};
    for (const Case& c : cases) {
        EXPECT_EQ(TheoraPlayer::pcmSample(c.in), c.out) << c.in;
    }
    EXPECT_EQ(TheoraPlayer::halfFramePeriodMs(25, 1), 20);
    EXPECT_EQ(TheoraPlayer::halfFramePeriodMs(30000, 1001), 16);
    EXPECT_EQ(TheoraPlayer::halfFramePeriodMs(1, 4294967295u), TheoraPlayer::MAX_WAIT_MS);
}
