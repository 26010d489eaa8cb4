/*
 * Exercises NullDisplay, which records frames instead of rendering them. The fixture resets a
 * display, fetches its Simple3D class object and builds a one-element position declaration. It
 * then draws a primitive by installing it as the only video root, calling update() and reading
 * back that frame's RenderItems. Other tests check class-object lookup, video-root rules,
 * per-entry frame records, buffer and texture records in the back end, PNG and TGA header parsing,
 * fixed font metrics, static image and BSP roots, the pointer device, Image pitch, and
 * NullVideoDriver's configure-then-reset order. Errors are checked by exception type and by exact
 * message text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cpp/video/image_header.h"
#include "engine/cpp/video/null/null_display.h"
#include "engine/cpp/video/null/null_video_driver.h"
#include "tests/engine/null_display_helpers.h"
#include "tlib0/cpp/buffer.h"

using namespace tovak;
using namespace tovak::engine::video;
namespace input = tovak::engine::input;
using namespace tovak::engine::video::generic_display;
using namespace tovak::engine::video::null_display;

namespace {

// Builds only the PNG signature and the IHDR chunk, writing width and height big-endian, then bit
// depth 8, the given colour type, and zeroed compression, filter, interlace and CRC bytes. For
// example, width 300 becomes the bytes 0, 0, 1, 44.
std::string pngHeader(uint32_t width, uint32_t height, uint8_t colourType) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    s += std::string("\x00\x00\x00\x0d", 4) + "IHDR";
    for (uint32_t v : {width, height}) {
        s += char(v >> 24);
        s += char(v >> 16);
        s += char(v >> 8);
        s += char(v);
    }
    s += char(8);
    s += char(colourType);
    s += std::string(3, '\0');
    s += std::string(4, '\0');  // CRC, not checked
    return s;
}

// Builds an 18-byte TGA header with every byte zero except offset 2, width and height stored
// little-endian at offsets 12 and 14, and the pixel depth at 16. For example, width 128 gives 128,
// 0 at offsets 12 and 13.
std::string tgaHeader(uint16_t width, uint16_t height, uint8_t depth) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(width & 0xff);
    s[13] = char(width >> 8);
    s[14] = char(height & 0xff);
    s[15] = char(height >> 8);
    s[16] = char(depth);
    return s;
}

class NullDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        display = new NullDisplay();
        display->reset();
        // getClassObject only answers after reset(), and checked_cast throws ClassCastException if
        // the object is of another class-object type.
        factory = checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
        // The declaration must come from this same display, because PrimitiveChecks shows that a
        // declaration from another NullDisplay is rejected.
        declaration = display->createVertexDeclaration(
            {VertexElement{0, 0, VertexElementType::FLOAT2, VertexElementUsage::POSITION, 0}});
    }

    // The type and count are only stored here. The element count is derived during update(), so an
    // unknown type fails at draw time and not at this point.
    ref<ISimple3DPrimitive> primitive(int type, int count) {
        ref<ISimple3DPrimitive> p = factory->createPrimitive();
        p->setPrimitiveType(type);
        p->setPrimitiveCount(count);
        p->setVertexDeclaration(declaration);
        return p;
    }

    // Draws one primitive as the display's only root.
    std::vector<RenderItem> draw(const ref<ISimple3DPrimitive>& p) {
        ref<ISimple3DVideoRoot> root = factory->createVideoRoot();
        root->setEntity(ref<IEntity>(p.get()));
        // The list is cleared first because setVideoRoot throws once any root exists, and draw()
        // is called many times on the same fixture.
        display->setVideoRoots({});
        display->setVideoRoot(ref<IVideoRoot>(root.get()));
        display->update();
        return display->getLastFrameItems();
    }

    ref<NullDisplay> display;
    // Held as a plain pointer, and the tests use it only while display is alive.
    ISimple3DClassObject* factory = nullptr;
    ref<IVertexDeclaration> declaration;
};

}  // namespace

// Class objects exist only after reset(). Lookup needs the full ID constant: a short interface
// name throws KeyException whose message is the quoted key. Casting to the wrong class-object type
// throws ClassCastException.
TEST_F(NullDisplayTest, ClassObjectsByFullNameAfterReset) {
    ref<NullDisplay> fresh(new NullDisplay());
    EXPECT_THROW(fresh->getClassObject(SIMPLE3D_CLASS_OBJECT_ID), KeyException);
    fresh->reset();
    for (const std::string& name : {SIMPLE3D_CLASS_OBJECT_ID, STATIC_IMAGE_CLASS_OBJECT_ID, BSP_CLASS_OBJECT_ID}) {
        EXPECT_NE(fresh->getClassObject(name), nullptr) << name;
    }
    try {
        fresh->getClassObject("ISimple3DClassObject");
        ADD_FAILURE();
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "'ISimple3DClassObject'");
    }
    EXPECT_THROW(checked_cast<IStaticImageClassObject>(fresh->getClassObject(SIMPLE3D_CLASS_OBJECT_ID)),
                 ClassCastException);
}

// On an empty list, setVideoRoot wraps the root in an entry of width 0 that takes its clear colour
// from the display config. A second call throws and keeps the first root.
TEST_F(NullDisplayTest, SetVideoRootOnlyOnAnEmptyList) {
    ref<ISimple3DVideoRoot> first = factory->createVideoRoot();
    display->setVideoRoot(ref<IVideoRoot>(first.get()));
    ASSERT_EQ(display->getVideoRoots().size(), 1u);
    const VideoRootEntry& entry = *display->getVideoRoots()[0];
    EXPECT_EQ(entry.width, 0);
    EXPECT_EQ(entry.clear.clearColour, display->getDisplayConfig()->clear.clearColour);
    try {
        display->setVideoRoot(ref<IVideoRoot>(factory->createVideoRoot().get()));
        ADD_FAILURE();
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getMessage(), "Video roots have already been specified, use setVideoRoots() instead");
    }
    EXPECT_EQ(display->getVideoRoots()[0]->root.get(), first.get());
}

// The frame has one entry per root-list entry, in list order. A disabled root is not drawn, an
// enabled root without an entity is drawn with no items, and a null root is not drawn. Frame
// numbers start at 1.
TEST_F(NullDisplayTest, FrameRecordsEveryEntry) {
    ref<ISimple3DVideoRoot> disabled = factory->createVideoRoot();
    ref<ISimple3DPrimitive> p = primitive(PrimitiveType::TRIANGLE_LIST, 1);
    disabled->setEntity(ref<IEntity>(p.get()));
    disabled->setEnabled(false);
    ref<ISimple3DVideoRoot> empty = factory->createVideoRoot();
    VideoRootList roots;
    for (IVideoRoot* r : {static_cast<IVideoRoot*>(disabled.get()), static_cast<IVideoRoot*>(empty.get()),
                          static_cast<IVideoRoot*>(nullptr)}) {
        ref<VideoRootEntry> e(new VideoRootEntry());
        e->root = r;
        roots.push_back(e);
    }
    display->setVideoRoots(roots);
    display->update();
    const FrameRecord& frame = display->getLastFrame();
    EXPECT_EQ(frame.number, 1u);
    ASSERT_EQ(frame.entries.size(), 3u);
    EXPECT_FALSE(frame.entries[0].drawn);
    EXPECT_TRUE(frame.entries[0].items.empty());
    EXPECT_TRUE(frame.entries[1].drawn);
    EXPECT_TRUE(frame.entries[1].items.empty());
    EXPECT_FALSE(frame.entries[2].drawn);
    // Once the root is re-enabled, the second frame draws the primitive as one item in the first
    // entry.
    disabled->setEnabled(true);
    display->update();
    EXPECT_EQ(display->getFrameCount(), 2u);
    EXPECT_EQ(display->getLastFrame().entries[0].items.size(), 1u);
}

// A root whose type is not the display's GenericVideoRoot makes update() throw ClassCastException,
// and the message names the expected type.
TEST_F(NullDisplayTest, ForeignRootEndsTheFrame) {
    struct ForeignRoot : public IVideoRoot, public SimpleIObject {};
    display->setVideoRoot(ref<IVideoRoot>(new ForeignRoot()));
    try {
        display->update();
        ADD_FAILURE();
    } catch (const ClassCastException& e) {
        EXPECT_EQ(e.getMessage(), "GenericVideoRoot");
    }
}

// Each case uses a primitive count of 4. Points give 4 elements, a line list 2 per line = 8, a
// line strip 4+1 = 5, a triangle list 3 per triangle = 12, and a triangle strip or fan 4+2 = 6.
TEST_F(NullDisplayTest, ElementCountsByPrimitiveType) {
    struct Case {
        int type;
        uint32_t mode;
        uint32_t count;
    } cases[] = {
        {PrimitiveType::POINT_LIST, DrawMode::POINTS, 4},        {PrimitiveType::LINE_LIST, DrawMode::LINES, 8},
        {PrimitiveType::LINE_STRIP, DrawMode::LINE_STRIP, 5},    {PrimitiveType::TRIANGLE_LIST, DrawMode::TRIANGLES, 12},
        {PrimitiveType::TRIANGLE_STRIP, DrawMode::TRIANGLE_STRIP, 6}, {PrimitiveType::TRIANGLE_FAN, DrawMode::TRIANGLE_FAN, 6},
    };
    for (const Case& c : cases) {
        std::vector<RenderItem> items = draw(primitive(c.type, 4));
        ASSERT_EQ(items.size(), 1u) << c.type;
        EXPECT_EQ(items[0].mode, c.mode) << c.type;
        EXPECT_EQ(items[0].count, c.count) << c.type;
        // No shader: the null flasher.
        EXPECT_EQ(items[0].sortKey, 0x5fffffff);
    }
    // Type 9 matches no case, so update() throws InvalidArgumentException, and the message
    // includes the offending value.
    try {
        draw(primitive(9, 1));
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "this shouldn't happen, unexpected prim->mType: 9");
    }
}

TEST_F(NullDisplayTest, PrimitiveChecks) {
    ref<ISimple3DPrimitive> p = factory->createPrimitive();
    // A count of 0 draws nothing, even without a declaration.
    EXPECT_TRUE(draw(p).empty());
    // Once the count is above zero, drawing without a declaration throws.
    p->setPrimitiveCount(1);
    try {
        draw(p);
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "Simple3DPrimitive has no vertex declaration");
    }

    ref<NullDisplay> other(new NullDisplay());
    // Setters reject a null declaration, and any declaration, index buffer or vertex buffer made
    // by a different NullDisplay, with ClassCastException.
    EXPECT_THROW(p->setVertexDeclaration(ref<IVertexDeclaration>()), ClassCastException);
    EXPECT_THROW(p->setVertexDeclaration(other->createVertexDeclaration({})), ClassCastException);
    EXPECT_THROW(p->setIndexBuffer(other->createIndexBuffer(8)), ClassCastException);
    EXPECT_THROW(p->setVertexStreams({VertexStream{other->createVertexBuffer(8), 8}}), ClassCastException);

    ref<IVertexBuffer> vb = display->createVertexBuffer(32);
    p->setVertexStreams({VertexStream{vb, 8}});
    // Nine streams are refused, and the earlier single-stream list stays set after the throw.
    VertexStreamList nine(9, VertexStream{vb, 8});
    try {
        p->setVertexStreams(nine);
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "too many vertex streams");
    }
    EXPECT_EQ(p->getVertexStreams().size(), 1u);

    // A visitor type that the primitive does not know makes accept() throw ClassCastException.
    struct OtherVisitor : public IEntityVisitor, public SimpleIObject {
        void visit(EntityGroup*) override {}
    };
    ref<OtherVisitor> visitor(new OtherVisitor());
    EXPECT_THROW(p->accept(visitor.get()), ClassCastException);
}

// A drawn indexed primitive carries the handles of its index buffer, of each vertex stream and of
// its declaration, plus the stride of each stream.
TEST_F(NullDisplayTest, IndexedPrimitiveRecordsItsBuffers) {
    ref<ISimple3DPrimitive> p = primitive(PrimitiveType::TRIANGLE_LIST, 2);
    ref<IVertexBuffer> positions = display->createVertexBuffer(48);
    ref<IVertexBuffer> uvs = display->createVertexBuffer(32);
    ref<IIndexBuffer> indices = display->createIndexBuffer(12);
    p->setVertexStreams({VertexStream{positions, 12}, VertexStream{uvs, 8}});
    p->setIndexBuffer(indices);
    std::vector<RenderItem> items = draw(p);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].indexBufferOrFirst, checked_cast<GenericIndexBuffer>(indices.get())->getHandle());
    EXPECT_EQ(items[0].streamCount, 2u);
    EXPECT_EQ(items[0].streams[1], checked_cast<GenericVertexBuffer>(uvs.get())->getHandle());
    EXPECT_EQ(items[0].strides[0], 12u);
    EXPECT_EQ(items[0].vertexDeclaration, checked_cast<GenericVertexDeclaration>(declaration.get())->getHandle());
    // Once the index buffer is cleared, indexBufferOrFirst is 0 for this primitive.
    p->setIndexBuffer(ref<IIndexBuffer>());
    EXPECT_EQ(draw(p).at(0).indexBufferOrFirst, 0u);
}

// createTexture keeps the image's width and height, and the back end records the mip level (here
// -1) and the pixel format. TWO_BYTES and YUV images throw UnsupportedOperationException.
TEST_F(NullDisplayTest, TexturesKeepTheImageSize) {
    ref<ITexture> t = display->createTexture(ref<Image>(new Image(300, 200, PixelFormat::BGRA)), -1);
    EXPECT_EQ(t->getSize().width, 300);
    EXPECT_EQ(t->getSize().height, 200);
    const TextureRecord& record = display->getBackEnd()->getTextures().at(checked_cast<GenericTexture>(t.get())->getHandle());
    EXPECT_EQ(record.mipLevels, -1);
    EXPECT_EQ(record.format, PixelFormat::BGRA);
    for (PixelFormat::t f : {PixelFormat::TWO_BYTES, PixelFormat::YUV}) {
        try {
            display->createTexture(ref<Image>(new Image(2, 2, f)), 0);
            ADD_FAILURE();
        } catch (const UnsupportedOperationException& e) {
            EXPECT_EQ(e.getMessage(), "unsupported image pixelformat");
        }
    }
    // Dropping a texture leaves the back end's record.
    size_t before = display->getBackEnd()->getTextures().size();
    // Compare BuffersLiveInMemory, where dropping the last reference to a buffer does remove its
    // back-end record.
    t = ref<ITexture>();
    EXPECT_EQ(display->getBackEnd()->getTextures().size(), before);
}

// Only the header is read. PNG colour type 6 maps to RGBA, types 2 and 3 map to RGB, TGA depth 32
// maps to RGBA and depth 24 maps to RGB.
TEST_F(NullDisplayTest, LoadTextureReadsThePictureHeader) {
    struct Case {
        std::string bytes;
        uint16_t width;
        uint16_t height;
        PixelFormat::t format;
    } cases[] = {
        {pngHeader(300, 200, 6), 300, 200, PixelFormat::RGBA},
        {pngHeader(64, 32, 2), 64, 32, PixelFormat::RGB},
        {pngHeader(5, 7, 3), 5, 7, PixelFormat::RGB},
        {tgaHeader(128, 16, 32), 128, 16, PixelFormat::RGBA},
        {tgaHeader(9, 3, 24), 9, 3, PixelFormat::RGB},
    };
    for (const Case& c : cases) {
        ref<ITexture> t = display->loadTexture(vantrel_test::bytesStream(c.bytes), 0);
        EXPECT_EQ(t->getSize().width, c.width);
        EXPECT_EQ(t->getSize().height, c.height);
        EXPECT_EQ(display->getBackEnd()->getTextures().at(checked_cast<GenericTexture>(t.get())->getHandle()).format,
                  c.format);
    }
    // The PNG cut at 20 bytes (8 signature + 4 length + 4 type + 4 width) ends before the height.
    // Zero sizes, a width of 70000, and colour type 5 are also rejected.
    const std::string bad[] = {
        "",
        "not a picture at all, not at all",
        pngHeader(300, 200, 6).substr(0, 20),
        pngHeader(0, 200, 6),
        pngHeader(70000, 2, 6),
        pngHeader(3, 3, 5),
        tgaHeader(0, 4, 24),
    };
    for (const std::string& b : bad) {
        // The inputs are binary, so failures are labelled by input length.
        EXPECT_THROW(display->loadTexture(vantrel_test::bytesStream(b), 0), SystemException) << b.size();
    }
}

// A write must fit inside the buffer: offset 4 with length 4 reaches exactly 8, offset 5 with
// length 4 would reach 9 and throws, and a negative offset throws.
TEST_F(NullDisplayTest, BuffersLiveInMemory) {
    ref<IVertexBuffer> vb = display->createVertexBuffer(8);
    EXPECT_EQ(vb->getSize(), 8);
    const uint8_t data[4] = {1, 2, 3, 4};
    vb->write(4, 4, data);
    EXPECT_THROW(vb->write(5, 4, data), ArrayIndexOutOfBoundsException);
    EXPECT_THROW(vb->write(-1, 1, data), ArrayIndexOutOfBoundsException);
    Handle h = checked_cast<GenericVertexBuffer>(vb.get())->getHandle();
    EXPECT_EQ(display->getBackEnd()->getVertexBufferBytes(h), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));

    // writeAll writes the smaller of the two sizes.
    ref<Buffer> big(new Buffer(12));
    for (unsigned i = 0; i < 12; ++i) {
        big->data[i] = uint8_t(10 + i);
    }
    // Of the 12 source bytes only 8 fit, so bytes 10 through 17 are written and index 7 holds 17.
    vb->writeAll(*big);
    EXPECT_EQ(display->getBackEnd()->getVertexBufferBytes(h)[7], 17);
    // lock() exposes the back-end bytes directly, so the 99 written through the pointer is visible
    // once the buffer is unlocked.
    static_cast<uint8_t*>(vb->lock())[0] = 99;
    vb->unlock();
    EXPECT_EQ(display->getBackEnd()->getVertexBufferBytes(h)[0], 99);

    ref<IIndexBuffer> ib = display->createIndexBuffer(4);
    // Offset 2 plus length 4 is 6, which exceeds the 4-byte index buffer.
    EXPECT_THROW(ib->write(2, 4, data), ArrayIndexOutOfBoundsException);

    // The last reference destroys the back-end buffer at once.
    vb = ref<IVertexBuffer>();
    EXPECT_EQ(display->getBackEnd()->getVertexBuffers().count(h), 0u);
    EXPECT_EQ(display->getBackEnd()->getDestroyedVertexBufferCount(), 1u);
}

// Both fixture references are dropped first, and the index buffer must still report its size and
// accept writes afterwards.
TEST_F(NullDisplayTest, BufferOutlivesTheDisplay) {
    ref<IIndexBuffer> ib = display->createIndexBuffer(6);
    declaration = ref<IVertexDeclaration>();
    display = ref<NullDisplay>();
    EXPECT_EQ(ib->getSize(), 6);
    const uint16_t indices[3] = {0, 1, 2};
    ib->write(0, 6, indices);
}

// The font here uses size 12 with the offset {0.5, -1}, and the null display answers with fixed
// metrics on a 256-wide texture.
TEST_F(NullDisplayTest, FontsOfFixedMetrics) {
    const float offset[2] = {0.5f, -1.0f};
    ref<IFont> font = display->createFont(vantrel_test::trueTypeStream(), 12, true, offset);
    ASSERT_TRUE(font);
    // 12 points at 96 dots per inch.
    EXPECT_FLOAT_EQ(font->getMetrics()->lineHeight, 16.0f);
    EXPECT_EQ(font->getTexture()->getSize().width, 256);
    // A newline has no glyph, a space has zero width, and 'g' is taller than 'A' (16 against 12).
    EXPECT_EQ(font->getGlyph('\n'), nullptr);
    EXPECT_FLOAT_EQ(font->getGlyph(' ')->width, 0.0f);
    EXPECT_FLOAT_EQ(font->getGlyph('g')->height, 16.0f);
    EXPECT_FLOAT_EQ(font->getGlyph('A')->height, 12.0f);
    // Only the pair 'a','b' has a kerning value. Other pairs compare equal to each other and read
    // 0.
    EXPECT_FLOAT_EQ(font->getKerning('a', 'b')[0], -1.0f);
    EXPECT_EQ(font->getKerning('A', 'b'), font->getKerning('.', ','));
    EXPECT_FLOAT_EQ(font->getKerning('A', 'b')[0], 0.0f);
    // The display keeps a record of each created font together with the offset it was given.
    ASSERT_EQ(display->getFonts().size(), 1u);
    EXPECT_FLOAT_EQ(display->getFonts()[0].offset[1], -1.0f);
    // A size of -20 gives a line height of exactly 20, not 20·96/72, unlike the 12-point font.
    EXPECT_EQ(display->createFont(vantrel_test::trueTypeStream(), -20, false, nullptr)->getMetrics()->lineHeight, 20.0f);

    // Failures give a null reference.
    EXPECT_FALSE(display->createFont(vantrel_test::bytesStream("GIF89a...."), 12, true, nullptr));
    EXPECT_FALSE(display->createFont(ref<io::IStream>(), 12, true, nullptr));
    EXPECT_FALSE(display->createFont(vantrel_test::trueTypeStream(), 0, true, nullptr));
}

// A frame entry lists no images until setImage is called. After that it holds the very same Image
// object, even a YUV one that createTexture would refuse, and disabling the root empties the list
// again.
TEST_F(NullDisplayTest, StaticImageRootsHandTheirPicture) {
    IStaticImageClassObject* images =
        checked_cast<IStaticImageClassObject>(display->getClassObject(STATIC_IMAGE_CLASS_OBJECT_ID));
    ref<IStaticImageVideoRoot> root = images->createVideoRoot();
    display->setVideoRoot(ref<IVideoRoot>(root.get()));
    display->update();
    EXPECT_TRUE(display->getLastFrame().entries.at(0).images.empty());
    ref<Image> picture(new Image(4, 2, PixelFormat::YUV));
    root->setImage(picture);
    display->update();
    ASSERT_EQ(display->getLastFrame().entries.at(0).images.size(), 1u);
    EXPECT_EQ(display->getLastFrame().entries[0].images[0].image.get(), picture.get());
    root->setEnabled(false);
    display->update();
    EXPECT_TRUE(display->getLastFrame().entries.at(0).images.empty());
}

// load() throws NotImplementedException, so the BSP stays unloaded and getEntities() then throws
// InvalidStateException.
TEST_F(NullDisplayTest, BspLevelsCannotBeLoaded) {
    IBSPClassObject* bsps = checked_cast<IBSPClassObject>(display->getClassObject(BSP_CLASS_OBJECT_ID));
    ref<IBSP> bsp = bsps->createBSP();
    EXPECT_THROW(bsp->load(vantrel_test::bytesStream("IBSP"), IBSP::ShaderResolver()), NotImplementedException);
    try {
        bsp->getEntities();
        ADD_FAILURE();
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getMessage(), "BSP not loaded");
    }
}

// The pointer lists three axes followed by three buttons, in that order. An unknown object name
// throws KeyException, and show() simply stores the mode that getShowMode() returns.
TEST_F(NullDisplayTest, PointerDeviceAndShow) {
    input::IInputDevice* pointer = display->getPointer();
    EXPECT_EQ(pointer->getName(), "System Pointer");
    EXPECT_EQ(pointer->getType(), input::IInputDevice::POINTER);
    std::vector<std::string> names;
    for (const ref<input::IInputObject>& o : pointer->getObjects()) {
        names.push_back(o->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"x-axis", "y-axis", "z-axis", "button 0", "button 1", "button 2"}));
    EXPECT_EQ(pointer->getObject("x-axis")->getType(), input::IInputObject::AXIS);
    EXPECT_THROW(pointer->getObject("escape"), KeyException);
    display->show(1);
    EXPECT_EQ(display->getShowMode(), 1);
}

// Pitch defaults to width times bytes per pixel: 5·3 = 15 for BGR. An explicit pitch of 12 is
// kept. The source data is copied as 2 rows of pitch 4, which is 8 bytes, so pixels[7] is 8.
TEST(Image, PixelFormatSizesAndPitch) {
    EXPECT_EQ(getBytesPerPixel(PixelFormat::RGB), 3);
    EXPECT_EQ(getBytesPerPixel(PixelFormat::BGRA), 4);
    EXPECT_EQ(getBytesPerPixel(PixelFormat::TWO_BYTES), 2);
    EXPECT_EQ(getBytesPerPixel(PixelFormat::YUV), 3);
    Image padded(3, 2, PixelFormat::RGB, 12);
    EXPECT_EQ(padded.pitch, 12);
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image copied(1, 2, PixelFormat::RGBA, 4, source);
    EXPECT_EQ(copied.pixels[7], 8);
    EXPECT_EQ(Image(5, 1, PixelFormat::BGR).pitch, 15);
}

// The driver needs a fixed order. getDisplays() before any configs throws, an empty config list
// throws, configs can be set only once, and getDisplay() throws until reset(). reset() then makes
// one display per config, sharing the config object and already reset.
TEST(NullVideoDriver, ConfigurationsOnceThenOneDisplayEach) {
    ref<NullVideoDriver> driver(new NullVideoDriver());
    try {
        driver->getDisplays();
        ADD_FAILURE();
    } catch (const ConfigurationException& e) {
        EXPECT_EQ(e.getMessage(), "Display configs have not been set");
    }
    try {
        driver->setDisplayConfigs({});
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "displayConfigs array is empty");
    }
    ref<DisplayConfig> config(new DisplayConfig());
    config->width = 1024;
    driver->setDisplayConfig(config);
    try {
        driver->setDisplayConfig(config);
        ADD_FAILURE();
    } catch (const InitializationException& e) {
        EXPECT_EQ(e.getMessage(), "Display configs have already been set");
    }
    try {
        driver->getDisplay();
        ADD_FAILURE();
    } catch (const ConfigurationException& e) {
        EXPECT_EQ(e.getMessage(), "Displays have not been initialized");
    }
    driver->reset();
    ASSERT_EQ(driver->getDisplays().size(), 1u);
    EXPECT_EQ(driver->getDisplay()->getDisplayConfig(), config.get());
    // The display is reset: its class objects exist.
    EXPECT_NE(driver->getNullDisplay()->getClassObject(SIMPLE3D_CLASS_OBJECT_ID), nullptr);
}
