// The program's entry and the game's main function: the global file
// system, the drivers in the order of the start-up, the window icons, and
// the main loop over the engine's components until the window is closed.
#include <X11/Xlib.h>

#include <cstring>

#include "engine/cpp/engine.h"
#include "engine/cpp/sound/fmod_sound/fmod_sound.h"
#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/win32_engine.h"
#include "game/cpp/gir/gir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/tlib0_app.h"

namespace tovak {
namespace vantrel {

namespace {

const Version GAME_VERSION(1, 0, 0);
const char* const ARCHIVE = "vantrel-data.tdist";

// The engine's close handler: the window's close request ends the game.
void on_window_close() { g_quitRequested = true; }

void init_system() {
    ref<io::StdFileSystem> plain(new io::StdFileSystem());
    std::memset(g_versionHash, 0, sizeof(g_versionHash));
    if (!g_fileSystem && plain->exists(io::tepath(ARCHIVE))) {
        try {
            ref<io::IStream> stream = plain->open(io::tepath(ARCHIVE), io::OpenMode::READ);
            ref<io::TdistFileSystem> archive = io::openTdistFileSystem(stream, 0);
            std::memcpy(g_versionHash, archive->getHeader().archive_id, sizeof(g_versionHash));
            g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem(
                std::vector<ref<io::IFileSystem>>{ref<io::IFileSystem>(archive.get()), ref<io::IFileSystem>(plain.get())}));
        } catch (const Exception&) {
            // A damaged archive counts as none.
        }
    }
    if (!g_fileSystem) {
        g_fileSystem = ref<io::IFileSystem>(plain.get());
    }

    ref<engine::Win32Engine> win32Engine(new engine::Win32Engine());
    g_engine = ref<engine::IEngine>(win32Engine.get());
    g_inputDriver = ref<engine::input::IInputDriver>(new engine::input::DX5InputDriver());
    g_videoDriver = ref<engine::video::IVideoDriver>(new engine::video::gl_video::WGLVideoDriver());
    g_soundDriver = ref<engine::sound::ISoundDriver>(new engine::sound::FMODSoundDriver());

    g_engine->reset();
    g_videoDriver->setMode(engine::video::IVideoDriver::FULLSCREEN);
    g_videoDriver->setMode(engine::video::IVideoDriver::WINDOWED);
    ref<engine::video::DisplayConfig> config(new engine::video::DisplayConfig());
    config->title = "Vantrel";
    config->width = 800;
    config->height = 600;
    config->colourDepth = 16;
    config->swapInterval = 0;
    config->showCursor = true;
    config->clipCursor = false;
    config->clear.clearColour = false;
    config->clear.clearDepth = false;
    g_videoDriver->setDisplayConfig(config);
    g_videoDriver->reset();
    g_display = ref<engine::video::IVideoDisplay>(g_videoDriver->getDisplay());
    g_display->reset();
    g_inputDriver->reset();
    ref<engine::sound::SoundDriverConfig> soundConfig(new engine::sound::SoundDriverConfig());
    soundConfig->sampleRate = 44100;
    soundConfig->channels = 4;
    g_soundDriver->setConfig(soundConfig);
    g_soundDriver->reset();
}

int game_main(AppArgs* /*args*/) {
    try {
        init_system();

        engine::Win32Engine* win32Engine = checked_cast<engine::Win32Engine>(g_engine.get());
        ref<io::IStream> smallIcon = g_fileSystem->open(io::tepath("distdata/small.ico"), io::OpenMode::READ);
        ref<io::IStream> bigIcon = g_fileSystem->open(io::tepath("distdata/big.ico"), io::OpenMode::READ);
        win32Engine->setIcons(smallIcon.get(), bigIcon.get());
        smallIcon->close();
        bigIcon->close();

        g_engine->setCloseHandler(&on_window_close);

        // The window shows a black screen until the front end has its
        // scenes: one entry that clears the whole display.
        ref<engine::video::VideoRootEntry> entry(new engine::video::VideoRootEntry());
        for (float& c : entry->clear.colour) {
            c = 0.0f;
        }
        g_display->setVideoRoots(engine::video::VideoRootList{entry});

        engine::ComponentList components = {
            ref<engine::IComponent>(g_engine.get()),      ref<engine::IComponent>(g_inputDriver.get()),
            ref<engine::IComponent>(g_soundDriver.get()), ref<engine::IComponent>(g_videoDriver.get()),
            ref<engine::IComponent>(g_display.get())};
        ref<engine::ComponentMainLoop> loop(new engine::ComponentMainLoop(components));
        loop->maxFps = 0.0;
        try {
            while (!g_quitRequested) {
                loop->runOneLoop();
            }
        } catch (const engine::NormalComponentShutdown&) {
        }
        loop->shutdown();
        TE_LOG(INFO)("profile dump:\n%s", getProfileReport().c_str());
        return 0;
    } catch (...) {
        TE_LOG(INFO)("profile dump:\n%s", getProfileReport().c_str());
        throw;
    }
}

}  // namespace

// Hands the game to the application runner; the process exits with the
// runner's result.
int main(int argc, char** argv) {
    AppInfo info;
    info.name = "vantrel";
    info.version = GAME_VERSION;
    return runApplication(argc, argv, &info, &game_main);
}

}  // namespace vantrel
}  // namespace tovak

int main(int argc, char** argv) {
    // Before any other Xlib call: the window thread and the main thread
    // each have a connection of their own.
    XInitThreads();
    return tovak::vantrel::main(argc, argv);
}
