// The movie player (engine/cpp/theora_player): any bytes as an Ogg file of
// Theora pictures and Vorbis sound, opened and played for a few dozen steps
// over the null display and the null sound driver, with the sound stream's
// fill function pulled as the sound layer's thread would. The clock is the
// target's own, so nothing waits. Seeds are the movie fixtures of the tests.
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/theora_player/theora_player.h"
#include "engine/cpp/video/null/null_display.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine;

VANTREL_FUZZ_TARGET(data, size) {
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
