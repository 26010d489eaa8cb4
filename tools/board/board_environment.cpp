/*
 * Sets up and tears down the process-wide services that a headless board runs on. ReplayEngine
 * makes itself the global engine instance when built and restores the previous one when destroyed.
 * RunnerEnvironment creates the null display, null sound and scripted input drivers and makes a
 * private temporary directory. It then chains a file system from each data root's archive and
 * "distdata" directory, adds the scratch directory last, publishes everything through the g_
 * globals and loads the media catalogue. Both a failed catalogue load and destruction clear those
 * globals again and delete the scratch directory.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

// Remembers whichever engine was current, so that nested instances unwind to the one they
// replaced.
ReplayEngine::ReplayEngine() : mPrevious(engine::gEngineInstance) { engine::gEngineInstance = this; }
ReplayEngine::~ReplayEngine() {
    // Restores only while still current; if a later engine has taken over, that one is left in
    // place.
    if (engine::gEngineInstance == this) {
        engine::gEngineInstance = mPrevious;
    }
}

std::vector<std::string> RunnerEnvironment::defaultDataRoots() {
    std::vector<std::string> roots;
    std::error_code ec;
    // When the working directory cannot be read it is left out rather than thrown over.
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) {
        roots.push_back(cwd.string());
    }
#ifdef VANTREL_BUILD_DATA_ROOT
    const std::string built = VANTREL_BUILD_DATA_ROOT;
    // Paths are compared lexically, so the build root is skipped only when it is spelled the same
    // as the working directory; it is always added when the working directory failed.
    if (roots.empty() || std::filesystem::path(built) != cwd) {
        roots.push_back(built);
    }
#endif
    return roots;
}

RunnerEnvironment::RunnerEnvironment(const std::vector<std::string>& dataRoots) {
    mEngine = ref<ReplayEngine>(new ReplayEngine());
    mDisplay = ref<engine::video::null_display::NullDisplay>(new engine::video::null_display::NullDisplay());
    mDisplay->reset();
    mSound = ref<engine::sound::NullSoundDriver>(new engine::sound::NullSoundDriver());
    mInput = ref<engine::input::ScriptedInputDriver>(new engine::input::ScriptedInputDriver());

    // What the catalogue writes (the default options when none can be read)
    // goes to a private directory, never into the data or the working
    // directory.
    std::error_code ec;
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable; the message
    // uses the filesystem error if the temp path failed, else errno from mkdtemp.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vantrel-board-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        throw io::IOException(formatString("cannot make a temporary directory '%s': %s", pattern.c_str(),
                                           ec ? ec.message().c_str() : std::strerror(errno)));
    }
    mScratch = pattern;

    ref<io::IFileSystem> plain(new io::StdFileSystem());
    std::vector<ref<io::IFileSystem>> members;
    for (const std::string& root : dataRoots) {
        const std::filesystem::path archive = std::filesystem::path(root) / "vantrel-data.tdist";
        if (std::filesystem::is_regular_file(archive, ec)) {
            try {
                // The archive is opened through a file system rooted at the data root, so its
                // relative name resolves there.
                ref<io::IFileSystem> rooted(new io::ChrootFileSystem(plain, io::tepath(root)));
                ref<io::IStream> stream = rooted->open(io::tepath("vantrel-data.tdist"), io::OpenMode::READ);
                members.push_back(ref<io::IFileSystem>(io::openTdistFileSystem(stream, 1u << 20).get()));
            } catch (const Exception&) {
                // As the game: an archive that does not open is passed over.
            }
        }
        if (std::filesystem::is_directory(std::filesystem::path(root) / "distdata", ec)) {
            members.push_back(ref<io::IFileSystem>(new io::ChrootFileSystem(plain, io::tepath(root))));
        }
    }
    // Pushed after every data root's members.
    members.push_back(ref<io::IFileSystem>(new io::ChrootFileSystem(plain, io::tepath(mScratch))));

    g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem(members));
    g_display = mDisplay;
    g_soundDriver = mSound;
    g_inputDriver = mInput;
    // Drops any earlier catalogue before loading over the new globals.
    g_media.reset();
    try {
        init_media();
    } catch (...) {
        // A constructor that throws gets no destructor, so the globals and the scratch directory
        // are undone here before the exception goes on.
        g_media.reset();
        g_inputDriver = ref<engine::input::IInputDriver>();
        g_soundDriver = ref<engine::sound::ISoundDriver>();
        g_display = ref<engine::video::IVideoDisplay>();
        g_fileSystem = ref<io::IFileSystem>();
        std::filesystem::remove_all(mScratch, ec);
        throw;
    }
}

RunnerEnvironment::~RunnerEnvironment() {
    g_media.reset();
    g_inputDriver = ref<engine::input::IInputDriver>();
    g_soundDriver = ref<engine::sound::ISoundDriver>();
    g_display = ref<engine::video::IVideoDisplay>();
    g_fileSystem = ref<io::IFileSystem>();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(mScratch, ec);
}

}  // namespace tovak::vantrel::board_runner
