/*
 * Turns files, rectangles and numbers into drawable engine objects. The loaders open a path, hand
 * the stream to the display or sound driver, close it, and throw when nothing comes back. Quad
 * helpers build flat position and coordinate vectors that can be appended together;
 * createMeshPrimitive then uploads them as two stride-8 vertex streams under g_media's
 * mPosTexDeclaration. That means createVertexDeclarations and g_media's mSimple3D must exist
 * first. Frame primitives share one index buffer, made lazily in g_media. The shader helpers wrap
 * a catalogue pass in a RealShader and IndirectShader and set template parameter overrides on the
 * result.
 */
#include "game/cpp/media/media_util.h"

#include <cstring>

#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/tepath.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

ref<io::IStream> openForReading(const char* path) { return g_fileSystem->open(io::tepath(path), io::OpenMode::READ); }

// One row of the draw-order table: a media name and its value.
struct OrderOffset {
    const char* name;
    int value;
};

// Left column of the table first, then the right one.
const OrderOffset ORDER_OFFSETS[] = {
    {"fader", 100000000},
    {"chooser_metalevel_grass", -10000},
    {"chooser_level_arc", -9000},
    {"chooser_level_square", 8000},
    {"chooser_level_grass", -8000},
    {"chooser_board_arc", -7000},
    {"dialog_backdrop", 8000},
    {"dialog_text", 8010},
    {"menu_button", 10},
    {"menu_help_media", 10},
    {"menu_window_backdrop", -20},
    {"menu_window_display", -10},
    {"menu_window_xbox", -9},
    {"menu_window_highlight", -5},
    {"chooser_board_medal", 500},
    {"chooser_level_medal", 8500},
    {"board_status_backdrop", 100},
    {"board_status_text", 110},
    {"shadow_effect", 40},
    {"pass_item_3pass_backdrop", 10},
    {"pass_item_3pass_object", 20},
    {"pass_item_3pass_frame", 30},
    {"shader_gamedirt", -2000},
    {"shader_bgdirt", -1000},
    {"shader_game_interior", -1000},
    {"shader_cursor", 1000},
    {"shader_foreground_shadow", 40},
    {"shader_shadow", -500},
    {"shader_gameobject", 0},
    {"teleport_ring", -5},
    {"teleport_squareling", 50},
};

// Sizes the buffer in bytes, four per float. For example, 12 floats make a 48-byte buffer. An
// empty vector still creates a zero-size buffer but writes nothing.
ref<IVertexBuffer> makeVertexBuffer(const std::vector<float>& data) {
    const int bytes = int(data.size() * sizeof(float));
    ref<IVertexBuffer> buffer = g_display->createVertexBuffer(bytes);
    if (bytes > 0) {
        buffer->write(0, bytes, static_cast<const void*>(data.data()));
    }
    return buffer;
}

ref<ShaderParameter> staticTexture(const ref<ITexture>& texture) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
}

}  // namespace

// The stream is closed before the null check, so a display that returns no texture still leaves
// the file closed before the exception.
ref<ITexture> simpleLoadTexture(const char* path, int mipLevels) {
    TE_PROFILE_SECTION("simpleLoadTexture");
    ref<io::IStream> stream = openForReading(path);
    ref<ITexture> texture = g_display->loadTexture(stream, mipLevels);
    stream->close();
    if (!texture) {
        throw InitializationException(formatString("no texture from '%s'", path));
    }
    return texture;
}

ref<IFont> simpleLoadFont(const char* path, int size, bool antialiased, const float* offset) {
    TE_PROFILE_SECTION("simpleLoadFont");
    ref<io::IStream> stream = openForReading(path);
    ref<IFont> font = g_display->createFont(stream, size, antialiased, offset);
    stream->close();
    // The display reports a font it cannot make with an empty reference.
    if (!font) {
        throw InitializationException(formatString("no font from '%s'", path));
    }
    return font;
}

ref<ISoundSample> simpleLoadSample(const char* path) {
    TE_PROFILE_SECTION("simpleLoadSample");
    ref<io::IStream> stream = openForReading(path);
    ref<ISoundSample> sample = g_soundDriver->loadSample(stream);
    stream->close();
    if (!sample) {
        throw InitializationException(formatString("no sound from '%s'", path));
    }
    return sample;
}

// Returns the value of the first row whose name matches exactly. A null name skips the scan, so
// strcmp never sees it, and is reported as "(null)".
int getOrderOffset(const char* name) {
    if (name) {
        for (const OrderOffset& o : ORDER_OFFSETS) {
            if (std::strcmp(o.name, name) == 0) {
                return o.value;
            }
        }
    }
    throw InvalidArgumentException(formatString("bad order offset name: '%s'", name ? name : "(null)"));
}

// Corners run 0 (x, y), 1 (x+w, y), 2 (x+w, y+h), 3 (x, y+h). ORDER splits them into two triangles
// sharing the 0–2 diagonal. For example, p = (0, 0) and s = (2, 1) give (0,0) (2,0) (2,1), then
// (0,0) (2,1) (0,1). The result is six vertices, or 12 floats per vector.
MeshData makeQuadMesh(const tuple<float, 2>& p, const tuple<float, 2>& s, const tuple<float, 2>& t,
                      const tuple<float, 2>& ts) {
    const float x[4] = {p[0], p[0] + s[0], p[0] + s[0], p[0]};
    const float y[4] = {p[1], p[1], p[1] + s[1], p[1] + s[1]};
    const float u[4] = {t[0], t[0] + ts[0], t[0] + ts[0], t[0]};
    const float v[4] = {t[1], t[1], t[1] + ts[1], t[1] + ts[1]};
    static const int ORDER[6] = {0, 1, 2, 0, 2, 3};
    MeshData mesh;
    mesh.first.reserve(12);
    mesh.second.reserve(12);
    for (int corner : ORDER) {
        mesh.first.push_back(x[corner]);
        mesh.first.push_back(y[corner]);
        mesh.second.push_back(u[corner]);
        mesh.second.push_back(v[corner]);
    }
    return mesh;
}

// A sprite samples its texture from origin (0, 0).
MeshData makeSpriteMesh(const tuple<float, 2>& position, const tuple<float, 2>& size, const tuple<float, 2>& textureSize) {
    return makeQuadMesh(position, size, tuple<float, 2>{{0.0f, 0.0f}}, textureSize);
}

MeshData makeSquareSpriteMesh(const tuple<float, 2>& position, float size, float textureExtent) {
    return makeSpriteMesh(position, tuple<float, 2>{{size, size}}, tuple<float, 2>{{textureExtent, textureExtent}});
}

// Both vectors grow by one pair per vertex, so position and coordinate entries stay aligned after
// appending.
void appendMesh(MeshData& into, const MeshData& from) {
    into.first.insert(into.first.end(), from.first.begin(), from.first.end());
    into.second.insert(into.second.end(), from.second.begin(), from.second.end());
}

// Each triangle is three vertices of two floats, so the primitive count is the position float
// count over 6. For example, one quad of 12 floats draws 2 triangles. The stride of 8 is two
// 4-byte floats.
ref<ISimple3DPrimitive> createMeshPrimitive(const MeshData& in) {
    const size_t pos_size = in.first.size() * sizeof(float);
    const size_t tc_size = in.second.size() * sizeof(float);
    TE_VERIFY(pos_size == tc_size);
    TE_VERIFY(0 == (in.first.size() % 3));

    VertexStreamList streams(2);
    streams[0].buffer = makeVertexBuffer(in.first);
    streams[0].stride = 8;
    streams[1].buffer = makeVertexBuffer(in.second);
    streams[1].stride = 8;

    ref<ISimple3DPrimitive> primitive = g_media->mSimple3D->createPrimitive();
    primitive->setVertexStreams(streams);
    primitive->setVertexDeclaration(g_media->mPosTexDeclaration);
    primitive->setPrimitiveType(PrimitiveType::TRIANGLE_LIST);
    primitive->setPrimitiveCount(int(in.first.size() / 6));
    return primitive;
}

// Each shader's batch becomes one primitive with that shader, so each entry is one draw.
void addMeshPrimitives(EntityGroup& group, const MeshBatches& batches) {
    for (const auto& batch : batches) {
        ref<ISimple3DPrimitive> primitive = createMeshPrimitive(batch.second);
        primitive->setShader(batch.first);
        group.add(primitive);
    }
}

// Grid vertex i is 4*row + column. The strip zigzags from left to right over rows 0 and 1, then
// from right to left over rows 1 and 2, then from left to right over rows 2 and 3. The repeated 7
// and 8 add degenerate triangles that join the bands. 24 indices make 22 strip triangles, the
// count createFramePrimitive sets.
const uint16_t NINE_SLICE_INDICES[24] = {0, 4, 1, 5, 2, 6, 3, 7, 7, 11, 6, 10, 5, 9, 4, 8, 8, 12, 9, 13, 10, 14, 11, 15};

// Builds the shared index buffer once and keeps it in g_media; later calls return at once.
void ensureFrameIndexBuffer() {
    if (g_media->mFrameIndexBuffer) {
        return;
    }
    ref<IIndexBuffer> buffer = g_display->createIndexBuffer(int(sizeof(NINE_SLICE_INDICES)));
    g_media->mFrameIndexBuffer = buffer;
    buffer->write(0, int(sizeof(NINE_SLICE_INDICES)), static_cast<const void*>(NINE_SLICE_INDICES));
}

// Grid lines are 0, b, w-b and w pixels, scaled by PIXEL_TO_VIEW, and the same is done for the
// height. Texture lines are 0, b/t, (t-b)/t and 1, with the texture's height t used for both axes.
// For example, t = 64 and b = 8 give 0, 0.125, 0.875 and 1. The border bands keep their pixel size
// while the centre stretches.
ref<ISimple3DPrimitive> createFramePrimitive(const FrameTexture& frame, const tuple<float, 2>& sizeInPixels) {
    const float b = float(frame.mBorder);
    const float k = PIXEL_TO_VIEW;
    const float w = sizeInPixels[0];
    const float h = sizeInPixels[1];
    const float xs[4] = {0.0f, b * k, (w - 2 * b) * k + b * k, (w - 2 * b) * k + 2 * b * k};
    const float ys[4] = {0.0f, b * k, (h - 2 * b) * k + b * k, (h - 2 * b) * k + 2 * b * k};
    const float t = float(frame.mTexture->getSize().height);
    const float cs[4] = {0.0f, b / t, (t - 2 * b) / t + b / t, (t - 2 * b) / t + 2 * b / t};

    // 16 grid vertices times two floats gives 32.
    std::vector<float> positions(32);
    std::vector<float> coordinates(32);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = 4 * row + column;
            positions[2 * i] = xs[column];
            positions[2 * i + 1] = ys[row];
            coordinates[2 * i] = cs[column];
            coordinates[2 * i + 1] = cs[row];
        }
    }
    VertexStreamList streams(2);
    streams[0].buffer = makeVertexBuffer(positions);
    streams[0].stride = 8;
    streams[1].buffer = makeVertexBuffer(coordinates);
    streams[1].stride = 8;
    ensureFrameIndexBuffer();

    ref<ISimple3DPrimitive> primitive = g_media->mSimple3D->createPrimitive();
    primitive->setVertexStreams(streams);
    primitive->setVertexDeclaration(g_media->mPosTexDeclaration);
    primitive->setPrimitiveType(PrimitiveType::TRIANGLE_STRIP);
    primitive->setIndexBuffer(g_media->mFrameIndexBuffer);
    primitive->setPrimitiveCount(22);

    // Each frame gets its own instance of the template shader, so the frame picture override does
    // not touch other users.
    ref<IndirectShader> shader = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR]->instantiate();
    shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE], staticTexture(frame.mTexture));
    primitive->setShader(shader);
    return primitive;
}

// Builds mid + (high - mid) * sin(2π * frequency * time). For example, low 0.2, high 1.0 and
// frequency 0.5 give mid 0.6, amplitude 0.4 and rate π, a swing from 0.2 to 1.0 every 2 seconds.
ref<FormulaAtom> makeSineFormula(float low, float high, float frequency) {
    const float mid = (low + high) * 0.5f;
    ref<FormulaAtom> midAtom(new FormulaAtom(mid));
    ref<FormulaAtom> amplitude(new FormulaAtom(high - mid));
    ref<FormulaAtom> rate(new FormulaAtom(frequency * 6.2831855f));
    ref<FormulaAtom> time(new FormulaAtom(FormulaAtomType::time));
    ref<FormulaAtom> angle(new FormulaAtom(FormulaAtomType::mul, rate, time));
    ref<FormulaAtom> sine(new FormulaAtom(FormulaAtomType::sin, angle));
    ref<FormulaAtom> swing(new FormulaAtom(FormulaAtomType::mul, sine, amplitude));
    return ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::add, swing, midAtom));
}

// A name that maps to an empty reference is refused the same way as a missing name.
ref<FormulaAtom> getFormulaAtom(const Media& media, const std::string& id) {
    auto it = media.mFormulaAtoms.find(id);
    if (it == media.mFormulaAtoms.end() || !it->second) {
        throw InvalidArgumentException(formatString("bad formula atom id: '%s'", id.c_str()));
    }
    return it->second;
}

// Without g_media, every name is refused with the unknown-name exception.
ref<FormulaAtom> getFormulaAtom(const std::string& id) {
    if (!g_media) {
        throw InvalidArgumentException(formatString("bad formula atom id: '%s'", id.c_str()));
    }
    return getFormulaAtom(*g_media, id);
}

ref<IndirectShader> makeShader(const char* name, ref<Pass> pass) {
    ref<RealShader> shader(new RealShader(name));
    ref<PassRef> passRef(new PassRef(shader.get()));
    passRef->pass = pass;
    shader->passRefs.push_back(passRef);
    return ref<IndirectShader>(new IndirectShader(shader));
}

// Accepts the indices 0 to Media::PASSES - 1 and throws ArrayIndexOutOfBoundsException otherwise.
ref<IndirectShader> makeTextureShader(const char* name, Media& media, int passIndex, ref<ITexture> texture) {
    if (passIndex < 0 || passIndex >= Media::PASSES) {
        throw ArrayIndexOutOfBoundsException(formatString("no template pass %d", passIndex));
    }
    ref<IndirectShader> shader = makeShader(name, media.mPasses[passIndex]);
    shader->target->overrider->setOverride(media.mTemplateParams[TemplateParam::TEXTURE], staticTexture(texture));
    return shader;
}

// Kinds 1, 3, 4 and 6 get the full chain (-1), and every other index gets 0.
ref<IndirectShader> loadTextureShader(const char* name, Media& media, int passIndex, const char* path) {
    const bool fullChain = passIndex == 1 || passIndex == 3 || passIndex == 4 || passIndex == 6;
    ref<ITexture> texture = simpleLoadTexture(path, fullChain ? -1 : 0);
    return makeTextureShader(name, media, passIndex, texture);
}

// The colour overrides COLOUR, which reaches the frame pass through set 11's fixed-function
// colour. The two pictures replace the default textures on the object and frame passes. Each call
// returns a new instance.
ref<IndirectShader> makeItem3PassShader(Media& media, const float colour[4], ref<ITexture> objectTexture,
                                        ref<ITexture> frameTexture) {
    ref<IndirectShader> shader = media.mShaders[MediaShader::ITEM_3PASS]->instantiate();
    ShaderParameterOverrider* overrider = shader->target->overrider.get();
    const geom::float4 c{{colour[0], colour[1], colour[2], colour[3]}};
    overrider->setOverride(media.mTemplateParams[TemplateParam::COLOUR], ref<ShaderParameter>(new ShaderParameter(ShaderValue(c))));
    overrider->setOverride(media.mTemplateParams[TemplateParam::OBJECT_TEXTURE], staticTexture(objectTexture));
    overrider->setOverride(media.mTemplateParams[TemplateParam::FRAME_TEXTURE], staticTexture(frameTexture));
    return shader;
}

}  // namespace tovak::vantrel
