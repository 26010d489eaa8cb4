// One frame of the busiest board scene drawn through the generic display
// over OpenGL, against a bare GL program drawing the same quads.
//
// The scene is the game's own while a board is played: the engine, the
// window and the GL display made as the game makes them (800 x 600), the
// media catalogue loaded from the build's data, a Game reset over a level
// set of one board and playing it: the board with its pieces, its status
// texts and its description dialog, the menu bar over the whole window, and
// the quit dialog opened over both. The board is the busiest of the level
// data named by VANTREL_BENCH_LEVELDATA (most pieces), or without it the
// synthetic full board of the board benchmark.
//
//   BM_Frame          IVideoDisplay::update: every entry's walk, sort and
//                     draw, glFinish and the buffer swap;
//   BM_FrameBaseline  the bare program: the same quads (every triangle of
//                     every render item, read back from the display's
//                     buffers and transformed as the items say), with the
//                     same textures and colours, sampled with the filters
//                     and wrap modes the items give them, blended where the
//                     items blend, from one vertex buffer in one pass: a
//                     draw call wherever the texture, its sampling or the
//                     blending changes, then glFinish and the buffer swap.
//
// Counters: the display's own per frame (items, draw calls, render states
// sent, texture binds, declaration changes, GL state calls and GL draw
// calls made), the quads,
// the distinct render states of the scene (items that differ in their
// resolved render states or textures), and the baseline's draw calls and
// state changes.
//
// Needs an X display with GLX (DISPLAY); VANTREL_BENCH_DATA_ROOT is the
// directory with the game data, by default the build tree.
#include <GL/glew.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_boards.h"
#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/sound/null_sound.h"
#include "engine/cpp/video/gl_video/gl_render_state.h"
#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/win32_engine.h"
#include "game/cpp/game/game.h"
#include "game/cpp/gir/gir.h"
#include "game/cpp/io/level_text.h"
#include "bench/game_drivers.h"
#include "game/cpp/main/startup.h"
#include "game/cpp/media/media_globals.h"
#include "platform/gl/glx_context.h"
#include "tlib0/cpp/io/chain_filesystem.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::video;
using namespace tovak::engine::video::generic_display;
using namespace tovak::engine::video::shader;
using namespace tovak::vantrel;
using namespace vantrel_bench;

namespace {

std::string dataRoot() {
    const char* root = std::getenv("VANTREL_BENCH_DATA_ROOT");
    return root && *root ? std::string(root) : std::string(VANTREL_BUILD_DATA_ROOT);
}

// One vertex of the baseline: clip coordinates, texture coordinates, colour.
struct Vertex {
    float position[4];
    float texcoord[2];
    uint8_t colour[4];
};

// How the baseline samples a texture: the filters and wrap modes that the
// item's resolved sampler states give its first texture.
struct Sampling {
    GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    bool operator==(const Sampling& o) const {
        return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT;
    }
    bool operator!=(const Sampling& o) const { return !(*this == o); }
};

// One draw call of the baseline.
struct Run {
    size_t entry;
    GLuint texture;
    Sampling sampling;
    bool blend;
    GLenum src, dst;
    GLint first;
    GLsizei count;
};

struct Viewport {
    GLint x, y;
    GLsizei width, height;
};

struct Scene {
    bool ready = false;
    std::string error;
    std::string boardKey;
    int pieces = 0;
    std::string scratch;
    ref<Win32Engine> engine;
    ref<gl_video::WGLVideoDriver> videoDriver;
    gl_video::GLVideoDisplay* display = nullptr;
    ref<input::ScriptedInputDriver> input;
    ref<sound::NullSoundDriver> sound;
    ref<Game> game;

    // The baseline.
    std::vector<Viewport> viewports;
    std::vector<Vertex> vertices;
    std::vector<Run> runs;
    GLuint buffer = 0;
    int quads = 0;
    int distinctStates = 0;
    int baselineStateChanges = 0;
};

Scene gScene;

void fail(const std::string& why) {
    if (gScene.error.empty()) {
        gScene.error = why;
    }
}

ref<Board> chooseBoard() {
    const char* path = std::getenv("VANTREL_BENCH_LEVELDATA");
    if (path && *path) {
        static ref<LevelData> data;
        data = parseLevelData(ref<io::IStream>(new io::StdioFileStream(path, io::OpenMode::READ)));
        if (ref<Board> board = busiestBoard(*data)) {
            return board;
        }
    }
    return makeFullBoard();
}

// The level set of the one board and the level's picture in a scratch
// directory that comes first in the chain of file systems (and takes the game's
// writes), the game's data behind it.
bool makeFileSystem(const Board& board) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "vantrel-frame-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        fail("cannot make a scratch directory");
        return false;
    }
    gScene.scratch = pattern;
    const fs::path scratch(pattern);
    fs::create_directories(scratch / "distdata" / "levels", ec);
    const std::string text = levelDataText(board, "bench", "busy");
    FILE* f = std::fopen((scratch / "distdata" / "leveldata.txt").c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        fail("cannot write the level data");
        return false;
    }
    const fs::path root(dataRoot());
    fs::copy_file(root / "distdata" / "misc" / "grass_tile_128.png", scratch / "distdata" / "levels" / "bench.png", ec);
    if (ec) {
        fail("no level picture in " + root.string() + "/distdata/misc");
        return false;
    }
    ref<io::IFileSystem> plain(new io::StdFileSystem());
    ref<io::IFileSystem> own(new io::ChrootFileSystem(plain, io::tepath(pattern)));
    std::vector<ref<io::IFileSystem>> members{own};
    const fs::path archive = root / "vantrel-data.tdist";
    if (fs::is_regular_file(archive, ec)) {
        ref<io::IStream> stream(new io::StdioFileStream(archive.string(), io::OpenMode::READ));
        members.push_back(ref<io::IFileSystem>(io::openTdistFileSystem(stream, 0).get()));
    } else {
        members.push_back(ref<io::IFileSystem>(new io::ChrootFileSystem(plain, io::tepath(root.string()))));
    }
    members.push_back(own);
    g_fileSystem = ref<io::IFileSystem>(new io::ChainFileSystem(members));
    return true;
}

// The drivers in the game's order, the display as the game configures it.
void makeDrivers() {
    makeGameDrivers<Win32Engine>(gScene, "Vantrel frame benchmark");
    gScene.display = dynamic_cast<gl_video::GLVideoDisplay*>(g_display.get());
}

// One pass of the game's main loop.
void loopOnce() {
    g_engine->update();
    g_inputDriver->update();
    gScene.game->update();
    g_display->update();
}

// The game playing the board, its description up, the quit dialog opened
// over it, every fade and opening over.
void makeScene(const ref<Board>& record) {
    init_media();
    gScene.game = ref<Game>(new Game());
    g_game = gScene.game;
    gScene.game->reset();
    Chooser& chooser = *gScene.game->mChooser;
    ref<Level> level = chooser.getLevelData()->mLevels.at("bench");
    chooser.mCurrentLevel = level;
    chooser.mCurrentBoard = level->mBoards.at("busy");
    gScene.game->setState(GameState::PLAYING);
    gScene.boardKey = record->getKey();
    gScene.pieces = gScene.game->getBoard()->mObjectCount;
    const double start = g_engine->getTime();
    while (g_engine->getTime() < start + 1.2) {
        loopOnce();
    }
    gScene.game->getMenu()->quitPressed();
    const double opened = g_engine->getTime();
    while (g_engine->getTime() < opened + 0.6) {
        loopOnce();
    }
}

template <class T>
std::vector<T> readBuffer(GLenum target, GLuint name, int size) {
    std::vector<T> out(size_t(size) / sizeof(T));
    glBindBufferARB(target, name);
    glGetBufferSubDataARB(target, 0, GLsizeiptrARB(out.size() * sizeof(T)), out.data());
    glBindBufferARB(target, 0);
    return out;
}

// A state's value as bytes, for telling render states apart.
std::string valueKey(const ShaderValue& v) {
    std::string key(1, char(v.getType()));
    const auto* p = static_cast<const ShaderValue::Payload*>(v.data());
    key.append(reinterpret_cast<const char*>(p->bytes), 16);
    return key;
}

// The items of every entry as the display schedules them, turned into the
// baseline's vertices and runs.
void captureScene() {
    gl_video::GLVideoDisplay& display = *gScene.display;
    if (!display.hasVertexBufferObjects()) {
        fail("the display keeps its buffers in client memory");
        return;
    }
    RenderQueue& queue = display.getRenderQueue();
    std::set<std::string> distinct;
    const VideoRootList roots = display.getVideoRoots();
    const DisplayConfig* config = display.getDisplayConfig();
    for (const ref<VideoRootEntry>& entry : roots) {
        if (!entry || !entry->root || !entry->root->isEnabled()) {
            continue;
        }
        auto* generic = dynamic_cast<GenericVideoRoot*>(entry->root.get());
        if (!generic) {
            continue;
        }
        const size_t entryIndex = gScene.viewports.size();
        gScene.viewports.push_back(Viewport{entry->x, entry->y, entry->width ? entry->width : config->width,
                                            entry->height ? entry->height : config->height});
        queue.clear();
        geom::matrix identity;
        identity.setIdentity();
        generic->draw(identity);
        for (uint32_t index : queue.getSortedIndices()) {
            const RenderItem& item = queue.getItem(index);
            RenderStateValues states;
            resolveRenderStates(queue, display.getDefaultRenderStateSet(), index, states);
            std::string stateKey(reinterpret_cast<const char*>(item.textures), sizeof(item.textures));
            for (const auto& s : states) {
                stateKey += char(s.first) + valueKey(s.second);
            }
            distinct.insert(stateKey);

            // The item's triangles.
            const auto& declarations = display.getDeclarations();
            if (item.vertexDeclaration >= declarations.size()) {
                continue;
            }
            const gl_video::GLVertexElement* position = nullptr;
            const gl_video::GLVertexElement* texcoord = nullptr;
            for (const auto& e : declarations[item.vertexDeclaration]) {
                if (e.slot == 0) position = &e;
                if (e.slot == 8) texcoord = &e;
            }
            if (!position || position->glType != GL_FLOAT) {
                continue;
            }
            auto streamData = [&](const gl_video::GLVertexElement* e) {
                const Handle h = item.streams[e->stream];
                return readBuffer<uint8_t>(GL_ARRAY_BUFFER_ARB, h, display.gd_getVertexBufferSize(h));
            };
            const std::vector<uint8_t> positions = streamData(position);
            const std::vector<uint8_t> texcoords = texcoord ? streamData(texcoord) : std::vector<uint8_t>();
            std::vector<uint32_t> order;
            if (item.indexed && item.indexBufferOrFirst) {
                const std::vector<uint16_t> indices = readBuffer<uint16_t>(
                    GL_ELEMENT_ARRAY_BUFFER_ARB, item.indexBufferOrFirst, display.gd_getIndexBufferSize(item.indexBufferOrFirst));
                for (uint32_t i = 0; i < item.count && i < indices.size(); ++i) order.push_back(indices[i]);
            } else {
                const uint32_t first = item.indexed ? 0 : item.indexBufferOrFirst;
                for (uint32_t i = 0; i < item.count; ++i) order.push_back(first + i);
            }
            std::vector<uint32_t> triangles;
            if (item.mode == DrawMode::TRIANGLES) {
                triangles = order;
            } else if (item.mode == DrawMode::TRIANGLE_STRIP) {
                for (size_t i = 2; i < order.size(); ++i) {
                    triangles.insert(triangles.end(), {order[i - 2], order[i - 1], order[i]});
                }
            } else if (item.mode == DrawMode::TRIANGLE_FAN) {
                for (size_t i = 2; i < order.size(); ++i) {
                    triangles.insert(triangles.end(), {order[0], order[i - 1], order[i]});
                }
            } else {
                continue;
            }
            const geom::matrix& mvp = item.table[SpecialValueId::mvp].getFloat4x4();
            geom::matrix texture;
            texture.setIdentity();
            if (item.table[SpecialValueId::texture0].getType() == ShaderValueType::float4x4) {
                texture = item.table[SpecialValueId::texture0].getFloat4x4();
            }
            geom::float4 colour{{1, 1, 1, 1}};
            bool blend = false;
            GLenum src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
            auto found = states.find(RenderStateId::FF_COLOR);
            if (found != states.end()) colour = found->second.getFloat4();
            found = states.find(RenderStateId::ALPHA_BLEND_ENABLE);
            if (found != states.end()) blend = found->second.getBoolean();
            found = states.find(RenderStateId::SRC_BLEND);
            if (found != states.end()) src = GLenum(gl_video::toGLBlendFunc(found->second));
            found = states.find(RenderStateId::DST_BLEND);
            if (found != states.end()) dst = GLenum(gl_video::toGLBlendFunc(found->second));
            Sampling sampling;
            found = states.find(RenderStateId::SAMPLER0_MIN_FILTER);
            if (found != states.end()) sampling.minFilter = GLint(gl_video::toGLTextureMinFilter(found->second));
            found = states.find(RenderStateId::SAMPLER0_MAG_FILTER);
            if (found != states.end()) sampling.magFilter = GLint(gl_video::toGLTextureMagFilter(found->second));
            found = states.find(RenderStateId::SAMPLER0_ADDRESS_U);
            if (found != states.end()) sampling.wrapS = GLint(gl_video::toGLTextureAddressFunc(found->second));
            found = states.find(RenderStateId::SAMPLER0_ADDRESS_V);
            if (found != states.end()) sampling.wrapT = GLint(gl_video::toGLTextureAddressFunc(found->second));

            const GLint first = GLint(gScene.vertices.size());
            for (uint32_t v : triangles) {
                Vertex out{};
                const size_t pAt = size_t(v) * item.strides[position->stream] + position->offset;
                float p[4] = {0, 0, 0, 1};
                for (int c = 0; c < position->components && pAt + 4 * c + 4 <= positions.size(); ++c) {
                    std::memcpy(&p[c], &positions[pAt + 4 * size_t(c)], 4);
                }
                for (int r = 0; r < 4; ++r) {
                    out.position[r] = mvp.v[4 * r] * p[0] + mvp.v[4 * r + 1] * p[1] + mvp.v[4 * r + 2] * p[2] +
                                      mvp.v[4 * r + 3] * p[3];
                }
                if (texcoord && texcoord->glType == GL_FLOAT) {
                    const size_t tAt = size_t(v) * item.strides[texcoord->stream] + texcoord->offset;
                    float t[4] = {0, 0, 0, 1};
                    for (int c = 0; c < texcoord->components && tAt + 4 * c + 4 <= texcoords.size(); ++c) {
                        std::memcpy(&t[c], &texcoords[tAt + 4 * size_t(c)], 4);
                    }
                    float q = texture.v[12] * t[0] + texture.v[13] * t[1] + texture.v[14] * t[2] + texture.v[15] * t[3];
                    q = q != 0.0f ? q : 1.0f;
                    for (int r = 0; r < 2; ++r) {
                        out.texcoord[r] = (texture.v[4 * r] * t[0] + texture.v[4 * r + 1] * t[1] +
                                           texture.v[4 * r + 2] * t[2] + texture.v[4 * r + 3] * t[3]) / q;
                    }
                }
                for (int c = 0; c < 4; ++c) {
                    const float x = colour[c] < 0 ? 0 : colour[c] > 1 ? 1 : colour[c];
                    out.colour[c] = uint8_t(x * 255.0f + 0.5f);
                }
                gScene.vertices.push_back(out);
            }
            gScene.quads += int(triangles.size() / 6);
            const GLuint name = item.textures[0];
            Run* last = gScene.runs.empty() ? nullptr : &gScene.runs.back();
            if (last && last->entry == entryIndex && last->texture == name && (!name || last->sampling == sampling) &&
                last->blend == blend && (!blend || (last->src == src && last->dst == dst)) &&
                last->first + last->count == first) {
                last->count += GLsizei(triangles.size());
            } else {
                gScene.runs.push_back(
                    Run{entryIndex, name, sampling, blend, src, dst, first, GLsizei(triangles.size())});
            }
        }
    }
    gScene.distinctStates = int(distinct.size());
    glGenBuffersARB(1, &gScene.buffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, gScene.buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(gScene.vertices.size() * sizeof(Vertex)),
                    gScene.vertices.data(), GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The bare program's frame. Returns its state changes (texture binds and
// blending changes).
int drawBaseline(bool present = true) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (GLEW_ARB_multitexture) {
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, gScene.buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, texcoord)));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    int changes = 0;
    size_t entry = size_t(-1);
    GLuint texture = ~0u;
    // The sampling each texture has now: a texture's parameters are its own.
    std::map<GLuint, Sampling> sampled;
    int blend = -1;
    GLenum src = 0, dst = 0;
    for (const Run& run : gScene.runs) {
        if (run.entry != entry) {
            entry = run.entry;
            const Viewport& v = gScene.viewports[entry];
            glViewport(v.x, v.y, v.width, v.height);
        }
        if (run.texture != texture) {
            if (run.texture) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, run.texture);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            texture = run.texture;
            ++changes;
        }
        if (run.texture) {
            auto at = sampled.find(run.texture);
            if (at == sampled.end() || at->second != run.sampling) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, run.sampling.minFilter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, run.sampling.magFilter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, run.sampling.wrapS);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, run.sampling.wrapT);
                sampled[run.texture] = run.sampling;
                ++changes;
            }
        }
        if (int(run.blend) != blend) {
            if (run.blend) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            blend = run.blend;
            ++changes;
        }
        if (run.blend && (run.src != src || run.dst != dst)) {
            glBlendFunc(run.src, run.dst);
            src = run.src;
            dst = run.dst;
            ++changes;
        }
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glFinish();
    if (!present) {
        return changes;
    }
    std::string why;
    platform::gl::swapBuffers(platform::gl::mainDisplay(why),
                              toWindow(dynamic_cast<gl_video::WGLVideoDisplay*>(gScene.display)->getWindow()));
    return changes;
}

// With VANTREL_BENCH_FRAME_SHOTS=DIR, one frame of each kind is drawn
// without presenting it and the back buffer written to DIR/frame.ppm and
// DIR/baseline.ppm, to compare them.
void writeShot(const char* name) {
    const char* dir = std::getenv("VANTREL_BENCH_FRAME_SHOTS");
    if (!dir || !*dir) {
        return;
    }
    if (std::strcmp(name, "frame") == 0) {
        // The OpenGL layer's frame, without the window layer's swap.
        gScene.display->gl_video::GLVideoDisplay::update();
    } else {
        drawBaseline(false);
    }
    glFinish();
    const int w = 800, h = 600;
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int y = h - 1; y >= 0; --y) {
            std::fwrite(&pixels[size_t(y) * w * 3], 1, size_t(w) * 3, f);
        }
        std::fclose(f);
    }
}

bool prepare(benchmark::State& state) {
    if (!gScene.ready && gScene.error.empty()) {
        gScene.ready = true;
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            fail("no DISPLAY");
        } else {
            try {
                const ref<Board> board = chooseBoard();
                if (makeFileSystem(*board)) {
                    makeDrivers();
                    makeScene(board);
                    captureScene();
                }
            } catch (const Exception& e) {
                fail(std::string("set-up failed: ") + e.getMessage());
            }
        }
    }
    if (!gScene.error.empty()) {
        state.SkipWithError(gScene.error.c_str());
        return false;
    }
    state.SetLabel(gScene.boardKey);
    return true;
}

void BM_Frame(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    for (auto _ : state) {
        g_display->update();
    }
    writeShot("frame");
    const FrameCounters& c = gScene.display->getFrameCounters();
    state.counters["pieces"] = gScene.pieces;
    state.counters["quads"] = gScene.quads;
    state.counters["distinct_states"] = gScene.distinctStates;
    state.counters["entries"] = c.entries;
    state.counters["items"] = c.items;
    state.counters["draw_calls"] = c.drawCalls;
    state.counters["render_states"] = c.renderStates;
    state.counters["texture_binds"] = c.textureBinds;
    state.counters["declaration_changes"] = c.declarationChanges;
    state.counters["gl_state_calls"] = c.glStateCalls;
    state.counters["gl_draw_calls"] = c.glDrawCalls;
}

void BM_FrameBaseline(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    int changes = 0;
    for (auto _ : state) {
        changes = drawBaseline();
    }
    writeShot("baseline");
    state.counters["quads"] = gScene.quads;
    state.counters["draw_calls"] = double(gScene.runs.size());
    state.counters["state_changes"] = changes;
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FrameBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
    XInitThreads();
    tovak::setLogFileName("/dev/null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    endGame(gScene);
    return 0;
}
