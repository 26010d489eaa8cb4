/*
 * Implements the Simple 3D and static-image drawables of a display over a render queue. Each class
 * object hands its queue pointer to every root or primitive it creates. A Simple 3D root's draw
 * builds a GenericRenderVisitor over that queue, the base matrix and the camera, then sends it
 * into the root's entity. A primitive that accepts this visitor turns its setup into back-end
 * handles and schedules one indexed batch. Setters reject any resource made by a different back
 * end than the queue's, and static-image roots skip the queue and call the back end directly.
 */
#include "engine/cpp/video/generic/generic_roots.h"

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::generic_display {

ref<ISimple3DVideoRoot> GenericSimple3DClassObject::createVideoRoot() {
    return ref<ISimple3DVideoRoot>(new GenericSimple3DVideoRoot(mQueue));
}

ref<ISimple3DPrimitive> GenericSimple3DClassObject::createPrimitive() {
    return ref<ISimple3DPrimitive>(new GenericSimple3DPrimitive(mQueue));
}

GenericSimple3DVideoRoot::GenericSimple3DVideoRoot(RenderQueue* queue) : mQueue(queue), mCamera(new Camera()) {}

void GenericSimple3DVideoRoot::draw(const geom::matrix& base) {
    if (!mEntity) {
        return;
    }
    // A new visitor for each draw, so its transform stack and visibility start fresh and nothing
    // carries over from the previous frame.
    ref<GenericRenderVisitor> visitor(new GenericRenderVisitor(mQueue, base, mCamera.get()));
    mEntity->accept(visitor.get());
}

GenericSimple3DPrimitive::GenericSimple3DPrimitive(RenderQueue* queue)
    : mQueue(queue), mType(PrimitiveType::TRIANGLE_LIST), mCount(0), mDrawOrder(0) {
    for (int i = 0; i < MAX_VERTEX_STREAMS; ++i) {
        mStreamHandles[i] = 0;
        mStrides[i] = 0;
    }
}

GenericSimple3DPrimitive::~GenericSimple3DPrimitive() {}

void GenericSimple3DPrimitive::setVertexDeclaration(ref<IVertexDeclaration> declaration) {
    GenericVertexDeclaration* generic = dynamic_cast<GenericVertexDeclaration*>(declaration.get());
    // A null declaration also fails here, since dynamic_cast of null yields null, and handles from
    // another back end would name nothing in this one.
    if (!generic || generic->getBackEnd() != mQueue->getBackEnd()) {
        throw ClassCastException("GenericVertexDeclaration");
    }
    mDeclaration = generic;
}

ref<IVertexDeclaration> GenericSimple3DPrimitive::getVertexDeclaration() {
    return ref<IVertexDeclaration>(mDeclaration.get());
}

void GenericSimple3DPrimitive::setVertexStreams(const VertexStreamList& streams) {
    if (streams.size() > size_t(MAX_VERTEX_STREAMS)) {
        throw InvalidArgumentException("too many vertex streams");
    }
    // Built in locals first, so a throw partway through leaves the current streams, handles and
    // strides untouched; zero-filled slots stand for unused streams.
    Handle handles[MAX_VERTEX_STREAMS] = {};
    uint32_t strides[MAX_VERTEX_STREAMS] = {};
    for (size_t i = 0; i < streams.size(); ++i) {
        GenericVertexBuffer* buffer = dynamic_cast<GenericVertexBuffer*>(streams[i].buffer.get());
        if (!buffer || buffer->getBackEnd() != mQueue->getBackEnd()) {
            throw ClassCastException("GenericVertexBuffer");
        }
        handles[i] = buffer->getHandle();
        strides[i] = streams[i].stride;
    }
    mStreams = streams;
    // All slots are copied, not just streams.size(), so entries left by a longer earlier list are
    // reset to 0.
    for (int i = 0; i < MAX_VERTEX_STREAMS; ++i) {
        mStreamHandles[i] = handles[i];
        mStrides[i] = strides[i];
    }
}

void GenericSimple3DPrimitive::setIndexBuffer(ref<IIndexBuffer> buffer) {
    // Clearing is allowed: accept then passes handle 0, and the back end draws count vertices from
    // vertex 0 instead of indexing.
    if (!buffer) {
        mIndexBuffer = ref<GenericIndexBuffer>();
        return;
    }
    GenericIndexBuffer* generic = dynamic_cast<GenericIndexBuffer*>(buffer.get());
    if (!generic || generic->getBackEnd() != mQueue->getBackEnd()) {
        throw ClassCastException("GenericIndexBuffer");
    }
    mIndexBuffer = generic;
}

ref<IIndexBuffer> GenericSimple3DPrimitive::getIndexBuffer() { return ref<IIndexBuffer>(mIndexBuffer.get()); }

// Turns a primitive count into the number of vertices or indices drawn, e.g. a TRIANGLE_STRIP of 4
// triangles needs 4 + 2 = 6, a LINE_LIST of 3 lines needs 6.
void GenericSimple3DPrimitive::getModeAndCount(int type, int n, uint32_t& mode, int& elements) {
    switch (type) {
    case PrimitiveType::POINT_LIST:
        mode = DrawMode::POINTS;
        elements = n;
        return;
    case PrimitiveType::LINE_LIST:
        mode = DrawMode::LINES;
        elements = 2 * n;
        return;
    case PrimitiveType::LINE_STRIP:
        mode = DrawMode::LINE_STRIP;
        elements = n + 1;
        return;
    case PrimitiveType::TRIANGLE_LIST:
        mode = DrawMode::TRIANGLES;
        elements = 3 * n;
        return;
    case PrimitiveType::TRIANGLE_STRIP:
        mode = DrawMode::TRIANGLE_STRIP;
        elements = n + 2;
        return;
    case PrimitiveType::TRIANGLE_FAN:
        mode = DrawMode::TRIANGLE_FAN;
        elements = n + 2;
        return;
    }
    throw InvalidArgumentException(formatString("this shouldn't happen, unexpected prim->mType: %d", type));
}

void GenericSimple3DPrimitive::accept(IEntityVisitor* visitor) {
    GenericRenderVisitor* render = dynamic_cast<GenericRenderVisitor*>(visitor);
    if (!render || render->getQueue() != mQueue) {
        throw ClassCastException("GenericRenderVisitor");
    }
    // Checked before the declaration, so an unconfigured primitive with a count of 0 draws nothing
    // instead of throwing.
    if (mCount == 0) {
        return;
    }
    if (!mDeclaration) {
        throw InvalidArgumentException("Simple3DPrimitive has no vertex declaration");
    }
    // Handle 0 never names a back-end resource, so a zero handle here means the buffer was never
    // created.
    if (mIndexBuffer && mIndexBuffer->getHandle() == 0) {
        throw InvalidArgumentException("Index buffer has not been initialized");
    }
    // A null shader here lets the visitor fall back to the queue's default shader.
    RealShader* shader = mShader ? mShader->target.get() : nullptr;
    uint32_t mode;
    int elements;
    getModeAndCount(mType, mCount, mode, elements);
    // The primitive passes itself as the entity, so its own visibility and transform apply to this
    // batch; indices are always read as 16-bit.
    render->scheduleIndexed(this, shader, mDrawOrder, mDeclaration->getHandle(), mode, int(mStreams.size()),
                            mStreamHandles, mStrides, mIndexBuffer ? mIndexBuffer->getHandle() : 0, elements,
                            INDEX_TYPE_UINT16);
}

ref<IStaticImageVideoRoot> GenericStaticImageClassObject::createVideoRoot() {
    return ref<IStaticImageVideoRoot>(new GenericStaticImageVideoRoot(mQueue));
}

void GenericStaticImageVideoRoot::draw(const geom::matrix& base) {
    if (mImage) {
        // The picture is drawn at once, outside the queue's sort order.
        mQueue->getBackEnd()->gd_drawStaticImage(mImage, base);
    }
}

}  // namespace tovak::engine::video::generic_display
