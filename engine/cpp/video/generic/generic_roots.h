// The drawable kinds of a display over a render queue: Simple 3D roots and
// primitives (scheduled into the queue), static-image roots (drawn straight
// through the back end). The BSP roots are in generic_bsp.h.
#pragma once

#include <string>

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/generic/render_queue.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::generic_display {

class GenericSimple3DClassObject : public ISimple3DClassObject, public SimpleIObject {
public:
    explicit GenericSimple3DClassObject(RenderQueue* queue) : mQueue(queue) {}

    ref<ISimple3DVideoRoot> createVideoRoot() override;
    ref<ISimple3DPrimitive> createPrimitive() override;

private:
    // Not counted: the display owns the queue and the class object.
    RenderQueue* mQueue;
};

class GenericSimple3DVideoRoot : public ISimple3DVideoRoot, public GenericVideoRoot, public SimpleIObject {
public:
    explicit GenericSimple3DVideoRoot(RenderQueue* queue);

    void setEntity(ref<IEntity> entity) override { mEntity = entity; }
    void setCamera(ref<Camera> camera) override { mCamera = camera; }
    ref<IEntity> getEntity() const { return mEntity; }
    ref<Camera> getCamera() const { return mCamera; }

    // Walks the entity into the queue; nothing without an entity. A null
    // camera draws with the identity view and projection.
    void draw(const geom::matrix& base) override;

private:
    RenderQueue* mQueue;
    ref<IEntity> mEntity;
    ref<Camera> mCamera;
};

class GenericSimple3DPrimitive : public ISimple3DPrimitive, public SimpleIObject {
public:
    explicit GenericSimple3DPrimitive(RenderQueue* queue);
    ~GenericSimple3DPrimitive() override;

    // Only the queue's own visitor ("GenericRenderVisitor" otherwise).
    void accept(IEntityVisitor* visitor) override;

    void setPrimitiveType(int type) override { mType = type; }
    int getPrimitiveType() override { return mType; }
    void setPrimitiveCount(int count) override { mCount = count; }
    int getPrimitiveCount() override { return mCount; }
    void setDrawOrder(int order) override { mDrawOrder = order; }
    int getDrawOrder() override { return mDrawOrder; }
    void setShader(const ref<IndirectShader>& shader) override { mShader = shader; }
    ref<IndirectShader> getShader() override { return mShader; }
    void setVertexDeclaration(ref<IVertexDeclaration> declaration) override;
    ref<IVertexDeclaration> getVertexDeclaration() override;
    // Checks every stream before anything changes.
    void setVertexStreams(const VertexStreamList& streams) override;
    const VertexStreamList& getVertexStreams() override { return mStreams; }
    void setIndexBuffer(ref<IIndexBuffer> buffer) override;
    ref<IIndexBuffer> getIndexBuffer() override;

    // The OpenGL mode and the elements drawn for a type and a count;
    // another type throws InvalidArgumentException.
    static void getModeAndCount(int type, int primitiveCount, uint32_t& mode, int& elements);

private:
    RenderQueue* mQueue;
    int mType;
    int mCount;
    int mDrawOrder;
    ref<IndirectShader> mShader;
    ref<GenericVertexDeclaration> mDeclaration;
    VertexStreamList mStreams;
    Handle mStreamHandles[MAX_VERTEX_STREAMS];
    uint32_t mStrides[MAX_VERTEX_STREAMS];
    ref<GenericIndexBuffer> mIndexBuffer;
};

class GenericStaticImageClassObject : public IStaticImageClassObject, public SimpleIObject {
public:
    explicit GenericStaticImageClassObject(RenderQueue* queue) : mQueue(queue) {}
    ref<IStaticImageVideoRoot> createVideoRoot() override;

private:
    RenderQueue* mQueue;
};

class GenericStaticImageVideoRoot : public IStaticImageVideoRoot, public GenericVideoRoot, public SimpleIObject {
public:
    explicit GenericStaticImageVideoRoot(RenderQueue* queue) : mQueue(queue) {}
    void setImage(ref<Image> image) override { mImage = image; }
    ref<Image> getImage() const { return mImage; }
    // Hands the picture to the back end; nothing without one.
    void draw(const geom::matrix& base) override;

private:
    RenderQueue* mQueue;
    ref<Image> mImage;
};

}  // namespace tovak::engine::video::generic_display
