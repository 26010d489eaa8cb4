/*
 * Holds a growable pool of render items and a set of item indices kept in sort order, read back
 * through getSortedIndices. A GenericRenderVisitor walks an entity tree, stacking transforms and
 * tracking visibility, and turns each scheduled batch into one item per shader pass carrying its
 * matrix, texture handles, stream handles, draw call and render states. Items are taken with
 * newRenderItem, filled, and only then entered into the order with addRenderItem. When scheduling
 * fails, truncate rolls the pool back to a mark and the batch is retried with the default shader.
 * resolveRenderStates layers defaults, a pass's fixed values and its resolved parameters, and the
 * file also builds the default render states and a random-colour fallback shader.
 */
#include "engine/cpp/video/generic/render_queue.h"

#include <cstring>

#include "engine/cpp/engine.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine::video::generic_display {

using namespace shader;

// Slots are reused after truncate or clear, so every field is cleared before the item is filled
// again.
void RenderItem::reset() {
    sortKey = 0;
    vertexProgram = 0;
    pixelProgram = 0;
    std::memset(textures, 0, sizeof(textures));
    indexed = 0;
    indexBufferOrFirst = 0;
    indexType = 0;
    count = 0;
    mode = 0;
    vertexDeclaration = 0;
    streamCount = 0;
    std::memset(streams, 0, sizeof(streams));
    std::memset(strides, 0, sizeof(strides));
    renderStates = nullptr;
    passRef = nullptr;
    table.clear();
    source = nullptr;
}

namespace {
// Three-way compare built only from operator<, so any field type with a less-than works.
template <class T>
int compareField(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}
}  // namespace

// Orders first by sortKey, then groups items with the same programs, textures, buffers, draw call
// and streams next to each other. The stream loop reads only a.streamCount entries, since by then
// both counts are equal.
bool renderItemLess(const RenderItem& a, const RenderItem& b) {
    int c = compareField(a.sortKey, b.sortKey);
    if (!c) c = compareField(a.vertexProgram, b.vertexProgram);
    if (!c) c = compareField(a.pixelProgram, b.pixelProgram);
    for (int i = 0; !c && i < MAX_TEXTURE_STAGES; ++i) {
        c = compareField(a.textures[i], b.textures[i]);
    }
    if (!c) c = compareField(a.indexed, b.indexed);
    if (!c) c = compareField(a.indexBufferOrFirst, b.indexBufferOrFirst);
    if (!c) c = compareField(a.indexType, b.indexType);
    if (!c) c = compareField(a.count, b.count);
    if (!c) c = compareField(a.mode, b.mode);
    if (!c) c = compareField(a.vertexDeclaration, b.vertexDeclaration);
    if (!c) c = compareField(a.streamCount, b.streamCount);
    for (uint32_t i = 0; !c && i < a.streamCount && i < MAX_VERTEX_STREAMS; ++i) {
        c = compareField(a.streams[i], b.streams[i]);
        if (!c) c = compareField(a.strides[i], b.strides[i]);
    }
    // Render states compare by pointer identity, not by content.
    if (!c) c = compareField(reinterpret_cast<uintptr_t>(a.renderStates), reinterpret_cast<uintptr_t>(b.renderStates));
    return c < 0;
}

// ---------------------------------------------------------------------------
// Queue

RenderQueue::RenderQueue(RenderBackEnd* backEnd)
    : mBackEnd(backEnd), mCount(0), mSorted(IndexLess{this}), mLastSchedulingReport(-10.0f), mLastRenderStateReport(-10.0f) {}

RenderQueue::~RenderQueue() {}

// Grows by CAPACITY_STEP slots only when every slot is in use; slots past mCount stay allocated
// for reuse.
uint32_t RenderQueue::newRenderItem() {
    if (mCount >= mItems.size()) {
        mItems.resize(mItems.size() + CAPACITY_STEP);
        TE_LOG(INFO)("capacity now %d", int(mItems.size()));
    }
    uint32_t index = mCount++;
    mItems[index].reset();
    return index;
}

// Only taken slots may be ordered; scheduleOnce calls this after every field of the item is set.
void RenderQueue::addRenderItem(uint32_t index) {
    if (index >= mCount) {
        throw ArrayIndexOutOfBoundsException(formatString("%u", index));
    }
    mSorted.insert(index);
}

// Rolls the pool back to count items and drops every ordered index at or past it, e.g. with 10
// items truncate(7) removes indices 7, 8 and 9. A count at or above the current one changes
// nothing.
void RenderQueue::truncate(uint32_t count) {
    if (count >= mCount) {
        return;
    }
    for (auto it = mSorted.begin(); it != mSorted.end();) {
        it = *it >= count ? mSorted.erase(it) : std::next(it);
    }
    mCount = count;
}

// Storage is kept; newRenderItem resets each slot when it is taken again.
void RenderQueue::clear() {
    mSorted.clear();
    mCount = 0;
}

std::vector<uint32_t> RenderQueue::getSortedIndices() const { return std::vector<uint32_t>(mSorted.begin(), mSorted.end()); }

namespace {
// Logs at most once a second of engine time per site.
void reportRateLimited(float& last, const char* text, const Exception& e) {
    // Uses engine time when an engine exists, else time since process start.
    float now = gEngineInstance ? float(gEngineInstance->getTime()) : float(secondsSinceStart());
    // The stored times start at -10, so the first error at each site is always reported.
    if (now - last > 1.0f) {
        last = now;
        TE_LOG(INFO)("%s", text);
        e.printStackTrace();
    }
}
}  // namespace

void RenderQueue::reportSchedulingError(const Exception& e) {
    reportRateLimited(mLastSchedulingReport, "Error while scheduling a batch:", e);
}

void RenderQueue::reportRenderStateError(const Exception& e) {
    reportRateLimited(mLastRenderStateReport, "Error while applying a renderstate:", e);
}

// Later layers win: defaults, then the item's fixed values, then its resolved parameters. An item
// with no set gets only the defaults. A parameter that fails is reported and skipped, keeping
// whatever an earlier layer gave that state.
void resolveRenderStates(RenderQueue& queue, const RenderStateSet* defaults, uint32_t index, RenderStateValues& out) {
    out.clear();
    if (defaults) {
        for (const auto& v : defaults->values) {
            out[v.first] = v.second;
        }
    }
    RenderItem& item = queue.getItem(index);
    const RenderStateSet* set = item.renderStates;
    if (!set) {
        return;
    }
    for (const auto& v : set->values) {
        out[v.first] = v.second;
    }
    RealShader* owner = item.passRef ? item.passRef->owner : nullptr;
    // Parameters resolve against the pass owner's overrider and the item's own value table, where
    // scheduleOnce stored the matrices.
    ResolutionContext context{owner ? owner->overrider.get() : nullptr, &item.table};
    for (const auto& p : set->parameters) {
        try {
            if (!p.second) {
                throw InvalidStateException(formatString("null parameter for render state %d", int(p.first)));
            }
            const ShaderValue* value = p.second->resolve(&context);
            if (!value) {
                throw InvalidStateException(formatString("render state %d resolved to nothing", int(p.first)));
            }
            out[p.first] = *value;
        } catch (const Exception& e) {
            queue.reportRenderStateError(e);
        }
    }
}

// ---------------------------------------------------------------------------
// Visitor

GenericRenderVisitor::GenericRenderVisitor(RenderQueue* queue, const geom::matrix& base, Camera* camera)
    : mQueue(queue), mBase(base), mCamera(camera), mVisible(true) {}

GenericRenderVisitor::~GenericRenderVisitor() {}

// A hidden entity clears visibility for everything beneath it; a transform is combined with the
// one on top of the stack, so the top always holds the product down the path.
void GenericRenderVisitor::applyEntity(IEntity* entity) {
    if (!entity->isVisible()) {
        mVisible = false;
        return;
    }
    if (entity->hasTransform) {
        if (mStack.empty()) {
            mStack.push_back(entity->transform);
        } else {
            geom::matrix m;
            m.multiply(mStack.back(), entity->transform);
            mStack.push_back(m);
        }
    }
}

// Visibility and stack depth are saved and restored around the children, so a group's transform or
// hidden state never leaks to its siblings.
void GenericRenderVisitor::visit(EntityGroup* group) {
    bool visible = mVisible;
    size_t depth = mStack.size();
    applyEntity(group);
    if (mVisible) {
        // A copy: a child may change the group while it is visited.
        EntityList children = group->getChildren();
        for (const ref<IEntity>& child : children) {
            if (child) {
                child->accept(this);
            }
        }
    }
    mStack.resize(depth);
    mVisible = visible;
}

void GenericRenderVisitor::scheduleIndexed(IEntity* entity, RealShader* shader, int drawOrder, Handle declaration,
                                           uint32_t mode, int streamCount, const Handle* streams,
                                           const uint32_t* strides, Handle indexBuffer, int count,
                                           uint32_t indexType) {
    schedule(Batch{entity, shader, drawOrder, declaration, mode, streamCount, streams, strides, true, indexBuffer,
                   count, indexType});
}

void GenericRenderVisitor::scheduleArrays(IEntity* entity, RealShader* shader, int drawOrder, Handle declaration,
                                          uint32_t mode, int streamCount, const Handle* streams,
                                          const uint32_t* strides, int first, int count) {
    schedule(Batch{entity, shader, drawOrder, declaration, mode, streamCount, streams, strides, false,
                   uint32_t(first), count, 0});
}

// The mark is the item count before scheduling. On failure, items from the partial attempt are
// dropped, the error is reported at most once a second, and the batch is retried with the default
// shader and draw order 0. An exception from the retry propagates to the caller.
void GenericRenderVisitor::schedule(Batch batch) {
    uint32_t mark = mQueue->getCount();
    try {
        scheduleOnce(batch);
        return;
    } catch (const Exception& e) {
        mQueue->truncate(mark);
        mQueue->reportSchedulingError(e);
    }
    batch.shader = nullptr;
    batch.drawOrder = 0;
    scheduleOnce(batch);
}

void GenericRenderVisitor::scheduleOnce(const Batch& batch) {
    // The entity's own transform and visibility apply only to this batch and are undone before any
    // item is built.
    bool visible = mVisible;
    size_t depth = mStack.size();
    if (batch.entity) {
        applyEntity(batch.entity);
    }
    if (!mVisible) {
        mStack.resize(depth);
        mVisible = visible;
        return;
    }
    // Combines the base matrix, the camera's combined matrix if there is a camera, and the entity
    // transforms on the stack.
    geom::matrix m;
    if (mCamera) {
        m.multiply(mBase, mCamera->combined);
    } else {
        m = mBase;
    }
    if (!mStack.empty()) {
        m.multiply(m, mStack.back());
    }
    mStack.resize(depth);
    mVisible = visible;

    RealShader* shader = batch.shader ? batch.shader : mQueue->getDefaultShader();
    if (!shader) {
        throw InvalidStateException("no shader to draw with");
    }
    // Clamps into 0..MAX_VERTEX_STREAMS, e.g. -1 becomes 0, so the copy below never reads past the
    // stream arrays.
    int streamCount = batch.streamCount < 0 ? 0 : batch.streamCount > MAX_VERTEX_STREAMS ? MAX_VERTEX_STREAMS : batch.streamCount;
    for (const ref<PassRef>& passRef : shader->passRefs) {
        Pass* pass = passRef ? passRef->pass.get() : nullptr;
        if (!pass) {
            throw InvalidStateException(formatString("passRef has NULL pass for shader: '%s'", shader->name.c_str()));
        }
        // Summed as unsigned, so overflow wraps instead of being undefined, e.g. 0x5fffffff +
        // 0x20000001 gives 0x80000000, which reads as the most negative key and sorts first.
        int32_t key = int32_t(uint32_t(pass->priority) + uint32_t(passRef->priority) + uint32_t(shader->priority) +
                              uint32_t(batch.drawOrder));
        uint32_t index = mQueue->newRenderItem();
        RenderItem& item = mQueue->getItem(index);
        item.sortKey = key;
        item.source = batch.entity;
        // A pass whose reference names an owner resolves its values against that owner's overrider
        // instead of the scheduling shader's.
        RealShader* owner = passRef->owner ? passRef->owner : shader;
        ResolutionContext context{owner->overrider.get(), &item.table};

        // A pass's mvp transform list is multiplied onto the entity matrix; without one, the
        // entity matrix is stored as is.
        auto mvpList = pass->transformLists.find(SpecialValueId::mvp);
        if (mvpList != pass->transformLists.end() && mvpList->second) {
            geom::matrix extra;
            mvpList->second->getMatrix(extra, &context);
            geom::matrix mvp;
            mvp.multiply(m, extra);
            item.table[SpecialValueId::mvp].setFloat4x4(mvp);
        } else {
            item.table[SpecialValueId::mvp].setFloat4x4(m);
        }
        auto textureList = pass->transformLists.find(SpecialValueId::texture0);
        if (textureList != pass->transformLists.end() && textureList->second) {
            geom::matrix t;
            textureList->second->getMatrix(t, &context);
            item.table[SpecialValueId::texture0].setFloat4x4(t);
        }
        // A null texture, a stage outside 0..MAX_TEXTURE_STAGES-1, or a texture from another back
        // end throws, and schedule then rolls back and retries.
        for (auto& entry : pass->textures) {
            if (!entry.second) {
                throw InvalidStateException(formatString("null texture in shader: '%s'", shader->name.c_str()));
            }
            if (entry.first < 0 || entry.first >= MAX_TEXTURE_STAGES) {
                throw InvalidStateException(
                    formatString("texture stage %d out of range in shader: '%s'", int(entry.first), shader->name.c_str()));
            }
            const ShaderValue* value = entry.second->resolve(&context);
            ITexture* texture = value ? value->getTexture2d() : nullptr;
            GenericTexture* generic = dynamic_cast<GenericTexture*>(texture);
            if (!generic || generic->getBackEnd() != mQueue->getBackEnd()) {
                throw ClassCastException("GenericTexture");
            }
            item.textures[entry.first] = uint16_t(generic->getHandle() & 0xffff);
        }
        item.indexed = batch.indexed ? 1 : 0;
        item.indexBufferOrFirst = batch.indexBufferOrFirst;
        item.indexType = batch.indexType;
        item.count = uint32_t(batch.count);
        item.mode = batch.mode;
        item.vertexDeclaration = batch.declaration;
        item.streamCount = uint32_t(streamCount);
        // Only the clamped number of streams is copied; the rest stay zero from reset.
        for (int i = 0; i < streamCount; ++i) {
            item.streams[i] = batch.streams[i];
            item.strides[i] = batch.strides[i];
        }
        // Borrowed pointers into the pass and its reference; the items do not hold them.
        item.renderStates = pass->renderStates.get();
        item.passRef = passRef.get();
        // An exception above leaves this item taken but unordered, and schedule's truncate removes
        // it.
        mQueue->addRenderItem(index);
    }
}

// ---------------------------------------------------------------------------
// Defaults

ref<RenderStateSet> makeDefaultRenderStateSet() {
    // The baseline that resolveRenderStates puts under each pass's own states; every sampler stage
    // gets repeat addressing and nearest filtering.
    ref<RenderStateSet> set(new RenderStateSet());
    set->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    set->setValue(RenderStateId::DEPTH_WRITE_ENABLE, ShaderValue(true));
    set->setValue(RenderStateId::DEPTH_FUNC, ShaderValue(CompareFunc::LESSEQUAL));
    set->setValue(RenderStateId::FILL_MODE, ShaderValue(FillMode::SOLID));
    set->setValue(RenderStateId::CULL_MODE, ShaderValue(CullMode::NONE));
    set->setValue(RenderStateId::ALPHA_TEST_ENABLE, ShaderValue(false));
    set->setValue(RenderStateId::ALPHA_REF, ShaderValue(0.0f));
    set->setValue(RenderStateId::ALPHA_FUNC, ShaderValue(CompareFunc::LESSEQUAL));
    set->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(false));
    set->setValue(RenderStateId::SRC_BLEND, ShaderValue(BlendFunc::SRC_ALPHA));
    set->setValue(RenderStateId::DST_BLEND, ShaderValue(BlendFunc::ONE_MINUS_SRC_ALPHA));
    set->setValue(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{1.0f, 1.0f, 1.0f, 1.0f}}));
    set->setValue(RenderStateId::POLYGON_SMOOTH, ShaderValue(false));
    for (int stage = 0; stage < RenderStateId::SAMPLER_STAGES; ++stage) {
        set->setValue(RenderStateId::sampler(stage, RenderStateId::ADDRESS_U), ShaderValue(TextureAddressFunc::REPEAT));
        set->setValue(RenderStateId::sampler(stage, RenderStateId::ADDRESS_V), ShaderValue(TextureAddressFunc::REPEAT));
        set->setValue(RenderStateId::sampler(stage, RenderStateId::ADDRESS_W), ShaderValue(TextureAddressFunc::REPEAT));
        set->setValue(RenderStateId::sampler(stage, RenderStateId::BORDER_COLOR),
                      ShaderValue(geom::float4{{0.0f, 0.0f, 0.0f, 0.0f}}));
        set->setValue(RenderStateId::sampler(stage, RenderStateId::MIN_FILTER), ShaderValue(TextureMinFilter::NEAREST));
        set->setValue(RenderStateId::sampler(stage, RenderStateId::MAG_FILTER), ShaderValue(TextureMagFilter::NEAREST));
    }
    return set;
}

ref<RealShader> makeNullFlasher() {
    // Builds one pass whose FF_COLOR gets three random components and an alpha of 1, with fill
    // mode RANDOM; its pass priority of 0x5fffffff gives a high sort key.
    FormulaVector colour;
    colour.push_back(ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::random)));
    colour.push_back(ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::random)));
    colour.push_back(ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::random)));
    colour.push_back(ref<FormulaAtom>(new FormulaAtom(1.0f)));
    ref<Pass> pass(new Pass());
    pass->priority = 0x5fffffff;
    pass->renderStates = ref<RenderStateSet>(new RenderStateSet());
    pass->renderStates->setParameter(RenderStateId::FF_COLOR, ref<ShaderParameter>(new ShaderParameter(colour)));
    pass->renderStates->setValue(RenderStateId::FILL_MODE, ShaderValue(FillMode::RANDOM));
    ref<RealShader> shader(new RealShader("null_flasher"));
    shader->priority = 0;
    ref<PassRef> passRef(new PassRef(shader.get()));
    passRef->priority = 0;
    passRef->pass = pass;
    shader->passRefs.push_back(passRef);
    return shader;
}

}  // namespace tovak::engine::video::generic_display
