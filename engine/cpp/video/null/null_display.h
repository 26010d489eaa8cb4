// A display that draws nothing. It keeps its resources in a recording back
// end, walks each enabled root into the render queue exactly as a drawing
// display does (render visitor, one item per pass, the sorted index) and
// records, per frame, every entry with the root it held and the render
// items in drawing order, and the pictures static-image roots gave it. Used
// by tests, the board replayer and tools that run the game without a
// window; its pointer is a scripted device.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/cpp/engine_util/scripted_input.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/generic/generic_bsp.h"
#include "engine/cpp/video/generic/generic_roots.h"
#include "engine/cpp/video/generic/render_queue.h"
#include "engine/cpp/video/null/null_font.h"
#include "engine/cpp/video/null/recording_back_end.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::null_display {

using generic_display::RenderItem;

// One video-root entry as the display met it in a frame.
struct EntryRecord {
    // Shared with the display's list.
    ref<VideoRootEntry> entry;
    // The root the entry held (may be null).
    ref<IVideoRoot> root;
    // The root was present and enabled.
    bool drawn = false;
    // In drawing order.
    std::vector<RenderItem> items;
    // The render states of each item, as a drawing display would apply
    // them; empty unless the display records states.
    std::vector<generic_display::RenderStateValues> states;
    std::vector<StaticImageRecord> images;
};

struct FrameRecord {
    // 1 for the first update.
    uint32_t number = 0;
    std::vector<EntryRecord> entries;
};

struct FontRecord {
    int size = 0;
    bool antialiased = false;
    float offset[2] = {0.0f, 0.0f};
    ref<IFont> font;
};

class NullDisplay : public IVideoDisplay, public SimpleIObject {
public:
    // A null configuration means an 800 x 600 window with default clearing.
    explicit NullDisplay(ref<DisplayConfig> config = ref<DisplayConfig>());
    ~NullDisplay() override;

    // Empties the root list, registers the three class objects and makes a
    // new pointer device.
    void reset() override;
    // One frame: each entry in order; an entry whose root is present and
    // enabled is walked into the render queue and its items recorded. A
    // root that no class object of this display made throws
    // ClassCastException "GenericVideoRoot".
    void update() override;
    void shutdown() override {}

    DisplayConfig* getDisplayConfig() override { return mConfig.get(); }
    void show(int mode) override { mShowMode = mode; }
    void setVideoRoot(ref<IVideoRoot> root) override;
    void setVideoRoots(const VideoRootList& roots) override { mRoots = roots; }
    const VideoRootList& getVideoRoots() override { return mRoots; }
    IClassObject* getClassObject(const std::string& name) override;
    input::IInputDevice* getPointer() override { return mPointer.get(); }
    void setDefaultRenderStateSet(ref<RenderStateSet> set) override { mDefaultStates = set; }
    RenderStateSet* getDefaultRenderStateSet() override { return mDefaultStates.get(); }
    ref<ITexture> createTexture(ref<Image> image, int mipLevels) override;
    // Reads only the header of a PNG or TGA file: the texture has the
    // file's size and RGB or RGBA format.
    ref<ITexture> loadTexture(ref<io::IStream> stream, int mipLevels) override;
    // Reads the whole stream; a TrueType or OpenType file gives a NullFont
    // of the asked size, anything else a null reference.
    ref<IFont> createFont(ref<io::IStream> fontFile, int size, bool antialiased, const float* offset) override;
    ref<IVertexBuffer> createVertexBuffer(int size) override;
    ref<IIndexBuffer> createIndexBuffer(int size) override;
    ref<IVertexDeclaration> createVertexDeclaration(const VertexElementList& elements) override;

    // What a frame keeps: the entries alone, their render items too
    // (the default), or the items with their resolved render states.
    enum Recording { ENTRIES = 0, ITEMS = 1, ITEMS_AND_STATES = 2 };
    void setRecording(Recording recording) { mRecording = recording; }
    Recording getRecording() const { return mRecording; }

    // What the display was given.
    RecordingBackEnd* getBackEnd() { return mBackEnd.get(); }
    generic_display::RenderQueue& getRenderQueue() { return mQueue; }
    shader::RealShader* getDefaultShader() { return mDefaultShader.get(); }
    const FrameRecord& getLastFrame() const { return mLastFrame; }
    uint32_t getFrameCount() const { return mFrameCount; }
    int getShowMode() const { return mShowMode; }
    const std::vector<FontRecord>& getFonts() const { return mFonts; }
    input::ScriptedInputDevice* getScriptedPointer() { return mPointer.get(); }
    // Every item of the last frame, entry by entry, in drawing order.
    std::vector<RenderItem> getLastFrameItems() const;

    // The pixel height of a font size: points at 96 dots per inch from 1
    // up, minus the pixel height below 1.
    static int fontPixelHeight(int size);

private:
    ref<DisplayConfig> mConfig;
    ref<RecordingBackEnd> mBackEnd;
    generic_display::RenderQueue mQueue;
    VideoRootList mRoots;
    ref<RenderStateSet> mDefaultStates;
    ref<shader::RealShader> mDefaultShader;
    std::map<std::string, ref<IClassObject>> mClassObjects;
    ref<input::ScriptedInputDevice> mPointer;
    int mShowMode;
    Recording mRecording;
    uint32_t mFrameCount;
    FrameRecord mLastFrame;
    std::vector<FontRecord> mFonts;
};

}  // namespace tovak::engine::video::null_display
