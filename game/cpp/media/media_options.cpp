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
    // Opening does not truncate: an older, longer file would keep its tail
    // behind the defaults and stay unreadable.
    try {
        g_fileSystem->remove(path);
    } catch (const Exception&) {
        // Nothing there to remove.
    }
    ref<io::IStream> out = g_fileSystem->open(path, io::OpenMode::WRITE | io::OpenMode::CREATE);
    writeOptions(0, out);
    out->close();
}

}  // namespace tovak::vantrel
