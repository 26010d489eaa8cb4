// The media catalogue's services for a test: a null display, a null sound
// driver and a scripted input driver, with a file system that reads the
// generated data tree and writes into a fresh directory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/video/generic/render_back_end.h"
#include "engine/cpp/video/null/null_display.h"
#include "game/cpp/media/media.h"
#include "game/cpp/media/media_globals.h"
#include "tests/engine/fake_engine.h"
#include "tests/tlib0/temp_dir.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/util.h"

namespace vantrel_test {

using namespace tovak;
using namespace tovak::vantrel;
namespace video = tovak::engine::video;
namespace shader = tovak::engine::video::shader;

inline std::filesystem::path dataTree() { return std::filesystem::path(VANTREL_BINARY_DIR) / "distdata"; }

// Refuses to open the named paths and says they are not there, as if the
// files were missing (a chain then reads them from its next member).
class HidingFileSystem : public io::ChrootFileSystem {
public:
    HidingFileSystem(ref<io::IFileSystem> base, const io::tepath& root) : io::ChrootFileSystem(base, root) {}
    bool exists(const io::tepath& path) override {
        return !hidden.count(path.toString()) && io::ChrootFileSystem::exists(path);
    }
    bool isFile(const io::tepath& path) override {
        return !hidden.count(path.toString()) && io::ChrootFileSystem::isFile(path);
    }
    ref<io::IStream> open(const io::tepath& path, io::OpenMode::t mode) override {
        if (hidden.count(path.toString())) {
            throw io::FileNotFoundException(path.toString());
        }
        return io::ChrootFileSystem::open(path, mode);
    }
    std::set<std::string> hidden;
};

class MediaEnvironment {
public:
    MediaEnvironment() {
        display = ref<video::null_display::NullDisplay>(new video::null_display::NullDisplay());
        display->reset();
        sound = ref<engine::sound::NullSoundDriver>(new engine::sound::NullSoundDriver());
        input = ref<engine::input::ScriptedInputDriver>(new engine::input::ScriptedInputDriver());
        ref<io::IFileSystem> plain(new io::StdFileSystem());
        data = ref<HidingFileSystem>(new HidingFileSystem(plain, io::tepath(std::string(VANTREL_BINARY_DIR))));
        writable = ref<io::IFileSystem>(new io::ChrootFileSystem(plain, io::tepath(work.path())));
        g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem({ref<io::IFileSystem>(data), writable}));
        g_display = display;
        g_soundDriver = sound;
        g_inputDriver = input;
        g_media.reset();
    }
    ~MediaEnvironment() {
        g_media.reset();
        g_inputDriver = ref<engine::input::IInputDriver>();
        g_soundDriver = ref<engine::sound::ISoundDriver>();
        g_display = ref<video::IVideoDisplay>();
        g_fileSystem = ref<io::IFileSystem>();
    }

    video::null_display::RecordingBackEnd* backEnd() { return display->getBackEnd(); }

    FakeEngine engine;
    TempDir work;
    ref<video::null_display::NullDisplay> display;
    ref<engine::sound::NullSoundDriver> sound;
    ref<engine::input::ScriptedInputDriver> input;
    ref<HidingFileSystem> data;
    ref<io::IFileSystem> writable;
};

// The texture record the null display keeps for a texture.
inline const video::null_display::TextureRecord& textureRecord(MediaEnvironment& env, video::ITexture* texture) {
    video::generic_display::GenericTexture* t = checked_cast<video::generic_display::GenericTexture>(texture);
    return env.backEnd()->getTextures().at(t->getHandle());
}

inline std::vector<float> vertexFloats(MediaEnvironment& env, video::IVertexBuffer* buffer) {
    video::generic_display::GenericVertexBuffer* b = checked_cast<video::generic_display::GenericVertexBuffer>(buffer);
    const std::vector<uint8_t>& bytes = env.backEnd()->getVertexBufferBytes(b->getHandle());
    std::vector<float> out(bytes.size() / sizeof(float));
    if (!out.empty()) {
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    }
    return out;
}

// The value a template parameter has in a shader instance.
inline std::shared_ptr<shader::ShaderValue> resolveIn(const ref<shader::IndirectShader>& s,
                                                      const ref<shader::ShaderParameter>& p) {
    shader::ResolutionTable table;
    shader::ResolutionContext context;
    context.overrider = s->target->overrider.get();
    context.table = &table;
    return std::make_shared<shader::ShaderValue>(*p->resolve(&context));
}

inline void expectFloat4(const geom::float4& v, float a, float b, float c, float d) {
    EXPECT_FLOAT_EQ(v[0], a);
    EXPECT_FLOAT_EQ(v[1], b);
    EXPECT_FLOAT_EQ(v[2], c);
    EXPECT_FLOAT_EQ(v[3], d);
}

// A catalogue loaded over the generated tree, or a skipped test.
#define VANTREL_REQUIRE_DATA_TREE()                                              \
    if (!std::filesystem::is_directory(::vantrel_test::dataTree())) {            \
        GTEST_SKIP() << "no generated data in " << ::vantrel_test::dataTree();   \
    }

}  // namespace vantrel_test
