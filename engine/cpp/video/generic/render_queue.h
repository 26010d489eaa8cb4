// The render queue of a display: the render items of one video-root entry
// (one item per pass of every visible primitive, each a complete
// description of one draw call), kept in one array that grows in steps of
// 100 and serves every frame again, and a sorted index that orders them by
// sort key, then textures, geometry and render-state set. The render
// visitor walks a root's entity tree and fills the queue.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/camera.h"
#include "engine/cpp/video/entity.h"
#include "engine/cpp/video/generic/render_back_end.h"
#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::generic_display {

using shader::PassRef;
using shader::RealShader;
using shader::RenderStateSet;
using shader::ResolutionTable;

constexpr int MAX_TEXTURE_STAGES = 8;

// OpenGL primitive codes and index types, as the items record them.
struct DrawMode {
    enum t : uint32_t { POINTS = 0, LINES = 1, LINE_STRIP = 3, TRIANGLES = 4, TRIANGLE_STRIP = 5, TRIANGLE_FAN = 6 };
};
constexpr uint32_t INDEX_TYPE_UINT16 = 5123;
constexpr uint32_t INDEX_TYPE_UINT32 = 5125;

struct RenderItem {
    RenderItem() { reset(); }
    // Every field zero, the table cleared.
    void reset();

    // Pass + pass reference + shader priority + draw order.
    int32_t sortKey;
    // Reserved for shader programs; always 0.
    uint32_t vertexProgram;
    uint32_t pixelProgram;
    // Back-end texture name per stage; 0 none.
    uint16_t textures[MAX_TEXTURE_STAGES];
    uint8_t indexed;
    // The index-buffer handle when indexed (0 none), else the first vertex.
    uint32_t indexBufferOrFirst;
    uint32_t indexType;
    // Indices or vertices drawn.
    uint32_t count;
    uint32_t mode;
    uint32_t vertexDeclaration;
    uint32_t streamCount;
    uint32_t streams[MAX_VERTEX_STREAMS];
    uint32_t strides[MAX_VERTEX_STREAMS];
    // The pass's set (not counted).
    RenderStateSet* renderStates;
    // The pass reference the item came from; its owner supplies the
    // overrider (not counted).
    PassRef* passRef;
    // mvp and texture0 filled; the rest none.
    ResolutionTable table;
    // The entity that scheduled the item, for whoever inspects the queue;
    // takes no part in the order (not counted).
    IEntity* source;
};

// a before b: sort key, programs, textures, indexed, index buffer or first,
// index type, count, mode, declaration, stream count, streams and strides,
// render-state set (by address).
bool renderItemLess(const RenderItem& a, const RenderItem& b);

class RenderQueue {
public:
    static constexpr uint32_t CAPACITY_STEP = 100;

    explicit RenderQueue(RenderBackEnd* backEnd);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // The next free item, reset; its index stays valid while the array
    // grows (addresses do not).
    uint32_t newRenderItem();
    RenderItem& getItem(uint32_t index) { return mItems[index]; }
    const RenderItem& getItem(uint32_t index) const { return mItems[index]; }
    // Puts the item into the sorted index, after every equal item.
    void addRenderItem(uint32_t index);
    // Drops the items from index count on, with their keys.
    void truncate(uint32_t count);
    // Empties the items and the index; the array keeps its capacity.
    void clear();

    uint32_t getCount() const { return mCount; }
    uint32_t getCapacity() const { return uint32_t(mItems.size()); }
    // Item indices in drawing order.
    std::vector<uint32_t> getSortedIndices() const;

    // The shader drawn when a primitive has none or its own fails.
    void setDefaultShader(const ref<RealShader>& shader) { mDefaultShader = shader; }
    RealShader* getDefaultShader() const { return mDefaultShader.get(); }
    RenderBackEnd* getBackEnd() const { return mBackEnd; }

    // Reports an error of scheduling at most once a second of engine time.
    void reportSchedulingError(const Exception& e);
    // The same for a render state that failed to resolve; its own second.
    void reportRenderStateError(const Exception& e);

private:
    struct IndexLess {
        const RenderQueue* queue;
        bool operator()(uint32_t a, uint32_t b) const {
            return renderItemLess(queue->mItems[a], queue->mItems[b]);
        }
    };

    RenderBackEnd* mBackEnd;
    std::vector<RenderItem> mItems;
    uint32_t mCount;
    std::multiset<uint32_t, IndexLess> mSorted;
    ref<RealShader> mDefaultShader;
    float mLastSchedulingReport;
    float mLastRenderStateReport;
};

typedef std::map<shader::RenderStateId::t, shader::ShaderValue> RenderStateValues;

// The render states one item is drawn with, in the order a drawing display
// applies them: the fixed values of the defaults, then the fixed values of
// the item's set, then the set's parameters resolved with the item's
// context (formulas are evaluated now). A parameter that fails is reported
// through the queue and the state keeps its earlier value.
void resolveRenderStates(RenderQueue& queue, const RenderStateSet* defaults, uint32_t item, RenderStateValues& out);

// A root that a display of this family draws.
class GenericVideoRoot : public virtual IObject {
public:
    virtual void draw(const geom::matrix& base) = 0;
};

// Walks an entity tree into a render queue. Made for one root's draw.
class GenericRenderVisitor : public IEntityVisitor, public SimpleIObject {
public:
    GenericRenderVisitor(RenderQueue* queue, const geom::matrix& base, Camera* camera);
    ~GenericRenderVisitor() override;

    void visit(EntityGroup* group) override;

    // One primitive drawn through indices (an index buffer of 0: count
    // vertices from vertex 0).
    void scheduleIndexed(IEntity* entity, RealShader* shader, int drawOrder, Handle declaration, uint32_t mode,
                         int streamCount, const Handle* streams, const uint32_t* strides, Handle indexBuffer,
                         int count, uint32_t indexType);
    // One primitive drawn from consecutive vertices.
    void scheduleArrays(IEntity* entity, RealShader* shader, int drawOrder, Handle declaration, uint32_t mode,
                        int streamCount, const Handle* streams, const uint32_t* strides, int first, int count);

    RenderQueue* getQueue() const { return mQueue; }

private:
    struct Batch {
        IEntity* entity;
        RealShader* shader;
        int drawOrder;
        Handle declaration;
        uint32_t mode;
        int streamCount;
        const Handle* streams;
        const uint32_t* strides;
        bool indexed;
        uint32_t indexBufferOrFirst;
        int count;
        uint32_t indexType;
    };

    // Pushes the entity's transform or hides what follows.
    void applyEntity(IEntity* entity);
    // Scheduling with recovery: a failing shader is replaced by the default
    // one at draw order 0.
    void schedule(Batch batch);
    void scheduleOnce(const Batch& batch);

    RenderQueue* mQueue;
    geom::matrix mBase;
    Camera* mCamera;
    std::vector<geom::matrix> mStack;
    bool mVisible;
};

// The display's default render-state set: depth test and writes on, depth
// and alpha comparison LESSEQUAL, fill SOLID, cull NONE, alpha test and
// blending off with SRC_ALPHA / ONE_MINUS_SRC_ALPHA, FF_COLOR white, no
// polygon smoothing, every sampler REPEAT, black border, NEAREST.
ref<RenderStateSet> makeDefaultRenderStateSet();
// "null_flasher": one pass of priority 0x5fffffff whose colour is random
// each use and whose fill mode is RANDOM.
ref<RealShader> makeNullFlasher();

}  // namespace tovak::engine::video::generic_display
