#include "game/cpp/media/media_options.h"

#include "game/cpp/io/options.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/tepath.h"

namespace tovak::vantrel {

void loadOptionBits(Media& media) {
    const io::tepath path(OPTIONS_FILE_NAME);
    media.mOptionBits = 0;
    try {
        ref<io::IStream> in = g_fileSystem->open(path, io::OpenMode::READ);
        media.mOptionBits = int(readOptions(in));
        return;
    } catch (...) {
        // Unreadable or invalid: every switch off, and the defaults written.
    }
    media.mOptionBits = 0;
    // The defaults replace the file only once they are written whole; a
    // directory that cannot be written leaves the game with the defaults
    // in memory.
    trySaveOptionsFile(0, g_fileSystem.get());
}

}  // namespace tovak::vantrel
