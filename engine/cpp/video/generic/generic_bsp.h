// The BSP video root of a display over a render queue: a level in the
// Quake 3 layout drawn through the render queue, and collision traces
// against its brushes.
//
// Levels cannot be read (no BSP reader exists: load throws
// NotImplementedException). What the root does with a level once one is in
// memory is all here, and setLevel hands it a level built in memory: the
// level's vertex buffers, its batches (one indexed batch a material of its
// polygon and mesh faces, with the winding of every triangle reversed, and
// one batch a material of its patches, tessellated at level 7), drawing
// through the render visitor and the brush trace.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/generic/render_queue.h"
#include "engine/cpp/video/q3bsp/q3bsp.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::generic_display {

class GenericBSPClassObject : public IBSPClassObject, public SimpleIObject {
public:
    explicit GenericBSPClassObject(RenderQueue* queue) : mQueue(queue) {}
    ref<IBSPVideoRoot> createVideoRoot() override;
    ref<IBSP> createBSP() override;

private:
    RenderQueue* mQueue;
};

// One draw call of a level.
struct BSPBatch {
    bool indexed = false;
    ref<IndirectShader> shader;
    // Indexed: the index buffer; otherwise the first patch vertex.
    Handle indexBuffer = 0;
    int firstVertex = 0;
    int triangles = 0;
};

class GenericBSP : public IBSP, public SimpleIObject {
public:
    static constexpr int TESSELLATION = 7;
    static constexpr uint32_t POSITION_STRIDE = 12;
    static constexpr uint32_t TEXCOORD_STRIDE = 8;

    explicit GenericBSP(RenderQueue* queue);
    ~GenericBSP() override;

    // Reads the level (NotImplementedException: no reader exists); the BSP
    // keeps its earlier state.
    void load(ref<io::IStream> source, ShaderResolver resolver) override;
    // InvalidStateException "BSP not loaded" before a level was set.
    const std::string& getEntities() override;
    // Against every brush of the level in order; without a level nothing is
    // hit (fraction 1, end position = end).
    void trace(TraceResult& result, const float start[3], const float end[3], float radius) override;

    // The rest of a load, for a level held in memory: shaders by material
    // name, vertex buffers, batches and the declaration. A null level throws
    // InvalidArgumentException "bsp", a null resolver "shaderResolver"; on
    // any failure the BSP keeps its earlier level.
    void setLevel(ref<q3bsp::q3bsp> level, ShaderResolver resolver);

    // Schedules every batch through the visitor.
    void draw(GenericRenderVisitor* visitor);

    bool isLoaded() const { return bool(mLevel); }
    const std::vector<BSPBatch>& getBatches() const { return mBatches; }
    const std::map<std::string, ref<IndirectShader>>& getShadersByName() const { return mShadersByName; }
    Handle getPositionBuffer() const { return mPositions; }
    Handle getTexcoordBuffer() const { return mTexcoords; }
    Handle getPatchPositionBuffer() const { return mPatchPositions; }
    Handle getPatchTexcoordBuffer() const { return mPatchTexcoords; }
    Handle getDeclaration() const { return mDeclaration; }
    RenderQueue* getQueue() const { return mQueue; }

private:
    struct Built {
        std::map<std::string, ref<IndirectShader>> shaders;
        Handle positions = 0, texcoords = 0, patchPositions = 0, patchTexcoords = 0, declaration = 0;
        std::vector<BSPBatch> batches;
    };
    void buildMeshBatches(const q3bsp::q3bsp& level, Built& built);
    void buildPatchBatches(const q3bsp::q3bsp& level, Built& built);
    void release(Built& built);
    // Releases the buffers and batches of the level now held.
    void releaseCurrent();
    void checkError();

    RenderQueue* mQueue;
    ref<q3bsp::q3bsp> mLevel;
    std::map<std::string, ref<IndirectShader>> mShadersByName;
    Handle mPositions = 0;
    Handle mTexcoords = 0;
    Handle mPatchPositions = 0;
    Handle mPatchTexcoords = 0;
    Handle mDeclaration = 0;
    std::vector<BSPBatch> mBatches;
};

class GenericBSPVideoRoot : public IBSPVideoRoot, public GenericVideoRoot, public SimpleIObject {
public:
    explicit GenericBSPVideoRoot(RenderQueue* queue);

    // Only a GenericBSP: ClassCastException "GenericBSP" otherwise, null
    // included.
    void setBSP(ref<IBSP> bsp) override;
    void setCamera(ref<Camera> camera) override { mCamera = camera; }
    ref<Camera> getCamera() const { return mCamera; }
    // With a level: every batch through a render visitor with the root's
    // camera; nothing otherwise.
    void draw(const geom::matrix& base) override;

private:
    RenderQueue* mQueue;
    ref<GenericBSP> mBSP;
    ref<Camera> mCamera;
};

}  // namespace tovak::engine::video::generic_display
