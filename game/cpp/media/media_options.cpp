#include "game/cpp/media/media_options.h"

#include <exception>
#include <string>

#include "game/cpp/io/options.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/tepath.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

void loadOptionBits(Media& media) {
    const io::tepath path(OPTIONS_FILE_NAME);
    media.mOptionBits = 0;
    std::string failure;
    try {
        if (g_fileSystem->exists(path)) {
            ref<io::IStream> in = g_fileSystem->open(path, io::OpenMode::READ);
            media.mOptionBits = int(readOptions(in));
            return;
        }
        // None yet (a first start): the defaults are written.
    } catch (const Exception& e) {
        failure = e.describeLine(ExceptionLine::WITH_TYPES);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) {
        TE_LOG(WARN)("%s could not be read (%s): every option is off, and the defaults are written", OPTIONS_FILE_NAME,
                     failure.c_str());
    }
    media.mOptionBits = 0;
    // The defaults replace the file only once they are written whole; a
    // directory that cannot be written leaves the game with the defaults
    // in memory.
    trySaveOptionsFile(0, g_fileSystem.get());
}

}  // namespace tovak::vantrel
