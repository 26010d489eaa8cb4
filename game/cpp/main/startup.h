// Pieces of the game's start-up that the program's main runs before the
// Game exists: the global file system over the data archive and the working
// directory, the close handler of the start-up, and the intro movie.
#pragma once

#include <string>
#include <vector>

#include "engine/cpp/sound.h"
#include "engine/cpp/video.h"
#include "tlib0/cpp/exception.h"

namespace tovak::vantrel {

// The data archive's file name.
extern const char* const DATA_ARCHIVE_NAME;  // "vantrel-data.tdist"
// The intro movie.
extern const char* const INTRO_MOVIE_NAME;  // "distdata/movie.ogg"

// Where the data archive is looked for, in order: the working directory,
// then the base directory (when it is another one), so that the game runs
// from a working directory of its own with the read-only data left where
// it was built or installed.
std::vector<std::string> dataArchiveCandidates();

// Builds g_fileSystem (unless it is set already) and g_versionHash: the first
// archive of dataArchiveCandidates that opens is read first and the working
// directory second, which also takes every write; without an archive (or
// when it cannot be opened: the game then runs on the plain files) the
// working directory alone, and the version hash is all zero. An archive that
// cannot be opened is one warning naming its path and why (truncated, not an
// archive, the key does not match, ...); no archive at all is one warning
// naming where it was looked for.
void init_file_system();

// For the start-up's failure line: when the failure (or one of its causes)
// is a missing file and init_file_system looked for the data archive, where
// that file was looked for: " (looked for in the data archive PATH and in
// the working directory)", " (the data archive PATH cannot be used: REASON)"
// or " (no data archive: PATH does not exist)"; empty otherwise.
std::string dataArchiveNote(const Exception& e);

// The game's window: 800 x 600, 16 bits, windowed, no swap interval, the
// system pointer shown and free, nothing cleared (every frame draws the
// whole window).
ref<engine::video::DisplayConfig> gameDisplayConfig(const std::string& title);
// The game's sound output: 44100 Hz, four channels.
ref<engine::sound::SoundDriverConfig> gameSoundConfig();

// The start-up's close handler: sets g_closeRequested.
void on_window_close();

// Plays "distdata/movie.ogg" in a loop of its own over the engine, the input
// driver and the display, until it ends, the mouse button or the enter,
// escape or space key skips it, or the window is asked to close
// (g_closeRequested). The skipping press does not reach the game. A file
// that holds no movie ends it at once (the player logs why), as a skip
// would. A quit signal read by the engine's update leaves it by
// NormalComponentShutdown.
void show_movie();

}  // namespace tovak::vantrel
