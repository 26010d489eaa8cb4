// The program's entry and the game's whole life on the main thread: the
// global file system, the drivers in the order of the start-up, the window
// icons, the version check on a thread of its own, the intro movie, the
// media catalogue, the Game, and the component main loop until a quit or an
// error ends it; then the shut-down and the profile dump.
//
// The exit status is 0 after the player quit (or closed the window during
// the movie), 128 + the signal's number after SIGTERM, SIGINT or SIGHUP
// ended the game (the engine's update reads the signal, and the game ends
// as after a quit: the components shut down, the profile dump is logged),
// and the runner's non-zero result after an error that ended the game; the
// log holds the error with its causes. A failure before the main loop ran
// is also told on the standard error stream in one line, for a player who
// does not read logs. When the X server goes away the window layer logs
// one ERROR line and ends the process (platform/window/x_errors).
#include <X11/Xlib.h>

#include <cstdio>
#include <exception>
#include <string>

#include "engine/cpp/engine.h"
#include "engine/cpp/sound/fmod_sound/fmod_sound.h"
#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/win32_engine.h"
#include "game/cpp/game/game.h"
#include "game/cpp/game/version_check.h"
#include "game/cpp/gir/gir.h"
#include "game/cpp/io/options.h"
#include "game/cpp/main/startup.h"
#include "game/cpp/media/media.h"
#include "game/cpp/media/media_globals.h"
#include "platform/sys/heap.h"
#include "platform/sys/quit_signals.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/tlib0_app.h"

namespace tovak {
namespace vantrel {

namespace {

// What ended a start-up that never reached the main loop, for the one line
// on the standard error stream; empty otherwise.
std::string gStartupFailure;

void init_system() {
    init_file_system();

    ref<engine::Win32Engine> win32Engine(new engine::Win32Engine());
    g_engine = ref<engine::IEngine>(win32Engine.get());
    g_inputDriver = ref<engine::input::IInputDriver>(new engine::input::DX5InputDriver());
    g_videoDriver = ref<engine::video::IVideoDriver>(new engine::video::gl_video::WGLVideoDriver());
    g_soundDriver = ref<engine::sound::ISoundDriver>(new engine::sound::FMODSoundDriver());

    g_engine->reset();
    g_videoDriver->setMode(engine::video::IVideoDriver::FULLSCREEN);
    g_videoDriver->setMode(engine::video::IVideoDriver::WINDOWED);
    g_videoDriver->setDisplayConfig(gameDisplayConfig("Vantrel"));
    g_videoDriver->reset();
    g_display = ref<engine::video::IVideoDisplay>(g_videoDriver->getDisplay());
    g_display->reset();
    g_inputDriver->reset();
    g_soundDriver->setConfig(gameSoundConfig());
    g_soundDriver->reset();
}

void set_icons() {
    engine::Win32Engine* win32Engine = checked_cast<engine::Win32Engine>(g_engine.get());
    ref<io::IStream> smallIcon = g_fileSystem->open(io::tepath("distdata/small.ico"), io::OpenMode::READ);
    ref<io::IStream> bigIcon = g_fileSystem->open(io::tepath("distdata/big.ico"), io::OpenMode::READ);
    win32Engine->setIcons(smallIcon.get(), bigIcon.get());
    smallIcon->close();
    bigIcon->close();
}

// The engine and the drivers that start-up made, in the main loop's order.
engine::ComponentList driverComponents() {
    return engine::ComponentList{ref<engine::IComponent>(g_engine.get()), ref<engine::IComponent>(g_inputDriver.get()),
                                 ref<engine::IComponent>(g_soundDriver.get()),
                                 ref<engine::IComponent>(g_videoDriver.get()), ref<engine::IComponent>(g_display.get())};
}

// An orderly end asked for by a quit, a quit signal or the window system:
// the components shut down in reverse order, then the profile dump.
void shut_down(const engine::NormalComponentShutdown& reason, engine::ComponentMainLoop& loop) {
    TE_LOG(INFO)("shutting down: %s",
                 reason.getMessage().empty() ? "the window system quit" : reason.getMessage().c_str());
    loop.shutdown();
    TE_LOG(INFO)("profile dump:\n%s", getProfileReport().c_str());
}

// The current exception in one line: its type, its message and its causes'.
std::string describeCurrentException() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.describeLine(ExceptionLine::WITH_TYPES) + dataArchiveNote(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

int game_main(AppArgs* /*args*/) {
    bool looping = false;
    try {
        init_system();
        set_icons();
        startVersionCheck();
        try {
            show_movie();
        } catch (const engine::NormalComponentShutdown& e) {
            // A quit signal (or the window system's quit) during the movie:
            // what start-up made so far shuts down as the main loop's
            // components would.
            ref<engine::ComponentMainLoop> started(new engine::ComponentMainLoop(driverComponents()));
            shut_down(e, *started);
            return 0;
        }
        if (g_closeRequested) {
            return 0;
        }

        init_media();
        ref<Game> game(new Game());
        g_game = game;
        engine::ComponentList components = driverComponents();
        components.push_back(ref<engine::IComponent>(game.get()));
        ref<engine::ComponentMainLoop> loop(new engine::ComponentMainLoop(components));
        loop->maxFps = 0.0;
        g_game->reset();
        if (!(g_media->mOptionBits & OPTION_MUTE) && g_media->mSounds[MediaSound::START]) {
            g_media->mSounds[MediaSound::START]->play();
        }

        looping = true;
        try {
            loop->run();
        } catch (const engine::NormalComponentShutdown& e) {
            shut_down(e, *loop);
            loop = ref<engine::ComponentMainLoop>();
            components.clear();
            return 0;
        }
        return 0;
    } catch (...) {
        TE_LOG(INFO)("profile dump:\n%s", getProfileReport().c_str());
        if (!looping) {
            gStartupFailure = describeCurrentException();
        }
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    AppInfo info;
    info.name = "vantrel";
    info.version = GAME_VERSION;
    const int result = runApplication(argc, argv, &info, &game_main);
    if (result == 0 && platform::sys::quitSignal() != 0) {
        return platform::sys::quitSignalExitStatus(platform::sys::quitSignal());
    }
    if (result != 0 && !gStartupFailure.empty()) {
        // One line: whatever the messages hold, no line breaks or controls.
        for (char& c : gStartupFailure) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                c = ' ';
            }
        }
        const std::string log = getLogFileName();
        std::fprintf(stderr, "vantrel: the game could not start: %s (the log is %s)\n", gStartupFailure.c_str(),
                     log.c_str());
        std::fflush(stderr);
    }
    return result;
}

}  // namespace vantrel
}  // namespace tovak

int main(int argc, char** argv) {
    // Before any other Xlib call: the window thread and the main thread
    // each have a connection of their own.
    XInitThreads();
    // Before any thread starts and before SDL is initialised: SIGTERM,
    // SIGINT and SIGHUP end the game from its main loop.
    platform::sys::installQuitSignalHandlers();
    // The C heap's settings before the game makes the blocks they are for.
    platform::sys::configureHeap();
    return tovak::vantrel::main(argc, argv);
}
