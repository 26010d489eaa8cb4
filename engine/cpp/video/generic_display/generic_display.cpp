/*
 * Runs one frame for a display: each video-root entry in the list gets its viewport and clears,
 * then its root walks its entity tree into the one shared render queue, which is drawn in sorted
 * order. The queue is cleared at the start of each entry, so items never carry over from one root
 * to the next. While items are drawn, textures and the vertex declaration are sent only when they
 * differ from the previous item's. Render states are sent again for every item: the defaults, then
 * the item's set. FrameCounters is reset at each update and counts every back-end call of that
 * frame.
 */
#include "engine/cpp/video/generic_display/generic_display.h"

#include <algorithm>

#include "engine/cpp/video/generic_display/image_decoder.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::generic_display {

using namespace shader;

namespace {
// The first display of the process; never forgotten.
GenericDisplay* gFirstDisplay = nullptr;
}  // namespace

// The display passes itself to the queue as its back end; a second display reaches
// TE_NOTIMPLEMENTED, and only the first is recorded.
GenericDisplay::GenericDisplay() : mQueue(this), mTextureUnits(1), mMultitexture(false) {
    if (gFirstDisplay) {
        TE_NOTIMPLEMENTED("multiple displays don't work yet");
    } else {
        gFirstDisplay = this;
    }
    // The default shader is handed to the queue, which falls back to it when a primitive has no
    // shader or its own shader fails to schedule.
    mDefaultStates = makeDefaultRenderStateSet();
    mDefaultShader = makeNullFlasher();
    mQueue.setDefaultShader(mDefaultShader);
}

GenericDisplay::~GenericDisplay() {}

void GenericDisplay::reset() {
    mRoots.clear();
    // Each call replaces all three class objects with new ones bound to this display's queue, so
    // objects from an earlier reset are no longer handed out.
    mClassObjects[SIMPLE3D_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericSimple3DClassObject(&mQueue));
    mClassObjects[BSP_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericBSPClassObject(&mQueue));
    mClassObjects[STATIC_IMAGE_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericStaticImageClassObject(&mQueue));
}

void GenericDisplay::update() {
    TE_PROFILE_SECTION("GenericDisplay::update");
    // Counters restart here, so after update returns they hold the totals of this frame only.
    mCounters = FrameCounters();
    // A copy: a root may change the list while it is drawn.
    VideoRootList roots = mRoots;
    for (const ref<VideoRootEntry>& entry : roots) {
        // Null entries in the list are skipped, not reported.
        if (entry) {
            drawVideoRootEntry(*entry);
        }
    }
}

void GenericDisplay::setVideoRoot(ref<IVideoRoot> root) {
    if (!mRoots.empty()) {
        throw InvalidStateException("Video roots have already been specified, use setVideoRoots() instead");
    }
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->root = root;
    // Without a config the entry keeps the clear settings it was constructed with.
    if (mConfig) {
        entry->clear = mConfig->clear;
    }
    mRoots.push_back(entry);
}

IClassObject* GenericDisplay::getClassObject(const std::string& name) {
    auto it = mClassObjects.find(name);
    if (it == mClassObjects.end()) {
        // The message quotes the unknown name, for example 'bsp' gives "'bsp'".
        throw KeyException(formatString("'%s'", name.c_str()));
    }
    return it->second.get();
}

ref<ITexture> GenericDisplay::createTexture(ref<Image> image, int mipLevels) {
    // A null image is refused before the back end creates anything, so no handle is left without
    // an owner.
    if (!image) {
        throw NullPointerException("no image");
    }
    Handle handle = gd_createTexture(*image, mipLevels);
    // Width and height are taken from the image, not queried from the back end.
    return ref<ITexture>(new GenericTexture(this, handle, image->mWidth, image->mHeight));
}

ref<ITexture> GenericDisplay::loadTexture(ref<io::IStream> stream, int mipLevels) {
    ref<Image> image = decodeImage(stream.get());
    ref<ITexture> texture = createTexture(image, mipLevels);
    // A texture that is not a GenericTexture is refused with ClassCastException.
    if (!dynamic_cast<GenericTexture*>(texture.get())) {
        throw ClassCastException("GenericTexture");
    }
    return texture;
}

ref<IVertexBuffer> GenericDisplay::createVertexBuffer(int size) {
    Handle handle = gd_createVertexBuffer(size);
    return ref<IVertexBuffer>(new GenericVertexBuffer(ref<RenderBackEnd>(this), handle));
}

ref<IIndexBuffer> GenericDisplay::createIndexBuffer(int size) {
    Handle handle = gd_createIndexBuffer(size);
    return ref<IIndexBuffer>(new GenericIndexBuffer(ref<RenderBackEnd>(this), handle));
}

ref<IVertexDeclaration> GenericDisplay::createVertexDeclaration(const VertexElementList& elements) {
    Handle handle = gd_createVertexDeclaration(elements);
    return ref<IVertexDeclaration>(new GenericVertexDeclaration(ref<RenderBackEnd>(this), handle));
}

void GenericDisplay::drawVideoRootEntry(VideoRootEntry& entry) {
    // Viewport and clears are applied before the enabled check, so an entry whose root is null or
    // disabled still clears its area.
    gd_applyVRE(entry);
    // Held while drawn: the root may drop itself from the entry.
    ref<IVideoRoot> root = entry.root;
    if (!root || !root->isEnabled()) {
        return;
    }
    // Emptied for each entry: the queue holds only this root's items.
    mQueue.clear();
    ++mCounters.entries;
    GenericVideoRoot* generic = dynamic_cast<GenericVideoRoot*>(root.get());
    // The entry is already counted when a root of another family throws here.
    if (!generic) {
        throw ClassCastException("GenericVideoRoot");
    }
    {
        TE_PROFILE_SECTION("mVideoRoot->draw()");
        geom::matrix identity;
        identity.setIdentity();
        // The walk starts from the identity matrix, so each root's transforms are relative to
        // world space.
        generic->draw(identity);
    }
    // The defaults go out before any item, so state left by the previous entry does not leak into
    // this one.
    applyDefaultRenderStates();
    drawRenderItems();
    gd_checkError();
}

void GenericDisplay::applyDefaultRenderStates() {
    if (!mDefaultStates) {
        return;
    }
    // Null set: nothing is sent and nothing counted.
    for (const auto& v : mDefaultStates->values) {
        gd_setRenderState(v.first, v.second);
    }
    mCounters.renderStates += uint32_t(mDefaultStates->values.size());
    gd_checkError();
}

void GenericDisplay::applyRenderStateSet(RenderStateSet* set, ResolutionContext* context) {
    if (!set) {
        // An item with no set gets the defaults alone.
        applyDefaultRenderStates();
        return;
    }
    // The parameters are resolved first, so that a default that the set
    // replaces is not sent only to be replaced at once; a parameter that
    // fails keeps its default.
    mResolved.clear();
    // Each parameter is checked in turn: a null one, one that resolves to nothing, or one whose
    // value type differs from the state's type is reported and left out of mResolved, so the
    // default for that state is still sent below.
    for (const auto& p : set->parameters) {
        try {
            if (!p.second) {
                throw InvalidStateException(formatString("null parameter for render state %d", int(p.first)));
            }
            const ShaderValue* value = p.second->resolve(context);
            if (!value) {
                throw InvalidStateException(formatString("render state %d resolved to nothing", int(p.first)));
            }
            if (value->getType() != getRenderStateType(p.first)) {
                throw InvalidStateException(formatString("render state %d resolved to a value of type %d",
                                                         int(p.first), int(value->getType())));
            }
            mResolved.emplace_back(p.first, *value);
        } catch (const Exception& e) {
            mQueue.reportRenderStateError(e);
        }
    }
    if (mDefaultStates) {
        // All three in ascending id: walked side by side.
        auto resolved = mResolved.begin();
        auto fixed = set->values.begin();
        for (const auto& v : mDefaultStates->values) {
            // Both cursors only move forward, so the walk is linear in the three lists. Example:
            // defaults for ids 1, 2 and 3, fixed value for 2 and resolved parameter for 3: only
            // default 1 is sent here, then 2 from the fixed values and 3 from mResolved.
            while (resolved != mResolved.end() && resolved->first < v.first) {
                ++resolved;
            }
            while (fixed != set->values.end() && fixed->first < v.first) {
                ++fixed;
            }
            const bool replaced = (fixed != set->values.end() && fixed->first == v.first) ||
                                  (resolved != mResolved.end() && resolved->first == v.first);
            // A random fill mode draws its number whenever it is applied.
            const bool random = v.first == RenderStateId::FILL_MODE && v.second.getFillMode() == FillMode::RANDOM;
            // A random fill mode is sent even when replaced; the set's own fill mode then follows
            // and overrides it.
            if (!replaced || random) {
                gd_setRenderState(v.first, v.second);
                ++mCounters.renderStates;
            }
        }
        gd_checkError();
    }
    // Fixed values are not guarded by try, so a failure here leaves the loop and the item.
    for (const auto& v : set->values) {
        gd_setRenderState(v.first, v.second);
    }
    mCounters.renderStates += uint32_t(set->values.size());
    for (const auto& r : mResolved) {
        try {
            // A resolved value that the back end refuses is reported and the remaining ones are
            // still sent.
            gd_setRenderState(r.first, r.second);
            ++mCounters.renderStates;
        } catch (const Exception& e) {
            mQueue.reportRenderStateError(e);
        }
    }
    gd_checkError();
}

void GenericDisplay::drawRenderItems() {
    TE_PROFILE_SECTION("draw the render items");
    // Clamped to 1..MAX_TEXTURE_STAGES: 0 units gives 1, 16 gives 8.
    int units = std::min(std::max(mTextureUnits, 1), MAX_TEXTURE_STAGES);
    Handle currentTextures[MAX_TEXTURE_STAGES] = {};
    for (int unit = 0; unit < units; ++unit) {
        // Every unit is unbound first, so the zeros in currentTextures match the back-end state
        // and the first item binds exactly what it needs.
        gd_bindTexture(unit, 0);
    }
    mCounters.textureBinds += uint32_t(units);
    Handle currentDeclaration = 0;
    geom::matrix identity;
    identity.setIdentity();
    for (uint32_t index : mQueue.getSortedIndices()) {
        TE_PROFILE_SECTION("loop");
        // By index: nothing here grows the array, but the item is not
        // copied either.
        RenderItem& item = mQueue.getItem(index);
        RealShader* owner = item.passRef ? item.passRef->owner : nullptr;
        // The overrider comes from the shader that owns the item's pass; an item with no pass
        // reference resolves without one.
        ResolutionContext context{owner ? owner->overrider.get() : nullptr, &item.table};

        // Loaded for every item, since each item has its own model-view-projection.
        gd_loadModelViewMatrix(item.table[SpecialValueId::mvp].getFloat4x4());
        {
            TE_PROFILE_SECTION("set vertex decl");
            if (item.vertexDeclaration != currentDeclaration) {
                gd_setVertexDeclaration(item.vertexDeclaration);
                ++mCounters.declarationChanges;
                currentDeclaration = item.vertexDeclaration;
            }
        }
        {
            TE_PROFILE_SECTION("set textures");
            for (int unit = 0; unit < units; ++unit) {
                if (item.textures[unit] != currentTextures[unit]) {
                    gd_bindTexture(unit, item.textures[unit]);
                    ++mCounters.textureBinds;
                    currentTextures[unit] = item.textures[unit];
                }
                const ShaderValue& m = item.table[SpecialValueId::texture0 + unit];
                // A stage with no matrix in the table gets the identity, so a matrix from an
                // earlier item is not kept.
                gd_loadTextureMatrix(unit, m.getType() == ShaderValueType::none ? identity : m.getFloat4x4());
            }
        }
        {
            TE_PROFILE_SECTION("applyRenderStateSet()");
            // Render states go out after textures and before the draw, in the order
            // applyRenderStateSet describes.
            applyRenderStateSet(item.renderStates, &context);
        }
        {
            TE_PROFILE_SECTION("gd_drawPrimitive");
            ++mCounters.items;
            ++mCounters.drawCalls;
            if (item.indexed) {
                // Every index buffer of this system holds 16-bit indices.
                gd_drawIndexedPrimitive(item.mode, item.streams, int(item.streamCount), item.strides,
                                        item.indexBufferOrFirst, int(item.count), INDEX_TYPE_UINT16);
            } else {
                // For a non-indexed item indexBufferOrFirst holds the first vertex.
                gd_drawPrimitive(item.mode, item.streams, int(item.streamCount), item.strides,
                                 int(item.indexBufferOrFirst), int(item.count));
            }
        }
    }
    // Checked once after the loop, so a back-end error is reported after every item has been
    // attempted.
    gd_checkError();
}

}  // namespace tovak::engine::video::generic_display
