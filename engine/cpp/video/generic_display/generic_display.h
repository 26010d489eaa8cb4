// The display's drawing logic above a drawing back end: the list of video
// roots drawn every frame, the default render-state set and the default
// shader "null_flasher", the class objects of the three kinds of root, the
// resource creation calls, and the frame itself: for each entry its
// viewport and clears, the walk of its root into the render queue and the
// drawing of the sorted render items. The back-end operations are left to
// the layer below (the OpenGL display).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/generic/generic_bsp.h"
#include "engine/cpp/video/generic/generic_roots.h"
#include "engine/cpp/video/generic/render_back_end.h"
#include "engine/cpp/video/generic/render_queue.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::generic_display {

using shader::ResolutionContext;

// What one frame sent to the back end, summed over its entries.
struct FrameCounters {
    uint32_t entries = 0;             // video-root entries drawn
    uint32_t items = 0;               // render items drawn
    uint32_t drawCalls = 0;           // gd_drawPrimitive and gd_drawIndexedPrimitive
    uint32_t renderStates = 0;        // gd_setRenderState calls
    uint32_t textureBinds = 0;        // gd_bindTexture calls
    uint32_t declarationChanges = 0;  // gd_setVertexDeclaration calls
    uint32_t glStateCalls = 0;        // GL state calls the OpenGL display made
    uint32_t glDrawCalls = 0;         // GL draw calls the OpenGL display made
};

class GenericDisplay : public IVideoDisplay, public DrawingBackEnd, public SimpleIObject {
public:
    GenericDisplay();
    ~GenericDisplay() override;

    // Empties the root list and registers the three class objects anew.
    void reset() override;
    // Draws every entry in order (drawVideoRootEntry).
    void update() override;
    void shutdown() override {}

    DisplayConfig* getDisplayConfig() override { return mConfig.get(); }
    // Only while the list is empty ("Video roots have already been
    // specified, use setVideoRoots() instead").
    void setVideoRoot(ref<IVideoRoot> root) override;
    void setVideoRoots(const VideoRootList& roots) override { mRoots = roots; }
    const VideoRootList& getVideoRoots() override { return mRoots; }
    IClassObject* getClassObject(const std::string& name) override;
    // Null applies no defaults.
    void setDefaultRenderStateSet(ref<RenderStateSet> set) override { mDefaultStates = set; }
    RenderStateSet* getDefaultRenderStateSet() override { return mDefaultStates.get(); }
    ref<ITexture> createTexture(ref<Image> image, int mipLevels) override;
    // Decodes through the image-decoder hook, then createTexture.
    ref<ITexture> loadTexture(ref<io::IStream> stream, int mipLevels) override;
    ref<IVertexBuffer> createVertexBuffer(int size) override;
    ref<IIndexBuffer> createIndexBuffer(int size) override;
    ref<IVertexDeclaration> createVertexDeclaration(const VertexElementList& elements) override;

    // One entry: viewport and clears, then, for a present and enabled root,
    // its walk into the queue, the defaults and the sorted items.
    void drawVideoRootEntry(VideoRootEntry& entry);
    // The fixed values of the default set in ascending id, then the error
    // check.
    void applyDefaultRenderStates();
    // The defaults, the set's fixed values, then its parameters resolved
    // with the context (a failing parameter is reported at most once a
    // second and keeps its default), then the error check. A default that
    // the set's value or parameter replaces is not sent (except a random
    // fill mode, which draws its number each time).
    void applyRenderStateSet(RenderStateSet* set, ResolutionContext* context);

    RenderQueue& getRenderQueue() { return mQueue; }
    shader::RealShader* getDefaultShader() { return mDefaultShader.get(); }
    int getTextureUnitCount() const { return mTextureUnits; }
    // The counts of the last update (or of the update running).
    const FrameCounters& getFrameCounters() const { return mCounters; }
    bool hasMultitexture() const { return mMultitexture; }

protected:
    void setDisplayConfig(ref<DisplayConfig> config) { mConfig = config; }
    // The draw loop of one entry's sorted items.
    void drawRenderItems();

    VideoRootList mRoots;
    ref<DisplayConfig> mConfig;
    ref<RenderStateSet> mDefaultStates;
    ref<shader::RealShader> mDefaultShader;
    std::map<std::string, ref<IClassObject>> mClassObjects;
    RenderQueue mQueue;
    FrameCounters mCounters;
    // applyRenderStateSet's resolved parameters, kept between items.
    std::vector<std::pair<shader::RenderStateId::t, shader::ShaderValue>> mResolved;
    // Set by the layer below before it calls reset.
    int mTextureUnits;
    bool mMultitexture;
};

}  // namespace tovak::engine::video::generic_display
