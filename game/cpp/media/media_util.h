// Building blocks that turn files and numbers into drawable things: the
// profiled loaders, the draw-order table by media name, textured quad meshes
// and their primitives, the nine-slice frame primitive, a pulsing formula,
// the named formula atoms and shaders made from the catalogue's passes and
// templates.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "game/cpp/media/media.h"

namespace tovak::vantrel {

using engine::video::EntityGroup;
using engine::video::ISimple3DPrimitive;
using geom::tuple;

// Positions (x, y) in first and texture coordinates (u, v) in second, one
// pair per vertex; three vertices a triangle, no index list.
typedef std::pair<std::vector<float>, std::vector<float>> MeshData;
typedef std::map<ref<IndirectShader>, MeshData> MeshBatches;

// One pixel of a box in view units: a box 600 pixels high is one unit high.
constexpr float PIXEL_TO_VIEW = 0.0016666667f;

// Each opens the path through g_fileSystem for reading inside a profile
// section of its own name and hands the stream to g_display or
// g_soundDriver. A display or driver that gives nothing back throws
// InitializationException with the path.
ref<ITexture> simpleLoadTexture(const char* path, int mipLevels);
ref<IFont> simpleLoadFont(const char* path, int size, bool antialiased, const float* offset);
ref<ISoundSample> simpleLoadSample(const char* path);

// The draw-order value of a media name; an unknown name throws
// InvalidArgumentException "bad order offset name: '%s'".
int getOrderOffset(const char* name);

MeshData makeQuadMesh(const tuple<float, 2>& position, const tuple<float, 2>& size, const tuple<float, 2>& textureOrigin,
                      const tuple<float, 2>& textureSize);
MeshData makeSpriteMesh(const tuple<float, 2>& position, const tuple<float, 2>& size, const tuple<float, 2>& textureSize);
MeshData makeSquareSpriteMesh(const tuple<float, 2>& position, float size, float textureExtent);
void appendMesh(MeshData& into, const MeshData& from);
// A triangle-list primitive over the mesh, without a shader.
ref<ISimple3DPrimitive> createMeshPrimitive(const MeshData& in);
// One primitive per shader, in the map's order.
void addMeshPrimitives(EntityGroup& group, const MeshBatches& batches);

// The 24 indices of the nine-slice triangle strip over a 4 x 4 grid.
extern const uint16_t NINE_SLICE_INDICES[24];
void ensureFrameIndexBuffer();
// A nine-slice box of sizeInPixels drawn with an instance of
// "texture_nearest_alpha_color" over the frame's picture.
ref<ISimple3DPrimitive> createFramePrimitive(const FrameTexture& frame, const tuple<float, 2>& sizeInPixels);

// A value swinging between low and high, frequency times a second.
ref<FormulaAtom> makeSineFormula(float low, float high, float frequency);
// The named atom of g_media, or of the given record; InvalidArgumentException
// "bad formula atom id: '%s'" for an unknown name.
ref<FormulaAtom> getFormulaAtom(const std::string& id);
ref<FormulaAtom> getFormulaAtom(const Media& media, const std::string& id);

ref<IndirectShader> makeShader(const char* name, ref<Pass> pass);
// A shader of one pass of the given template kind (0 to 11) whose template
// texture is the given texture.
ref<IndirectShader> makeTextureShader(const char* name, Media& media, int passIndex, ref<ITexture> texture);
// As makeTextureShader over a picture loaded with the full mipmap chain for
// the kinds 1, 3, 4 and 6 and one level for the others.
ref<IndirectShader> loadTextureShader(const char* name, Media& media, int passIndex, const char* path);
// An instance of "item_3pass" in the colour over the object and frame
// pictures.
ref<IndirectShader> makeItem3PassShader(Media& media, const float colour[4], ref<ITexture> objectTexture,
                                        ref<ITexture> frameTexture);

}  // namespace tovak::vantrel
