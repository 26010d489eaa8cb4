// The drivers of the game's benchmarks in the game's start-up order (after
// the C heap's settings, as the game's main makes them first), with a
// scripted input driver and null sound, the display as the game configures
// its window. RUN holds the concrete drivers: engine, input, videoDriver,
// sound.
#pragma once

#include <filesystem>
#include <system_error>

#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "game/cpp/game/game.h"
#include "game/cpp/gir/gir.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/main/startup.h"
#include "platform/sys/heap.h"

namespace vantrel_bench {

template <class Engine, class Run>
void makeGameDrivers(Run& run, const char* title) {
    using namespace tovak;
    using namespace tovak::engine;
    using namespace tovak::vantrel;
    platform::sys::configureHeap();
    run.engine = ref<Engine>(new Engine());
    g_engine = ref<IEngine>(run.engine.get());
    run.input = ref<input::ScriptedInputDriver>(new input::ScriptedInputDriver());
    g_inputDriver = ref<input::IInputDriver>(run.input.get());
    run.videoDriver = ref<video::gl_video::WGLVideoDriver>(new video::gl_video::WGLVideoDriver());
    g_videoDriver = ref<video::IVideoDriver>(run.videoDriver.get());
    run.sound = ref<sound::NullSoundDriver>(new sound::NullSoundDriver());
    g_soundDriver = ref<sound::ISoundDriver>(run.sound.get());

    g_engine->reset();
    g_videoDriver->setMode(video::IVideoDriver::WINDOWED);
    g_videoDriver->setDisplayConfig(gameDisplayConfig(title));
    g_videoDriver->reset();
    g_display = ref<video::IVideoDisplay>(g_videoDriver->getDisplay());
    g_display->reset();
    g_inputDriver->reset();
    g_soundDriver->setConfig(gameSoundConfig());
    g_soundDriver->reset();
}

// Ends RUN's game (RUN.game, when there is one) and the drivers as the
// game ends them, the components in reverse order, and removes RUN.scratch.
template <class Run>
void endGame(Run& run) {
    using namespace tovak;
    using namespace tovak::vantrel;
    if (run.game) {
        run.game->shutdown();
        g_game.reset();
        run.game = ref<Game>();
        g_media.reset();
        g_display->shutdown();
        g_videoDriver->shutdown();
        g_soundDriver->shutdown();
        g_inputDriver->shutdown();
        g_engine->shutdown();
    }
    if (!run.scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(run.scratch, ec);
    }
}

}  // namespace vantrel_bench
