// The generic display's own logic over a back end that only records what
// it is asked: entries, class objects, the order of the draw loop's calls,
// the render-state application and the resources' lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cpp/video/generic_display/generic_display.h"
#include "tests/engine/fake_engine.h"
#include "tests/tlib0/log_capture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace vantrel_test {
namespace {

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::shader;
using namespace tovak::engine::video::generic_display;

// Counts matching lines, not occurrences: a line holding the text twice still adds 1, because the
// boolean found/not-found result is added.
int countOf(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.lines()) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

// Stands in for a back end. The draw-loop hooks append a text line to calls, render states are
// recorded as ids only, and each creating hook hands out the next handle from one counter.
class CallLog : public GenericDisplay {
public:
    std::vector<std::string> calls;
    std::vector<RenderStateId::t> states;
    int destroyedBuffers = 0;
    // One counter shared by declarations, vertex buffers, index buffers and textures, starting at
    // 1. DrawLoopOrderForOneEntry expects the primitive's declaration to get handle 1.
    Handle next = 1;

    // These hooks are inert, and the font hook returns an empty ref.
    void show(int) override {}
    engine::input::IInputDevice* getPointer() override { return nullptr; }
    ref<IFont> createFont(ref<io::IStream>, int, bool, const float*) override { return ref<IFont>(); }

    void note(const std::string& s) { calls.push_back(s); }
    Handle gd_createVertexDeclaration(const VertexElementList&) override { return next++; }
    void gd_destroyVertexDeclaration(Handle) override {}
    Handle gd_createVertexBuffer(int size) override {
        // A zero size throws, so a failing creation through the display can be observed.
        if (size == 0) throw InvalidArgumentException("size is 0");
        return next++;
    }
    // Counts destructions so a test can see when releasing the last reference reaches the back
    // end.
    void gd_destroyVertexBuffer(Handle) override { ++destroyedBuffers; }
    int gd_getVertexBufferSize(Handle) override { return 0; }
    void gd_writeVertexBuffer(Handle, int, int, const void*) override {}
    void* gd_lockVertexBuffer(Handle) override { return nullptr; }
    void gd_unlockVertexBuffer(Handle) override {}
    Handle gd_createIndexBuffer(int) override { return next++; }
    void gd_destroyIndexBuffer(Handle) override {}
    int gd_getIndexBufferSize(Handle) override { return 0; }
    void gd_writeIndexBuffer(Handle, int, int, const void*) override {}
    void* gd_lockIndexBuffer(Handle) override { return nullptr; }
    void gd_unlockIndexBuffer(Handle) override {}
    Handle gd_createTexture(const Image&, int) override { return next++; }
    void gd_drawStaticImage(ref<Image>, const geom::matrix&) override { note("image"); }
    // Recording each error check shows in the expected call list where the loop checks between
    // steps.
    void gd_checkError() override { note("check"); }
    void gd_setVertexDeclaration(Handle h) override { note(formatString("decl %u", h)); }
    // Records the mode, index buffer handle, index count and type. With the fixture's default of 2
    // triangles in a list, the count is 2 x 3 = 6.
    void gd_drawIndexedPrimitive(uint32_t mode, const Handle*, int, const uint32_t*, Handle ib, int count,
                                 uint32_t type) override {
        note(formatString("indexed %u %u %d %u", mode, ib, count, type));
    }
    void gd_drawPrimitive(uint32_t mode, const Handle*, int, const uint32_t*, int first, int count) override {
        note(formatString("arrays %u %d %d", mode, first, count));
    }
    // Only the id is kept, so tests compare which states were sent and in what order, never their
    // values.
    void gd_setRenderState(RenderStateId::t id, const ShaderValue&) override { states.push_back(id); }
    // Records the entry's x and width. A root set through setVideoRoot gives "vre 0 0".
    void gd_applyVRE(const VideoRootEntry& e) override { note(formatString("vre %d %d", e.x, e.width)); }
    void gd_loadModelViewMatrix(const geom::matrix&) override { note("mvp"); }
    void gd_bindTexture(int unit, Handle t) override { note(formatString("bind %d %u", unit, t)); }
    void gd_loadTextureMatrix(int, const geom::matrix&) override {}
};

class GenericDisplayLogic : public ::testing::Test {
protected:
    // reset() must come before getClassObject, which throws KeyException on a display not yet
    // reset.
    void SetUp() override {
        display = ref<CallLog>(new CallLog());
        display->reset();
        simple3d = checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
    }

    // Builds a primitive with an empty vertex declaration, drawn as 2 triangles of a list unless
    // the caller says otherwise.
    ref<ISimple3DPrimitive> primitive(ref<IndirectShader> shader, int type = PrimitiveType::TRIANGLE_LIST,
                                      int count = 2) {
        ref<ISimple3DPrimitive> p = simple3d->createPrimitive();
        p->setVertexDeclaration(display->createVertexDeclaration({}));
        p->setPrimitiveType(type);
        p->setPrimitiveCount(count);
        p->setShader(shader);
        return p;
    }

    ref<ISimple3DVideoRoot> rootOf(ref<IEntity> entity) {
        ref<ISimple3DVideoRoot> root = simple3d->createVideoRoot();
        root->setEntity(entity);
        return root;
    }

    // Makes a RealShader with one pass per priority given, each PassRef pointing back at the
    // shader, and wraps it in an IndirectShader. Tests reach the passes through
    // getShader()->target->passRefs.
    static ref<IndirectShader> shaderOf(std::initializer_list<int> priorities, const std::string& name = "s") {
        ref<RealShader> shader(new RealShader(name));
        for (int p : priorities) {
            ref<Pass> pass(new Pass());
            pass->priority = p;
            ref<PassRef> r(new PassRef(shader.get()));
            r->pass = pass;
            shader->passRefs.push_back(r);
        }
        return ref<IndirectShader>(new IndirectShader(shader));
    }

    FakeEngine engine;
    ref<CallLog> display;
    ISimple3DClassObject* simple3d = nullptr;
};

TEST_F(GenericDisplayLogic, ClassObjectsNeedResetAndTheirFullNames) {
    ref<CallLog> fresh(new CallLog());
    EXPECT_THROW(fresh->getClassObject(SIMPLE3D_CLASS_OBJECT_ID), KeyException);
    fresh->reset();
    // Lookups take the full id constants; the short interface name below is not accepted.
    for (const std::string* name : {&SIMPLE3D_CLASS_OBJECT_ID, &STATIC_IMAGE_CLASS_OBJECT_ID, &BSP_CLASS_OBJECT_ID}) {
        EXPECT_NE(nullptr, fresh->getClassObject(*name));
    }
    try {
        fresh->getClassObject("ISimple3DClassObject");
        FAIL() << "no exception";
    } catch (const KeyException& e) {
        // The KeyException message is the missing key in single quotes.
        EXPECT_EQ("'ISimple3DClassObject'", e.getMessage());
    }
}

TEST_F(GenericDisplayLogic, SecondSetVideoRootThrowsAndKeepsTheFirst) {
    ref<ISimple3DVideoRoot> first = simple3d->createVideoRoot();
    display->setVideoRoot(ref<IVideoRoot>(first.get()));
    try {
        // A second single root is refused even when it is a different root; setVideoRoots is the
        // way to replace the list.
        display->setVideoRoot(ref<IVideoRoot>(simple3d->createVideoRoot().get()));
        FAIL() << "no exception";
    } catch (const InvalidStateException& e) {
        EXPECT_EQ("Video roots have already been specified, use setVideoRoots() instead", e.getMessage());
    }
    ASSERT_EQ(1u, display->getVideoRoots().size());
    EXPECT_EQ(first.get(), dynamic_cast<ISimple3DVideoRoot*>(display->getVideoRoots()[0]->root.get()));
}

TEST_F(GenericDisplayLogic, DrawLoopOrderForOneEntry) {
    ref<ISimple3DPrimitive> p = primitive(shaderOf({0, 1}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf(ref<IEntity>(p.get())).get()));
    // "decl 1" appears once, before the first item only: the second pass's item uses the same
    // declaration and no new one is set.
    display->update();
    // Decl handle 1 is the primitive's; two passes, one item each.
    // Without an index buffer the item is drawn as an indexed one of index
    // buffer 0, which the back end draws from vertex 0.
    const std::vector<std::string> expected = {"vre 0 0", "check", "bind 0 0",           "mvp",   "decl 1",
                                               "check",   "indexed 4 0 6 5123", "mvp", "check", "indexed 4 0 6 5123",
                                               "check",   "check"};
    EXPECT_EQ(expected, display->calls);
    // 61 defaults before the items, then before each item the 61 defaults
    // again (the passes have no states of their own).
    EXPECT_EQ(3u * 61u, display->states.size());
}

// An item's set replaces defaults: a default that the set's value or a
// resolved parameter replaces is not sent first; one whose parameter fails
// is, and keeps its place.
TEST_F(GenericDisplayLogic, DefaultsReplacedByTheItemsSetAreNotSent) {
    ref<ISimple3DPrimitive> p = primitive(shaderOf({0}));
    ref<RenderStateSet> set(new RenderStateSet());
    set->setValue(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{1, 0, 0, 1}}));
    set->setParameter(RenderStateId::ALPHA_REF, ref<ShaderParameter>(new ShaderParameter(ShaderValue(0.5f))));
    // A slot without a value fails to resolve.
    set->setParameter(RenderStateId::DEPTH_FUNC, ref<ShaderParameter>(new ShaderParameter(ShaderValueType::compareFunc)));
    p->getShader()->target->passRefs[0]->pass->renderStates = set;
    display->setVideoRoot(ref<IVideoRoot>(rootOf(ref<IEntity>(p.get())).get()));
    display->update();
    // The 61 defaults before the items, then the item's states.
    ASSERT_LT(61u, display->states.size());
    // After dropping the 61 defaults sent before the items, the item's batch is also 61 long.
    // FF_COLOR and ALPHA_REF replace their defaults (61 - 2 + 2 = 61), while DEPTH_FUNC's failing
    // parameter leaves its default in place and adds nothing.
    const std::vector<RenderStateId::t> item(display->states.begin() + 61, display->states.end());
    EXPECT_EQ(61u, item.size());
    for (RenderStateId::t id : {RenderStateId::FF_COLOR, RenderStateId::ALPHA_REF, RenderStateId::DEPTH_FUNC}) {
        EXPECT_EQ(1, std::count(item.begin(), item.end(), id)) << RenderStateId::toString(id);
    }
    // The set's value and parameter come after the defaults.
    EXPECT_EQ(RenderStateId::FF_COLOR, item[item.size() - 2]);
    EXPECT_EQ(RenderStateId::ALPHA_REF, item.back());
}

TEST_F(GenericDisplayLogic, DisabledRootOnlyClearsAndForeignRootEndsTheFrame) {
    ref<ISimple3DVideoRoot> root = rootOf(ref<IEntity>(primitive(shaderOf({0})).get()));
    root->setEnabled(false);
    display->setVideoRoot(ref<IVideoRoot>(root.get()));
    display->update();
    // A disabled root still has its entry applied, but nothing after it: no error check, no
    // texture binding, no draw.
    EXPECT_EQ(std::vector<std::string>{"vre 0 0"}, display->calls);

    // Implements the root interface without being a GenericVideoRoot, so update's cast fails and
    // names the expected class.
    struct Foreign : IVideoRoot, SimpleIObject {};
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->root = ref<IVideoRoot>(new Foreign());
    display->setVideoRoots({entry});
    try {
        display->update();
        FAIL() << "no exception";
    } catch (const ClassCastException& e) {
        EXPECT_EQ("GenericVideoRoot", e.getMessage());
    }
}

TEST_F(GenericDisplayLogic, InvalidPrimitiveEndsTheFrame) {
    // The primitive has a count but no vertex declaration or shader, which update rejects with
    // InvalidArgumentException.
    ref<ISimple3DPrimitive> p = simple3d->createPrimitive();
    p->setPrimitiveCount(1);
    display->setVideoRoot(ref<IVideoRoot>(rootOf(ref<IEntity>(p.get())).get()));
    EXPECT_THROW(display->update(), InvalidArgumentException);
}

TEST_F(GenericDisplayLogic, SchedulingErrorsAreReportedAtMostOnceASecond) {
    ref<ISimple3DPrimitive> p = primitive(shaderOf({0}));
    // A null pass makes scheduling the batch fail, so the item falls back to the flasher.
    p->getShader()->target->passRefs[0]->pass = ref<Pass>();
    display->setVideoRoot(ref<IVideoRoot>(rootOf(ref<IEntity>(p.get())).get()));
    LogCapture log;
    engine.time = 100.0;
    display->update();
    engine.time = 100.5;
    display->update();
    engine.time = 101.6;
    display->update();
    // At 100.0 the error is logged. At 100.5, only 0.5 s later, it is suppressed. At 101.6, 1.6 s
    // after the last report, it is logged again, giving 2.
    EXPECT_EQ(2, countOf(log, "Error while scheduling a batch:"));
    // Drawn with the flasher each time.
    EXPECT_EQ(0x5fffffff, display->getRenderQueue().getItem(0).sortKey);
}

TEST_F(GenericDisplayLogic, NullDefaultSetAppliesNoDefaults) {
    // With no default set, no state is sent at all, neither before the items nor before each item.
    display->setDefaultRenderStateSet(ref<RenderStateSet>());
    display->setVideoRoot(ref<IVideoRoot>(rootOf(ref<IEntity>(primitive(shaderOf({0})).get())).get()));
    display->update();
    EXPECT_TRUE(display->states.empty());
}

TEST_F(GenericDisplayLogic, BuffersDieAtOnceTexturesLeaveTheBackEndAlone) {
    ref<IVertexBuffer> b = display->createVertexBuffer(4);
    // Dropping the only reference destroys the buffer at once, not at a later frame.
    b = ref<IVertexBuffer>();
    EXPECT_EQ(1, display->destroyedBuffers);
    ref<ITexture> t = display->createTexture(ref<Image>(new Image(300, 200, PixelFormat::RGBA)), 0);
    // The texture reports the image's own size of 300 x 200.
    EXPECT_EQ(300, t->getSize().width);
    EXPECT_EQ(200, t->getSize().height);
}

TEST_F(GenericDisplayLogic, SecondDisplayLogsAndStillWorks) {
    LogCapture log;
    ref<CallLog> second(new CallLog());
    second->reset();
    // The warning is logged once for the second display, which still serves its class objects.
    EXPECT_EQ(1, countOf(log, "multiple displays don't work yet"));
    EXPECT_NE(nullptr, second->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
}

}  // namespace
}  // namespace vantrel_test
