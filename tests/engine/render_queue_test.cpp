/*
 * Tests the render queue that NullDisplay builds on each update. The fixture wires a display, its
 * 3D factory, a one-element vertex declaration, a vertex buffer and a video root whose entity is
 * an empty EntityGroup. Each test adds primitives to that group, then calls frame(), which runs
 * one display update and returns the items recorded for that frame. The tests check sort keys and
 * tie-breaking, visibility, how transforms combine into the MVP, the fallback to the null flasher
 * on errors, queue capacity, truncation, display defaults and recorded render states.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cpp/video/null/null_display.h"
#include "tests/engine/fake_engine.h"
#include "tests/engine/null_display_helpers.h"
#include "tests/tlib0/log_capture.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::shader;
using namespace tovak::engine::video::generic_display;
using tovak::engine::video::null_display::NullDisplay;

namespace {

// Counts overlapping matches, because each search resumes one character after the last hit; for
// example, "aa" occurs twice in "aaa".
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Builds an identity matrix and writes the offset into column 3 of rows 0 to 2, so m(0,3) holds x.
geom::matrix translation(float x, float y, float z) {
    geom::matrix m;
    m.setIdentity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

// Compares all 16 stored floats within gtest's float tolerance and names the index that differs.
void expectMatrixEq(const geom::matrix& a, const geom::matrix& b) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(a.v[i], b.v[i]) << "element " << i;
    }
}

class RenderQueueTest : public testing::Test {
protected:
    // reset() runs before the class object is fetched, and the scene is attached to the root
    // before the root is given to the display, so every update walks this scene. The engine member
    // is declared first, so it is constructed before the display and destroyed after it.
    void SetUp() override {
        display = new NullDisplay();
        display->reset();
        factory = checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
        declaration = display->createVertexDeclaration(
            {VertexElement{0, 0, VertexElementType::FLOAT2, VertexElementUsage::POSITION, 0}});
        buffer = display->createVertexBuffer(64);
        root = factory->createVideoRoot();
        scene = new EntityGroup();
        root->setEntity(ref<IEntity>(scene.get()));
        display->setVideoRoot(ref<IVideoRoot>(root.get()));
    }

    // Stride 8 fits the FLOAT2 position in the declaration, which is two 4-byte floats; the
    // 64-byte buffer holds eight such vertices.
    ref<ISimple3DPrimitive> primitive(ref<IndirectShader> shader, int drawOrder = 0) {
        ref<ISimple3DPrimitive> p = factory->createPrimitive();
        p->setPrimitiveCount(1);
        p->setDrawOrder(drawOrder);
        p->setShader(shader);
        p->setVertexDeclaration(declaration);
        p->setVertexStreams({VertexStream{buffer, 8}});
        return p;
    }

    ref<ITexture> texture() {
        return display->createTexture(ref<Image>(new Image(4, 4, PixelFormat::RGBA)), 0);
    }

    // Replaces the texture parameter of the shader's first pass at the given stage with a static
    // value holding the texture.
    static void setTexture(IndirectShader* shader, int stage, ITexture* t) {
        shader->target->passRefs[0]->pass->textures[stage] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(t)));
    }

    // Each call is one full update; the returned items belong to that frame only.
    std::vector<RenderItem> frame() {
        display->update();
        return display->getLastFrameItems();
    }

    vantrel_test::FakeEngine engine;
    ref<NullDisplay> display;
    ISimple3DClassObject* factory = nullptr;
    ref<IVertexDeclaration> declaration;
    ref<IVertexBuffer> buffer;
    ref<ISimple3DVideoRoot> root;
    ref<EntityGroup> scene;
};

}  // namespace

// Expects one item per pass, sorted by ascending key whatever order the passes are listed in.
// Every item shares the primitive's stream setup and points back to the shader's target.
TEST_F(RenderQueueTest, OneItemPerPassInKeyOrder) {
    ref<IndirectShader> shader = vantrel_test::makeShader("three", {2, 0, 1}, 10);
    scene->add(ref<IEntity>(primitive(shader, 5).get()));
    std::vector<RenderItem> items = frame();
    ASSERT_EQ(items.size(), 3u);
    // With draw order 5 the keys run 15, 16, 17.
    EXPECT_EQ(items[0].sortKey, 15);
    EXPECT_EQ(items[1].sortKey, 16);
    EXPECT_EQ(items[2].sortKey, 17);
    for (const RenderItem& item : items) {
        EXPECT_EQ(item.count, 3u);
        EXPECT_EQ(item.indexed, 1);
        EXPECT_EQ(item.indexBufferOrFirst, 0u);
        EXPECT_EQ(item.indexType, INDEX_TYPE_UINT16);
        EXPECT_EQ(item.streamCount, 1u);
        EXPECT_EQ(item.strides[0], 8u);
        EXPECT_EQ(item.passRef->owner, shader->target.get());
    }
}

// All three primitives get equal keys, so the later sort rules decide the order. The low texture
// is created first, and both of its users come before a. Between b and c, which match in every
// field, the order they were added decides.
TEST_F(RenderQueueTest, EqualKeysOrderByTextureThenSchedulingOrder) {
    ref<ITexture> low = texture();
    ref<ITexture> high = texture();
    ref<IndirectShader> a = vantrel_test::makeShader("a", {0});
    ref<IndirectShader> b = vantrel_test::makeShader("b", {0});
    ref<IndirectShader> c = vantrel_test::makeShader("c", {0});
    setTexture(a.get(), 0, high.get());
    setTexture(b.get(), 0, low.get());
    setTexture(c.get(), 0, low.get());
    // The same render-state set, so that b and c are equal in every field.
    b->target->passRefs[0]->pass->renderStates = c->target->passRefs[0]->pass->renderStates;
    ref<ISimple3DPrimitive> pa = primitive(a), pb = primitive(b), pc = primitive(c);
    scene->add(ref<IEntity>(pa.get()));
    scene->add(ref<IEntity>(pb.get()));
    scene->add(ref<IEntity>(pc.get()));
    std::vector<RenderItem> items = frame();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].source, pb.get());
    EXPECT_EQ(items[1].source, pc.get());
    EXPECT_EQ(items[2].source, pa.get());
    EXPECT_EQ(items[0].textures[0], checked_cast<GenericTexture>(low.get())->getHandle());
}

// A hidden group hides its children as well. Changing visibility takes effect at the next update.
TEST_F(RenderQueueTest, HiddenEntitiesYieldNothing) {
    ref<EntityGroup> hidden(new EntityGroup());
    hidden->setVisible(false);
    hidden->add(ref<IEntity>(primitive(vantrel_test::makeShader("s", {0})).get()));
    scene->add(ref<IEntity>(hidden.get()));
    ref<ISimple3DPrimitive> p = primitive(vantrel_test::makeShader("t", {0}));
    scene->add(ref<IEntity>(p.get()));
    EXPECT_EQ(frame().size(), 1u);
    p->setVisible(false);
    EXPECT_EQ(frame().size(), 0u);
}

// The expected MVP is camera->combined times the outer, inner and own translations, taken from
// parent to child. A later sibling starts again from the camera matrix alone, so group transforms
// do not leak past their subtree.
TEST_F(RenderQueueTest, NestedTransformsMakeTheMvp) {
    ref<Camera> camera(new Camera());
    camera->setOrthographic(4.0f, 3.0f, 1.0f, 10.0f);
    camera->lookAt(geom::float3{{0.0f, 0.0f, -5.0f}}, geom::float3{{0.0f, 0.0f, 0.0f}}, geom::float3{{0.0f, 1.0f, 0.0f}});
    root->setCamera(camera);
    ref<EntityGroup> outer(new EntityGroup()), inner(new EntityGroup());
    outer->setTransform(translation(1.0f, 0.0f, 0.0f));
    inner->setTransform(translation(0.0f, 2.0f, 0.0f));
    ref<ISimple3DPrimitive> p = primitive(vantrel_test::makeShader("s", {0}));
    p->setTransform(translation(0.0f, 0.0f, 3.0f));
    inner->add(ref<IEntity>(p.get()));
    outer->add(ref<IEntity>(inner.get()));
    scene->add(ref<IEntity>(outer.get()));
    // A sibling after the nested groups sees none of their transforms.
    ref<ISimple3DPrimitive> sibling = primitive(vantrel_test::makeShader("t", {0}), 1);
    scene->add(ref<IEntity>(sibling.get()));

    std::vector<RenderItem> items = frame();
    ASSERT_EQ(items.size(), 2u);
    geom::matrix expected, step;
    // step is both an input and the output here; the test relies on multiply accepting that.
    step.multiply(camera->combined, translation(1.0f, 0.0f, 0.0f));
    step.multiply(step, translation(0.0f, 2.0f, 0.0f));
    expected.multiply(step, translation(0.0f, 0.0f, 3.0f));
    expectMatrixEq(items[0].table[SpecialValueId::mvp].getFloat4x4(), expected);
    expectMatrixEq(items[1].table[SpecialValueId::mvp].getFloat4x4(), camera->combined);
    // This pass has no texture set, so the texture0 table entry is expected to stay untyped.
    EXPECT_EQ(items[0].table[SpecialValueId::texture0].getType(), ShaderValueType::none);
}

// A null texture in the second pass makes the whole primitive draw once with the display's default
// shader, which has the null flasher key. Logging is throttled by engine time: the error is logged
// at 100, not again at 100.5, and again at 102.
TEST_F(RenderQueueTest, FailingShaderDrawsOnceWithTheNullFlasher) {
    ref<IndirectShader> shader = vantrel_test::makeShader("broken", {0, 1});
    // An empty parameter ref stands for a null texture.
    shader->target->passRefs[1]->pass->textures[1] = ref<ShaderParameter>();
    ref<ISimple3DPrimitive> p = primitive(shader, 7);
    scene->add(ref<IEntity>(p.get()));
    LogCapture log;
    engine.time = 100.0;
    std::vector<RenderItem> items = frame();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sortKey, 0x5fffffff);
    EXPECT_EQ(items[0].passRef->owner, display->getDefaultShader());
    EXPECT_EQ(items[0].source, p.get());
    engine.time = 100.5;
    frame();
    std::string text = log.text();
    EXPECT_EQ(countOf(text, "Error while scheduling a batch:"), 1);
    EXPECT_NE(text.find("null texture in shader: 'broken"), std::string::npos);
    engine.time = 102.0;
    frame();
    EXPECT_EQ(countOf(log.text(), "Error while scheduling a batch:"), 2);
}

// Both a pass that is null and a texture made by another display fall back to the null flasher
// key. Only the null pass is checked in the log.
TEST_F(RenderQueueTest, NullPassAndForeignTextureAreRecovered) {
    ref<IndirectShader> nullPass = vantrel_test::makeShader("nopass", {0});
    nullPass->target->passRefs[0]->pass = ref<Pass>();
    ref<NullDisplay> other(new NullDisplay());
    ref<ITexture> foreign = other->createTexture(ref<Image>(new Image(2, 2, PixelFormat::RGB)), 0);
    ref<IndirectShader> foreignTexture = vantrel_test::makeShader("foreign", {0});
    setTexture(foreignTexture.get(), 0, foreign.get());
    scene->add(ref<IEntity>(primitive(nullPass).get()));
    scene->add(ref<IEntity>(primitive(foreignTexture).get()));
    LogCapture log;
    std::vector<RenderItem> items = frame();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sortKey, 0x5fffffff);
    EXPECT_EQ(items[1].sortKey, 0x5fffffff);
    EXPECT_NE(log.text().find("passRef has NULL pass for shader: 'nopass"), std::string::npos);
}

// One original pass plus 100 extras that share its Pass object gives 101 items, so capacity must
// grow from 100 to 200. The second frame reuses that capacity and logs no growth.
TEST_F(RenderQueueTest, CapacityGrowsInStepsOfAHundred) {
    ref<IndirectShader> shader = vantrel_test::makeShader("many", {0});
    for (int i = 1; i < 101; ++i) {
        ref<PassRef> extra(new PassRef(shader->target.get()));
        extra->pass = shader->target->passRefs[0]->pass;
        shader->target->passRefs.push_back(extra);
    }
    scene->add(ref<IEntity>(primitive(shader).get()));
    {
        LogCapture log;
        EXPECT_EQ(frame().size(), 101u);
        std::string text = log.text();
        EXPECT_NE(text.find("capacity now 100"), std::string::npos);
        EXPECT_NE(text.find("capacity now 200"), std::string::npos);
        EXPECT_EQ(display->getRenderQueue().getCapacity(), 200u);
    }
    LogCapture again;
    frame();
    EXPECT_EQ(again.text().find("capacity now"), std::string::npos);
}

// Keys 3, 1, 2, 1 go into indices 0 to 3. Sorting by key, with equal keys kept in insertion order,
// gives 1, 3, 2, 0. truncate(2) keeps indices 0 and 1, with keys 3 and 1, so the order becomes 1,
// 0. clear() empties the queue but keeps the first capacity step of 100.
TEST(RenderQueue, TruncateDropsItemsAndTheirKeys) {
    RenderQueue queue(nullptr);
    for (int key : {3, 1, 2, 1}) {
        uint32_t i = queue.newRenderItem();
        queue.getItem(i).sortKey = key;
        queue.addRenderItem(i);
    }
    EXPECT_EQ(queue.getSortedIndices(), (std::vector<uint32_t>{1, 3, 2, 0}));
    queue.truncate(2);
    EXPECT_EQ(queue.getCount(), 2u);
    EXPECT_EQ(queue.getSortedIndices(), (std::vector<uint32_t>{1, 0}));
    queue.clear();
    EXPECT_TRUE(queue.getSortedIndices().empty());
    EXPECT_EQ(queue.getCapacity(), 100u);
}

// The default set holds a value for each of the 61 render state ids and no parameters. The null
// flasher has one pass at priority 0x5fffffff, the same key the failing-shader tests expect, with
// FF_COLOR supplied as a parameter rather than a value.
TEST(RenderQueue, DefaultsOfTheDisplay) {
    ref<RenderStateSet> set = makeDefaultRenderStateSet();
    EXPECT_EQ(set->values.size(), 61u);
    EXPECT_TRUE(set->parameters.empty());
    EXPECT_EQ(set->values.at(RenderStateId::CULL_MODE).getCullMode(), CullMode::NONE);
    EXPECT_EQ(set->values.at(RenderStateId::sampler(7, RenderStateId::MAG_FILTER)).getTextureMagFilter(),
              TextureMagFilter::NEAREST);
    ref<RealShader> flasher = makeNullFlasher();
    EXPECT_EQ(flasher->name, "null_flasher");
    ASSERT_EQ(flasher->passRefs.size(), 1u);
    Pass* pass = flasher->passRefs[0]->pass.get();
    EXPECT_EQ(pass->priority, 0x5fffffff);
    EXPECT_EQ(pass->renderStates->values.at(RenderStateId::FILL_MODE).getFillMode(), FillMode::RANDOM);
    EXPECT_EQ(pass->renderStates->parameters.count(RenderStateId::FF_COLOR), 1u);
}

// The recorded states are the pass's set layered over the 61 defaults. ALPHA_REF is a slot with no
// value, so resolving it fails; the failure is logged once and the default of 0 is kept.
// DEPTH_TEST_ENABLE is not in the set and comes from the defaults. In ENTRIES mode, entries are
// recorded without their items.
TEST_F(RenderQueueTest, RecordedRenderStatesLayerDefaultsValuesAndParameters) {
    display->setRecording(NullDisplay::ITEMS_AND_STATES);
    ref<IndirectShader> shader = vantrel_test::makeShader("states", {0});
    ref<RenderStateSet> set(new RenderStateSet());
    set->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    set->setParameter(RenderStateId::FF_COLOR,
                      ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{0.0f, 1.0f, 0.0f, 1.0f}}))));
    // A slot nothing overrides: it fails and keeps the default.
    set->setParameter(RenderStateId::ALPHA_REF, ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float1)));
    shader->target->passRefs[0]->pass->renderStates = set;
    scene->add(ref<IEntity>(primitive(shader).get()));
    LogCapture log;
    display->update();
    const auto& entry = display->getLastFrame().entries.at(0);
    ASSERT_EQ(entry.states.size(), 1u);
    const RenderStateValues& states = entry.states[0];
    EXPECT_EQ(states.size(), 61u);
    EXPECT_TRUE(states.at(RenderStateId::ALPHA_BLEND_ENABLE).getBoolean());
    EXPECT_FLOAT_EQ(states.at(RenderStateId::FF_COLOR).getFloat4()[0], 0.0f);
    EXPECT_FLOAT_EQ(states.at(RenderStateId::FF_COLOR).getFloat4()[1], 1.0f);
    EXPECT_FLOAT_EQ(states.at(RenderStateId::ALPHA_REF).getFloat1(), 0.0f);
    EXPECT_TRUE(states.at(RenderStateId::DEPTH_TEST_ENABLE).getBoolean());
    EXPECT_EQ(countOf(log.text(), "Error while applying a renderstate:"), 1);

    display->setRecording(NullDisplay::ENTRIES);
    display->update();
    EXPECT_TRUE(display->getLastFrame().entries.at(0).items.empty());
}
