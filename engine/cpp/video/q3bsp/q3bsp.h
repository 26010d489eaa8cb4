// A level in the Quake 3 BSP layout, held in memory: the entity text and
// the arrays the BSP video root draws and traces (materials, planes, nodes,
// leaves, leaf brushes, brushes, brush sides, vertices, mesh vertices,
// faces). No reader of BSP files exists: load throws
// NotImplementedException. Levels are built in memory by whoever has one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::q3bsp {

struct facetype {
    enum t : int32_t { polygon = 1, patch = 2, mesh = 3, billboard = 4 };
};

struct Material {
    char name[64] = {};
    int32_t flags = 0;
    int32_t contents = 0;
};

struct Plane {
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float dist = 0.0f;
};

struct Node {
    int32_t plane = 0;
    int32_t children[2] = {0, 0};
    int32_t mins[3] = {0, 0, 0};
    int32_t maxs[3] = {0, 0, 0};
};

struct Leaf {
    int32_t cluster = 0;
    int32_t area = 0;
    int32_t mins[3] = {0, 0, 0};
    int32_t maxs[3] = {0, 0, 0};
    int32_t leafface = 0;
    int32_t n_leaffaces = 0;
    int32_t leafbrush = 0;
    int32_t n_leafbrushes = 0;
};

struct Brush {
    int32_t brushside = 0;
    int32_t n_brushsides = 0;
    int32_t texture = 0;
};

struct BrushSide {
    int32_t plane = 0;
    int32_t texture = 0;
};

struct Vertex {
    float position[3] = {0.0f, 0.0f, 0.0f};
    // [0] the surface's texture coordinates, [1] the light map's.
    float texcoord[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    uint8_t color[4] = {255, 255, 255, 255};
};

struct Face {
    int32_t texture = 0;
    int32_t effect = -1;
    int32_t type = facetype::polygon;
    int32_t vertex = 0;
    int32_t n_vertexes = 0;
    int32_t meshvert = 0;
    int32_t n_meshverts = 0;
    int32_t lm_index = -1;
    int32_t lm_start[2] = {0, 0};
    int32_t lm_size[2] = {0, 0};
    float lm_origin[3] = {0.0f, 0.0f, 0.0f};
    float lm_vecs[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // Control points across and down a patch.
    int32_t size[2] = {0, 0};
};

class q3bsp : public SimpleIObject {
public:
    // No reader exists: NotImplementedException.
    void load(ref<io::IStream> source);

    // The material's name as a string (at most 64 characters).
    static std::string materialName(const Material& material);

    std::string mEntities;
    std::vector<Material> mMaterials;
    std::vector<Plane> mPlanes;
    std::vector<Node> mNodes;
    std::vector<Leaf> mLeaves;
    std::vector<int32_t> mLeafBrushes;
    std::vector<Brush> mBrushes;
    std::vector<BrushSide> mBrushSides;
    std::vector<Vertex> mVertices;
    std::vector<int32_t> mMeshVertices;
    std::vector<Face> mFaces;
};

}  // namespace tovak::engine::video::q3bsp
