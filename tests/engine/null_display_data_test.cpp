// The null display and the null sound driver over the generated game data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/video/null/null_display.h"
#include "tlib0/cpp/io/stdio_streams.h"

using namespace tovak;
using namespace tovak::engine::video;

namespace {

// Opens the path read-only as an IStream, the form that both the display loaders and the sound
// loader take.
ref<io::IStream> openFile(const std::filesystem::path& p) {
    return ref<io::IStream>(new io::StdioFileStream(p.string(), io::OpenMode::READ));
}

// The tree is looked for under the build directory named by the VANTREL_BINARY_DIR macro.
const std::filesystem::path kData = std::filesystem::path(VANTREL_BINARY_DIR) / "distdata";

}  // namespace

TEST(NullDisplayData, EveryPictureFontAndSoundOfTheDataTree) {
    // If the tree is absent, the test is skipped instead of failing.
    if (!std::filesystem::is_directory(kData)) {
        GTEST_SKIP() << "no generated data in " << kData;
    }
    ref<null_display::NullDisplay> display(new null_display::NullDisplay());
    display->reset();
    ref<engine::sound::NullSoundDriver> sound(new engine::sound::NullSoundDriver());
    int pictures = 0, fonts = 0, sounds = 0;
    // Descends into every subdirectory and sorts files by extension alone, with a case-sensitive
    // match. Files that are not .png, .ttf or .mp3 are passed over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kData)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string ext = entry.path().extension().string();
        // Every failure inside this iteration is tagged with the file's path.
        SCOPED_TRACE(entry.path().string());
        if (ext == ".png") {
            ref<ITexture> t = display->loadTexture(openFile(entry.path()), 0);
            EXPECT_GT(t->getSize().width, 0);
            EXPECT_GT(t->getSize().height, 0);
            ++pictures;
        } else if (ext == ".ttf") {
            // createFont returns a null reference on failure, so a true result means the font was
            // accepted.
            EXPECT_TRUE(display->createFont(openFile(entry.path()), 12, true, nullptr));
            ++fonts;
        } else if (ext == ".mp3") {
            EXPECT_TRUE(sound->loadSample(openFile(entry.path())));
            ++sounds;
        }
    }
    // Each kind of file must occur at least once, so a tree missing a kind fails instead of
    // passing with nothing checked.
    EXPECT_GT(pictures, 0);
    EXPECT_GT(fonts, 0);
    EXPECT_GT(sounds, 0);
}
