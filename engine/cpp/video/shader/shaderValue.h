// Shader values: the tagged variant that carries every input of the shader
// model (a boolean, one to four floats, a 4x4 matrix, one value of a
// render-state enumeration, or a 2D texture), and the two-way name tables of
// the value type and of the render-state enumerations.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::shader {

namespace detail {

// Names <-> values of one enumeration, filled on the first lookup in either
// direction. Unknown names throw KeyException "'%s'"; unknown values throw
// KeyException with the table's value format (one "%d").
class EnumNameTable {
public:
    typedef void (*Filler)(EnumNameTable& table);

    EnumNameTable(const char* valueFormat, Filler filler) : mValueFormat(valueFormat), mFiller(filler) {}

    // Registers name -> value and value -> name (replacing an earlier name).
    void add(const std::string& name, int32_t value);

    int32_t fromString(const std::string& name);
    const std::string& toString(int32_t value);

private:
    void ensureFilled();

    std::map<std::string, int32_t> mByName;
    std::map<int32_t, std::string> mByValue;
    const char* mValueFormat;
    Filler mFiller;
};

}  // namespace detail

#define TE_SHADER_ENUM_LOOKUPS                          \
    static const std::string& toString(t value);       \
    static t fromString(const std::string& name)

struct ShaderValueType {
    enum t : int32_t {
        none = 1,
        boolean = 2,
        float1 = 3,
        float2 = 4,
        float3 = 5,
        float4 = 6,
        float4x4 = 7,
        compareFunc = 8,
        fillMode = 9,
        cullMode = 10,
        blendFunc = 11,
        textureAddressFunc = 12,
        textureMinFilter = 13,
        textureMagFilter = 14,
        texture2d = 15,
    };
    TE_SHADER_ENUM_LOOKUPS;
};

struct CompareFunc {
    enum t : int32_t { NEVER = 1, LESS, EQUAL, LESSEQUAL, GREATER, NOTEQUAL, GREATEREQUAL, ALWAYS };
    TE_SHADER_ENUM_LOOKUPS;
};

struct FillMode {
    // RANDOM: the display picks wireframe or solid anew each time it applies
    // the state, from the process-wide random generator.
    enum t : int32_t { POINT = 1, WIREFRAME, SOLID, RANDOM };
    TE_SHADER_ENUM_LOOKUPS;
};

struct CullMode {
    // CW and CCW name the winding of the faces that are culled.
    enum t : int32_t { NONE = 1, CW, CCW };
    TE_SHADER_ENUM_LOOKUPS;
};

struct BlendFunc {
    enum t : int32_t {
        ZERO = 1,
        ONE,
        SRC_COLOR,
        ONE_MINUS_SRC_COLOR,
        DST_COLOR,
        ONE_MINUS_DST_COLOR,
        SRC_ALPHA,
        ONE_MINUS_SRC_ALPHA,
        DST_ALPHA,
        ONE_MINUS_DST_ALPHA,
        SRC_ALPHA_SATURATE
    };
    TE_SHADER_ENUM_LOOKUPS;
};

struct TextureAddressFunc {
    enum t : int32_t {
        REPEAT = 1,
        CLAMP,
        CLAMP_TO_EDGE,
        CLAMP_TO_BORDER,
        MIRRORED_REPEAT,
        MIRROR_CLAMP,
        MIRROR_CLAMP_TO_EDGE,
        MIRROR_CLAMP_TO_BORDER
    };
    TE_SHADER_ENUM_LOOKUPS;
};

struct TextureMinFilter {
    enum t : int32_t {
        NEAREST = 1,
        LINEAR,
        NEAREST_MIPMAP_NEAREST,
        NEAREST_MIPMAP_LINEAR,
        LINEAR_MIPMAP_NEAREST,
        LINEAR_MIPMAP_LINEAR
    };
    TE_SHADER_ENUM_LOOKUPS;
};

struct TextureMagFilter {
    enum t : int32_t { NEAREST = 1, LINEAR };
    TE_SHADER_ENUM_LOOKUPS;
};

#undef TE_SHADER_ENUM_LOOKUPS

class ShaderValue : public SimpleIObject {
public:
    ShaderValue();
    ShaderValue(bool b);
    ShaderValue(float f);
    ShaderValue(const geom::float3& f);
    ShaderValue(const geom::float4& f);
    ShaderValue(CompareFunc::t v);
    ShaderValue(FillMode::t v);
    ShaderValue(CullMode::t v);
    ShaderValue(BlendFunc::t v);
    ShaderValue(TextureAddressFunc::t v);
    ShaderValue(TextureMinFilter::t v);
    ShaderValue(TextureMagFilter::t v);
    ShaderValue(ITexture* texture);
    ShaderValue(const ShaderValue& other);
    ShaderValue& operator=(const ShaderValue& other);
    ~ShaderValue() override;

    void setBoolean(bool b);
    void setFloat1(float f);
    void setFloat2(const geom::float2& f);
    void setFloat3(const geom::float3& f) {
        std::memcpy(&mData, f.v, sizeof f.v);
        mType = ShaderValueType::float3;
    }
    void setFloat4(const geom::float4& f);
    void setFloat4x4(const geom::matrix& m);
    void setCompareFunc(CompareFunc::t v);
    void setFillMode(FillMode::t v);
    void setCullMode(CullMode::t v);
    void setBlendFunc(BlendFunc::t v);
    void setTextureAddressFunc(TextureAddressFunc::t v);
    void setTextureMinFilter(TextureMinFilter::t v);
    void setTextureMagFilter(TextureMagFilter::t v);
    // May be null. The value holds the texture counted.
    void setTexture2d(ITexture* texture);
    // Back to none; releases the texture.
    void clear();

    // Each throws InvalidStateException "value's type is not
    // ShaderValueType::<type>" when the tag differs.
    bool getBoolean() const;
    const float& getFloat1() const;
    const geom::float2& getFloat2() const;
    const geom::float3& getFloat3() const;
    const geom::float4& getFloat4() const;
    const geom::matrix& getFloat4x4() const;
    CompareFunc::t getCompareFunc() const;
    FillMode::t getFillMode() const;
    CullMode::t getCullMode() const;
    BlendFunc::t getBlendFunc() const;
    TextureAddressFunc::t getTextureAddressFunc() const;
    TextureMinFilter::t getTextureMinFilter() const;
    TextureMagFilter::t getTextureMagFilter() const;
    ITexture* getTexture2d() const {
        if (mType != ShaderValueType::texture2d) {
            requireType(ShaderValueType::texture2d, "value's type is not ShaderValueType::texture2d");
        }
        return mTexture.get();
    }

    ShaderValueType::t getType() const { return mType; }

    // The raw payload (sixteen floats' room), read by the display without
    // looking at the tag.
    const void* data() const { return &mData; }
    // Writable payload for code that fills values in place (formula
    // evaluation); the caller sets the tag.
    void* data() { return &mData; }

    union Payload {
        float f[16];
        uint8_t bytes[64];
        uint32_t word;
        bool boolean;
        geom::float2 f2;
        geom::float3 f3;
        geom::float4 f4;
        geom::matrix m;
    };

private:
    void setWord(ShaderValueType::t type, int32_t word);
    void requireType(ShaderValueType::t type, const char* message) const;

    Payload mData;
    ref<ITexture> mTexture;

public:
    ShaderValueType::t mType;
};

static_assert(sizeof(ShaderValue::Payload) == 64, "payload is sixteen floats");

}  // namespace tovak::engine::video::shader
