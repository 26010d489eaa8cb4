// What the rest of the system may ask of the video driver, the display, the
// display's resources (images, textures, vertex and index buffers, vertex
// declarations, fonts) and its drawable kinds (Simple 3D roots and
// primitives, static-image roots, BSP roots). Operations that return a plain
// pointer leave the object to its owner; all others hand out counting
// references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "engine/cpp/engine.h"
#include "engine/cpp/input.h"
#include "engine/cpp/video.h"
#include "engine/cpp/video/camera.h"
#include "engine/cpp/video/classobject_ids.h"
#include "engine/cpp/video/entity.h"
#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video {

using shader::IndirectShader;
using shader::RenderStateSet;

// ---------------------------------------------------------------------------
// Images

struct PixelFormat {
    enum t : int32_t {
        RGB = 0,
        RGBA = 1,
        BGR = 2,
        BGRA = 3,
        TWO_BYTES = 4,
        YUV = 5,
    };
};

// Bytes per pixel of a format; any other value ends the process ("invalid
// pixelformat").
int getBytesPerPixel(PixelFormat::t format);
bool hasAlpha(PixelFormat::t format);

// A picture in main memory: pitch x height bytes, owned by the image.
struct Image : public SimpleIObject {
    Image(uint16_t width, uint16_t height, PixelFormat::t format);
    Image(uint16_t width, uint16_t height, PixelFormat::t format, int32_t pitch);
    // Copies pitch x height bytes from pixels.
    Image(uint16_t width, uint16_t height, PixelFormat::t format, int32_t pitch, const void* pixels);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint16_t mWidth;
    uint16_t mHeight;
    int32_t pitch;
    PixelFormat::t format;
    uint8_t* pixels;
};

// ---------------------------------------------------------------------------
// Vertex data

struct VertexElementType {
    enum t : int32_t {
        FLOAT1 = 1,
        FLOAT2 = 2,
        FLOAT3 = 3,
        FLOAT4 = 4,
        COLOR = 5,
        UBYTE4 = 6,
        SHORT2 = 7,
        SHORT4 = 8,
        UBYTE4N = 9,
        SHORT2N = 10,
        SHORT4N = 11,
        USHORT2N = 12,
        USHORT4N = 13,
    };
};

struct VertexElementUsage {
    enum t : int32_t {
        POSITION = 1,
        NORMAL = 4,
        TEXCOORD = 6,
        COLOR = 10,
    };
};

// One element of a vertex declaration.
struct VertexElement {
    uint8_t stream;
    uint16_t offset;
    int32_t type;
    int32_t usage;
    uint8_t usageIndex;

    bool operator==(const VertexElement& o) const {
        return stream == o.stream && offset == o.offset && type == o.type && usage == o.usage &&
               usageIndex == o.usageIndex;
    }
};

typedef std::vector<VertexElement> VertexElementList;

class IVertexBuffer : public virtual IObject {
public:
    virtual int getSize() = 0;
    // Writes size bytes from the start of data's bytes through the next
    // operation.
    virtual void write(int offset, int size, const Buffer& data) { write(offset, size, static_cast<const void*>(data.data)); }
    // A range beyond the end of the buffer throws.
    virtual void write(int offset, int size, const void* data) = 0;
    virtual void* lock() = 0;
    virtual void unlock() = 0;

    // Writes from offset 0 the smaller of this buffer's size and data's.
    void writeAll(const Buffer& data);
};

class IIndexBuffer : public virtual IObject {
public:
    virtual int getSize() = 0;
    virtual void write(int offset, int size, const Buffer& data) { write(offset, size, static_cast<const void*>(data.data)); }
    virtual void write(int offset, int size, const void* data) = 0;
    virtual void* lock() = 0;
    virtual void unlock() = 0;

    void writeAll(const Buffer& data);
};

// A handle that primitives of the same display accept.
class IVertexDeclaration : public virtual IObject {};

struct VertexStream {
    ref<IVertexBuffer> buffer;
    uint16_t stride = 0;
};

typedef std::vector<VertexStream> VertexStreamList;

constexpr int MAX_VERTEX_STREAMS = 8;

// The primitive count n gives the elements drawn: points n, lines 2n, line
// strip n + 1, triangle list 3n, strip and fan n + 2. Indices are unsigned
// 16-bit.
struct PrimitiveType {
    enum t : int32_t {
        POINT_LIST = 1,
        LINE_LIST = 2,
        LINE_STRIP = 3,
        TRIANGLE_LIST = 4,
        TRIANGLE_STRIP = 5,
        TRIANGLE_FAN = 6,
    };
};

// ---------------------------------------------------------------------------
// Fonts

struct FontMetrics : public SimpleIObject {
    // Pixels: the height of the tallest glyph of the font.
    float lineHeight = 0.0f;
    // Pixels below the baseline of the lowest descender (0 or more); what
    // text is placed by when the font has no "y" to measure.
    float descender = 0.0f;
};

// Pixels, but for the rectangle in the font texture (texture coordinates; v
// is the bottom edge, v + dv the top).
struct GlyphMetrics : public SimpleIObject {
    float width = 0.0f;
    float height = 0.0f;
    float bearingX = 0.0f;
    // Baseline up to the glyph's top.
    float bearingY = 0.0f;
    float advance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
};

class IFont : public virtual IObject {
public:
    // Owned by the font.
    virtual ITexture* getTexture() = 0;
    virtual FontMetrics* getMetrics() = 0;
    // Null when the font has no glyph for c. Characters are looked up by
    // their code 0 to 255.
    virtual GlyphMetrics* getGlyph(unsigned char c) = 0;
    // The pen adjustment (x, y) in pixels; a pair without kerning gives a
    // shared (0, 0).
    virtual const float* getKerning(unsigned char left, unsigned char right) = 0;
};

// ---------------------------------------------------------------------------
// Drawable kinds

class ISimple3DVideoRoot : public IVideoRoot {
public:
    // The top of the scene; null draws nothing.
    virtual void setEntity(ref<IEntity> entity) = 0;
    virtual void setCamera(ref<Camera> camera) = 0;
};

class ISimple3DPrimitive : public IEntity {
public:
    virtual void setPrimitiveType(int type) = 0;
    virtual int getPrimitiveType() = 0;
    virtual void setPrimitiveCount(int count) = 0;
    virtual int getPrimitiveCount() = 0;
    // Added to the sort key of every render item of the primitive.
    virtual void setDrawOrder(int order) = 0;
    virtual int getDrawOrder() = 0;
    virtual void setShader(const ref<IndirectShader>& shader) = 0;
    virtual ref<IndirectShader> getShader() = 0;
    // Only a declaration of the same display; anything else, null included,
    // throws ClassCastException.
    virtual void setVertexDeclaration(ref<IVertexDeclaration> declaration) = 0;
    virtual ref<IVertexDeclaration> getVertexDeclaration() = 0;
    // At most 8 streams ("too many vertex streams" otherwise).
    virtual void setVertexStreams(const VertexStreamList& streams) = 0;
    virtual const VertexStreamList& getVertexStreams() = 0;
    // An index buffer of the same display, or null for non-indexed drawing.
    virtual void setIndexBuffer(ref<IIndexBuffer> buffer) = 0;
    virtual ref<IIndexBuffer> getIndexBuffer() = 0;
};

class ISimple3DClassObject : public IClassObject {
public:
    virtual ref<ISimple3DVideoRoot> createVideoRoot() = 0;
    virtual ref<ISimple3DPrimitive> createPrimitive() = 0;
};

class IStaticImageVideoRoot : public IVideoRoot {
public:
    // Drawn over the root's viewport; null stops the drawing.
    virtual void setImage(ref<Image> image) = 0;
};

class IStaticImageClassObject : public IClassObject {
public:
    virtual ref<IStaticImageVideoRoot> createVideoRoot() = 0;
};

class IBSP;

// The answer of a collision trace.
struct TraceResult {
    bool startSolid = false;
    bool allSolid = false;
    float fraction = 1.0f;
    float endPosition[3] = {0.0f, 0.0f, 0.0f};
    float planeNormal[3] = {0.0f, 0.0f, 0.0f};
    float planeDistance = 0.0f;
};

class IBSPVideoRoot : public IVideoRoot {
public:
    virtual void setBSP(ref<IBSP> bsp) = 0;
    virtual void setCamera(ref<Camera> camera) = 0;
};

class IBSP : public virtual IObject {
public:
    typedef boost::function1<ref<IndirectShader>, const std::string&> ShaderResolver;

    virtual void load(ref<io::IStream> source, ShaderResolver resolver) = 0;
    // The level's entity text.
    virtual const std::string& getEntities() = 0;
    virtual void trace(TraceResult& result, const float start[3], const float end[3], float radius) = 0;
};

class IBSPClassObject : public IClassObject {
public:
    virtual ref<IBSPVideoRoot> createVideoRoot() = 0;
    virtual ref<IBSP> createBSP() = 0;
};

// ---------------------------------------------------------------------------
// The display and the driver

typedef std::vector<ref<VideoRootEntry>> VideoRootList;

class IVideoDisplay : public IComponent {
public:
    // Owned by the display.
    virtual DisplayConfig* getDisplayConfig() = 0;
    // 1 shows the window, anything else hides it.
    virtual void show(int mode) = 0;
    // Only while the list is empty: one entry over the whole display with a
    // copy of the configuration's clear settings.
    virtual void setVideoRoot(ref<IVideoRoot> root) = 0;
    virtual void setVideoRoots(const VideoRootList& roots) = 0;
    virtual const VideoRootList& getVideoRoots() = 0;
    // Owned by the display; an unregistered name throws KeyException "'%s'".
    virtual IClassObject* getClassObject(const std::string& name) = 0;
    // Owned by the display.
    virtual input::IInputDevice* getPointer() = 0;
    virtual void setDefaultRenderStateSet(ref<RenderStateSet> set) = 0;
    virtual RenderStateSet* getDefaultRenderStateSet() = 0;
    // mipLevels: 0 one level, -1 the full chain, n > 0 that many. RGB, RGBA,
    // BGR and BGRA only ("unsupported image pixelformat" otherwise).
    virtual ref<ITexture> createTexture(ref<Image> image, int mipLevels) = 0;
    // Recognises the format by content; undecodable data throws
    // SystemException.
    virtual ref<ITexture> loadTexture(ref<io::IStream> stream, int mipLevels) = 0;
    // size >= 1: points at 96 dots per inch; below 1: minus the pixel
    // height. Any failure gives a null reference.
    virtual ref<IFont> createFont(ref<io::IStream> fontFile, int size, bool antialiased, const float* offset) = 0;
    virtual ref<IVertexBuffer> createVertexBuffer(int size) = 0;
    virtual ref<IIndexBuffer> createIndexBuffer(int size) = 0;
    virtual ref<IVertexDeclaration> createVertexDeclaration(const VertexElementList& elements) = 0;
};

typedef std::vector<ref<DisplayConfig>> DisplayConfigList;
typedef std::vector<ref<IVideoDisplay>> VideoDisplayList;

class IVideoDriver : public IComponent {
public:
    enum Mode { FULLSCREEN = 1, WINDOWED = 2 };

    virtual void setMode(int mode) = 0;
    // Once only ("Display configs have already been set"); not empty
    // ("displayConfigs array is empty").
    virtual void setDisplayConfigs(const DisplayConfigList& configs) = 0;
    // "Display configs have not been set" before setDisplayConfigs.
    virtual const VideoDisplayList& getDisplays() = 0;
    virtual void setDisplayConfig(ref<DisplayConfig> config) = 0;
    // Owned by the driver; "Displays have not been initialized" before reset.
    virtual IVideoDisplay* getDisplay() = 0;
};

}  // namespace tovak::engine::video
