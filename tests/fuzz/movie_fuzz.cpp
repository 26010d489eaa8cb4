// The movie player (engine/cpp/theora_player): any bytes as an Ogg file of
// Theora pictures and Vorbis sound, opened and played for a few dozen steps
// over the null display and the null sound driver, with the sound stream's
// fill function pulled as the sound layer's thread would. The clock is the
// target's own, so nothing waits. Seeds are the movie fixtures of the tests.
#include <ogg/ogg.h>

#include <cstring>

#include <vector>

#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/theora_player/theora_player.h"
#include "engine/cpp/video/null/null_display.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine;

namespace {

// The Ogg pages of the input with their checksums made right: a mutation
// inside a page otherwise only ever reaches the checksum test of the
// library, which the fuzzer cannot see into (it is not instrumented).
std::vector<uint8_t> withPageChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> ogg(data, data + size);
    size_t at = 0;
    while (at + 27 <= ogg.size()) {
        uint8_t* page = ogg.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t segments = page[26];
        if (at + 27 + segments > ogg.size()) {
            break;
        }
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += page[27 + i];
        }
        if (at + 27 + segments + body > ogg.size()) {
            break;
        }
        ogg_page view;
        view.header = page;
        view.header_len = long(27 + segments);
        view.body = page + 27 + segments;
        view.body_len = long(body);
        ogg_page_checksum_set(&view);
        at += 27 + segments + body;
    }
    return ogg;
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    const std::vector<uint8_t> fixed = withPageChecksums(data, size);
    data = fixed.data();
    size = fixed.size();
    // Both are light and keep a record of what they were given, so each
    // input gets its own. The player is made outside the handler below: a
    // display or sound layer it cannot work with ends the run at once
    // instead of turning every input away unread.
    ref<video::null_display::NullDisplay> display(new video::null_display::NullDisplay());
    display->reset();
    ref<sound::NullSoundDriver> soundDriver(new sound::NullSoundDriver());
    soundDriver->setConfig(ref<sound::SoundDriverConfig>(new sound::SoundDriverConfig()));
    soundDriver->reset();
    ref<TheoraPlayer> player(new TheoraPlayer(display.get(), soundDriver.get()));
    double now = 0.0;
    player->setClock([&now] { return now; });
    try {
        player->open(vantrel_fuzz::streamOf(data, size));
        ref<video::VideoRootEntry> entry(new video::VideoRootEntry());
        entry->root = ref<video::IVideoRoot>(player->getVideoRoot().get());
        display->setVideoRoots({entry});
        static char sound[TheoraPlayer::AUDIO_BUFFER_SIZE];
        for (int pass = 0; pass < 48 && !player->isFinished(); ++pass) {
            int wait = player->step();
            display->update();
            if (player->hasSound()) {
                (void)player->fillAudioBuffer(sound, int(sizeof sound / 4));
            }
            now += (wait ? wait : 5) / 1000.0;
        }
        (void)player->getPictureWidth();
        (void)player->getCurrentFrameNumber();
    } catch (const Exception&) {
    }
    player = nullptr;
    soundDriver->shutdown();
}
