/*
 * Sets up the game's start-up before the game runs. init_file_system tries the data archive
 * candidates in order and puts the first one that opens in front of a plain StdFileSystem. It
 * records what it found in a function-local static record, which dataArchiveNote later reads to
 * explain a missing-file failure. The display and sound builders return fresh configs with fixed
 * values. show_movie needs the global display, input driver, sound driver, engine and file system
 * to exist already, and runs its own loop until the movie ends, a skip input is pressed or a close
 * is requested.
 */
#include "game/cpp/main/startup.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/cpp/input.h"
#include "engine/cpp/theora_player/theora_player.h"
#include "game/cpp/gir/gir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tovak_basedir.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::vantrel {

const char* const DATA_ARCHIVE_NAME = "vantrel-data.tdist";
const char* const INTRO_MOVIE_NAME = "distdata/movie.ogg";

std::vector<std::string> dataArchiveCandidates() {
    namespace fs = std::filesystem;
    // The bare name comes first, so the working directory is tried before the base directory.
    std::vector<std::string> candidates{DATA_ARCHIVE_NAME};
    const std::string& base = getBaseDir();
    if (!base.empty()) {
        std::error_code error;
        // With the error_code overloads, a failing current_path or a path that does not exist sets
        // error and yields false, so the base-directory candidate is added. For example, base
        // "/opt/game" and working directory "/home/u" give {"vantrel-data.tdist",
        // "/opt/game/vantrel-data.tdist"}.
        const bool same = fs::equivalent(fs::path(base), fs::current_path(error), error);
        if (!same) {
            candidates.push_back((fs::path(base) / DATA_ARCHIVE_NAME).string());
        }
    }
    return candidates;
}

namespace {

// What init_file_system found of the data archive, for the start-up's
// failure line.
struct DataArchiveState {
    bool looked = false;
    std::vector<std::string> candidates;
    // The archive in use; empty when none.
    std::string used;
    // An archive that was found but could not be used, and why.
    std::string refused;
    std::string refusal;
};

// A function-local static carries the search result from init_file_system to dataArchiveNote;
// until it is assigned, looked is false.
DataArchiveState& dataArchiveState() {
    static DataArchiveState state;
    return state;
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // On failure the path is returned as given. Otherwise it is normalised: "./a/../x" under
    // working directory "/g" becomes "/g/x".
    return error ? path : absolute.lexically_normal().string();
}

// Where the archive was looked for: "PATH or PATH".
std::string candidatePlaces(const DataArchiveState& state) {
    std::string places;
    for (const std::string& candidate : state.candidates) {
        // Two candidates give "/g/vantrel-data.tdist or /opt/game/vantrel-data.tdist"; no
        // candidates give an empty string.
        places += (places.empty() ? "" : " or ") + absolutePath(candidate);
    }
    return places;
}

bool isFileNotFound(const Exception& e) {
    // A missing file is recognised by the exception's type name string alone.
    return std::strcmp(e.getTypeName(), "tovak::io::FileNotFoundException") == 0;
}

}  // namespace

void init_file_system() {
    ref<io::StdFileSystem> plain(new io::StdFileSystem());
    // The hash is zeroed first, so it stays all zero when no archive is used or a caller-supplied
    // file system is kept.
    std::memset(g_versionHash, 0, sizeof(g_versionHash));
    if (!g_fileSystem) {
        DataArchiveState state;
        state.looked = true;
        state.candidates = dataArchiveCandidates();
        for (const std::string& candidate : state.candidates) {
            std::error_code error;
            // Candidates that do not exist, or whose check fails, are skipped without a message;
            // they only feed the no-archive warning.
            if (!std::filesystem::exists(candidate, error)) {
                continue;
            }
            const std::string path = absolutePath(candidate);
            try {
                // The file is opened by the candidate as given; the absolute path serves only for
                // setArchivePath and the messages.
                ref<io::IStream> stream(new io::StdioFileStream(candidate, io::OpenMode::READ));
                ref<io::TdistFileSystem> archive = io::openTdistFileSystem(stream, 0);
                archive->setArchivePath(path);
                std::memcpy(g_versionHash, archive->getHeader().archive_id, sizeof(g_versionHash));
                // The archive is listed before the plain file system in the chain.
                g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem(std::vector<ref<io::IFileSystem>>{
                    ref<io::IFileSystem>(archive.get()), ref<io::IFileSystem>(plain.get())}));
                TE_LOG(INFO)("data archive: %s", candidate.c_str());
                state.used = path;
                // Only the first archive that opens is used; the remaining candidates are not
                // tried.
                break;
            } catch (const Exception& e) {
                // A damaged archive counts as none; the first one found is
                // the one told of.
                std::memset(g_versionHash, 0, sizeof(g_versionHash));
                const std::string reason = io::openFailureReason(e);
                TE_LOG(WARN)("the data archive %s cannot be used: %s (%s); the game reads the plain files",
                             path.c_str(), reason.c_str(), e.describeLine(ExceptionLine::WITH_TYPES).c_str());
                // Only the first refused archive and its reason are kept for dataArchiveNote;
                // later refusals are only logged.
                if (state.refused.empty()) {
                    state.refused = path;
                    state.refusal = reason;
                }
            }
        }
        // This warning is given only when no candidate existed at all; a refused archive already
        // had its own warning.
        if (state.used.empty() && state.refused.empty()) {
            TE_LOG(WARN)("no data archive: %s does not exist; the game reads the plain files",
                         candidatePlaces(state).c_str());
        }
        // The local record is copied into the static only at the end, so dataArchiveNote never
        // sees a half-filled search.
        dataArchiveState() = state;
    } else {
        // A file system given by the caller: no archive was looked for.
        dataArchiveState() = DataArchiveState();
    }
    // This covers both the case of no archive existing and the case of every archive being
    // refused.
    if (!g_fileSystem) {
        g_fileSystem = ref<io::IFileSystem>(plain.get());
    }
}

std::string dataArchiveNote(const Exception& e) {
    bool missing = isFileNotFound(e);
    // The cause chain is walked, copying each Exception, until a missing-file exception is found
    // or the chain ends.
    for (Exception cause = e; !missing && cause.hasCause();) {
        cause = cause.getCause();
        missing = isFileNotFound(cause);
    }
    const DataArchiveState& state = dataArchiveState();
    // The note is empty when no search happened: either a caller-supplied file system was used, or
    // init_file_system never ran and the default record has looked false.
    if (!missing || !state.looked) {
        return std::string();
    }
    // The cases are checked in this order: the archive in use, then the refused archive, then no
    // archive found.
    if (!state.used.empty()) {
        return formatString(" (looked for in the data archive %s and in the working directory)", state.used.c_str());
    }
    if (!state.refused.empty()) {
        return formatString(" (the data archive %s cannot be used: %s)", state.refused.c_str(),
                            state.refusal.c_str());
    }
    return formatString(" (no data archive: %s does not exist)", candidatePlaces(state).c_str());
}

ref<engine::video::DisplayConfig> gameDisplayConfig(const std::string& title) {
    ref<engine::video::DisplayConfig> config(new engine::video::DisplayConfig());
    config->title = title;
    config->width = 800;
    config->height = 600;
    config->colourDepth = 16;
    config->swapInterval = 0;
    config->showCursor = true;
    config->clipCursor = false;
    config->clear.clearColour = false;
    config->clear.clearDepth = false;
    return config;
}

ref<engine::sound::SoundDriverConfig> gameSoundConfig() {
    ref<engine::sound::SoundDriverConfig> config(new engine::sound::SoundDriverConfig());
    config->sampleRate = 44100;
    config->channels = 4;
    return config;
}

// show_movie installs this handler on the engine before its loop.
void on_window_close() { g_closeRequested = true; }

void show_movie() {
    using engine::input::IInputDevice;
    using engine::input::IInputObject;
    using engine::video::VideoRootEntry;
    TraceScope scope(g_fileLogger, "show_movie", __LINE__);

    IInputDevice* pointer = g_display->getPointer();
    IInputDevice* keyboard = g_inputDriver->getDevice(engine::input::INPUT_KEYBOARD);
    // Any press on one of these four inputs skips the movie.
    IInputObject* skips[4] = {pointer->getObject(engine::input::INPUT_BUTTON_0), keyboard->getObject("enter"),
                              keyboard->getObject("esc"), keyboard->getObject("space")};

    // The first update clears the window to black before the movie is opened. Clearing is then
    // switched off for the later updates.
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->clear.clearColour = true;
    entry->clear.clearDepth = true;
    for (float& c : entry->clear.colour) {
        c = 0.0f;
    }
    entry->clear.depth = 1.0f;
    g_display->setVideoRoots(engine::video::VideoRootList{entry});
    g_display->update();
    TE_LOG(INFO)("first window frame drawn");
    entry->clear.clearColour = false;
    entry->clear.clearDepth = false;

    ref<engine::TheoraPlayer> player(new engine::TheoraPlayer(g_display.get(), g_soundDriver.get()));
    ref<io::IStream> stream = g_fileSystem->open(io::tepath(INTRO_MOVIE_NAME), io::OpenMode::READ);
    player->open(stream, INTRO_MOVIE_NAME);
    ref<engine::video::IVideoRoot> root(player->getVideoRoot().get());
    // The movie root is attached only after the first black frame has been drawn.
    entry->root = root;

    g_engine->setCloseHandler(&on_window_close);

    bool skipped = false;
    do {
        g_engine->update();
        if (g_closeRequested) {
            TE_LOG(INFO)("close request during the intro movie");
            break;
        }
        g_inputDriver->update();
        for (IInputObject* object : skips) {
            // Every queued event is drained, including releases and events after the skip, so none
            // is left for the game. A skip counts only for an event with a positive value.
            while (object->getEventCount() > 0) {
                engine::input::InputEvent* e = object->popEvent();
                if (e && e->value > 0.0f) {
                    skipped = true;
                }
            }
        }
        if (skipped) {
            TE_LOG(INFO)("intro movie skipped");
            break;
        }
        // A nonzero wait from step is handed to thread::sleep.
        const int wait = player->step();
        // Drawn and swapped only in a pass that put a new frame on show:
        // the window keeps showing it meanwhile.
        if (root->isEnabled()) {
            g_display->update();
            // Disabling the root after drawing means the next display update happens only once
            // step enables it again.
            root->setEnabled(false);
        }
        if (wait != 0) {
            thread::sleep(unsigned(wait));
        }
    } while (!player->isFinished());

    pointer->clearAllEvents();
    keyboard->clearAllEvents();
    // The player is released before its stream is closed.
    player = ref<engine::TheoraPlayer>();
    stream->close();
}

}  // namespace tovak::vantrel
