/*
 * Holds a shader value as a type tag, a fixed payload buffer and a counted texture slot, and
 * converts the engine's enumerations to and from their names. Setters write the payload and then
 * the tag; getters check the tag and throw on a mismatch, and assignment copies only the bytes the
 * source's type uses. Each enumeration has a function-local name table, constructed during static
 * initialisation and filled from its name list when a lookup finds it empty.
 */
#include "engine/cpp/video/shader/shaderValue.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::shader {

namespace detail {

// Keeps both directions in step; adding a name or value again overwrites its earlier mapping, so
// the last name given for a value is the one toString returns.
void EnumNameTable::add(const std::string& name, int32_t value) {
    mByName[name] = value;
    mByValue[value] = name;
}

// Runs the filler only when a lookup finds the name map empty, so a table constructed during
// static initialisation is filled at its first use.
void EnumNameTable::ensureFilled() {
    if (mByName.empty()) {
        mFiller(*this);
    }
}

// Exact, case-sensitive match: "less" is not found among CompareFunc's names and throws
// KeyException "'less'".
int32_t EnumNameTable::fromString(const std::string& name) {
    ensureFilled();
    auto it = mByName.find(name);
    if (it == mByName.end()) {
        throw KeyException(formatString("'%s'", name.c_str()));
    }
    return it->second;
}

const std::string& EnumNameTable::toString(int32_t value) {
    ensureFilled();
    auto it = mByValue.find(value);
    if (it == mByValue.end()) {
        // The format names the enumeration, so CullMode value 7 gives "CullMode::t '7'"; the
        // returned reference points into the static table.
        throw KeyException(formatString(mValueFormat, int(value)));
    }
    return it->second;
}

}  // namespace detail

namespace {

// Gives the names consecutive values starting at first: CompareFunc's NEVER is 1 and ALWAYS is 8,
// and ShaderValueType's fourteen names take 2 through 15, so each list must follow its
// enumeration's order.
template <class E>
void fillFrom(detail::EnumNameTable& table, const char* const* names, int first, int count) {
    for (int i = 0; i < count; ++i) {
        table.add(names[i], first + i);
    }
}

// Each use defines EnumTable() holding a function-local static table whose unknown-value format is
// built from the stringised name, for example "FillMode::t '%d'".
#define TE_NAME_TABLE(Enum, First, ...)                                                  \
    detail::EnumNameTable& Enum##Table() {                                               \
        static detail::EnumNameTable table(#Enum "::t '%d'", [](detail::EnumNameTable& t) { \
            static const char* const names[] = {__VA_ARGS__};                            \
            fillFrom<Enum::t>(t, names, First, int(TE_ARRAY_COUNT(names)));             \
        });                                                                              \
        return table;                                                                    \
    }                                                                                    \
    /* Construct the (empty) table during static initialisation. */                      \
    [[maybe_unused]] detail::EnumNameTable& g_##Enum##Table = Enum##Table();

TE_NAME_TABLE(ShaderValueType, 2, "boolean", "float1", "float2", "float3", "float4", "float4x4", "compareFunc",
              "fillMode", "cullMode", "blendFunc", "textureAddressFunc", "textureMinFilter", "textureMagFilter",
              "texture2d")
TE_NAME_TABLE(CompareFunc, 1, "NEVER", "LESS", "EQUAL", "LESSEQUAL", "GREATER", "NOTEQUAL", "GREATEREQUAL", "ALWAYS")
TE_NAME_TABLE(FillMode, 1, "POINT", "WIREFRAME", "SOLID", "RANDOM")
TE_NAME_TABLE(CullMode, 1, "NONE", "CW", "CCW")
TE_NAME_TABLE(BlendFunc, 1, "ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "DST_COLOR", "ONE_MINUS_DST_COLOR",
              "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", "SRC_ALPHA_SATURATE")
TE_NAME_TABLE(TextureAddressFunc, 1, "REPEAT", "CLAMP", "CLAMP_TO_EDGE", "CLAMP_TO_BORDER", "MIRRORED_REPEAT",
              "MIRROR_CLAMP", "MIRROR_CLAMP_TO_EDGE", "MIRROR_CLAMP_TO_BORDER")
TE_NAME_TABLE(TextureMinFilter, 1, "NEAREST", "LINEAR", "NEAREST_MIPMAP_NEAREST", "NEAREST_MIPMAP_LINEAR",
              "LINEAR_MIPMAP_NEAREST", "LINEAR_MIPMAP_LINEAR")
TE_NAME_TABLE(TextureMagFilter, 1, "NEAREST", "LINEAR")

#undef TE_NAME_TABLE

}  // namespace

// toString and fromString forward to the enumeration's table; fromString casts the stored int back
// to the enum.
#define TE_NAME_LOOKUPS(Enum)                                                                  \
    const std::string& Enum::toString(t value) { return Enum##Table().toString(value); }     \
    Enum::t Enum::fromString(const std::string& name) { return t(Enum##Table().fromString(name)); }

TE_NAME_LOOKUPS(ShaderValueType)
TE_NAME_LOOKUPS(CompareFunc)
TE_NAME_LOOKUPS(FillMode)
TE_NAME_LOOKUPS(CullMode)
TE_NAME_LOOKUPS(BlendFunc)
TE_NAME_LOOKUPS(TextureAddressFunc)
TE_NAME_LOOKUPS(TextureMinFilter)
TE_NAME_LOOKUPS(TextureMagFilter)

#undef TE_NAME_LOOKUPS

ShaderValue::ShaderValue() : mType(ShaderValueType::none) { std::memset(&mData, 0, sizeof mData); }

ShaderValue::ShaderValue(bool b) : ShaderValue() { setBoolean(b); }
ShaderValue::ShaderValue(float f) : ShaderValue() { setFloat1(f); }
ShaderValue::ShaderValue(const geom::float3& f) : ShaderValue() { setFloat3(f); }
ShaderValue::ShaderValue(const geom::float4& f) : ShaderValue() { setFloat4(f); }
ShaderValue::ShaderValue(CompareFunc::t v) : ShaderValue() { setCompareFunc(v); }
ShaderValue::ShaderValue(FillMode::t v) : ShaderValue() { setFillMode(v); }
ShaderValue::ShaderValue(CullMode::t v) : ShaderValue() { setCullMode(v); }
ShaderValue::ShaderValue(BlendFunc::t v) : ShaderValue() { setBlendFunc(v); }
ShaderValue::ShaderValue(TextureAddressFunc::t v) : ShaderValue() { setTextureAddressFunc(v); }
ShaderValue::ShaderValue(TextureMinFilter::t v) : ShaderValue() { setTextureMinFilter(v); }
ShaderValue::ShaderValue(TextureMagFilter::t v) : ShaderValue() { setTextureMagFilter(v); }
ShaderValue::ShaderValue(ITexture* texture) : ShaderValue() { setTexture2d(texture); }
// Starts from the zeroed default, so any bytes the assignment does not copy are zero.
ShaderValue::ShaderValue(const ShaderValue& other) : ShaderValue() { *this = other; }

ShaderValue::~ShaderValue() {}

// Copies only the bytes the source's type uses: one byte for a boolean, one word for float1 and
// the enumerations, and the whole payload for a matrix. The destination's other payload bytes keep
// their old contents.
ShaderValue& ShaderValue::operator=(const ShaderValue& other) {
    if (this == &other) {
        return *this;
    }
    mType = other.mType;
    switch (other.mType) {
        case ShaderValueType::none:
            break;
        case ShaderValueType::boolean:
            mData.bytes[0] = other.mData.bytes[0];
            break;
        case ShaderValueType::float2:
            std::memcpy(&mData, &other.mData, 2 * sizeof(float));
            break;
        case ShaderValueType::float3:
            std::memcpy(&mData, &other.mData, 3 * sizeof(float));
            break;
        case ShaderValueType::float4:
            std::memcpy(&mData, &other.mData, 4 * sizeof(float));
            break;
        case ShaderValueType::float4x4:
            std::memcpy(&mData, &other.mData, sizeof mData);
            break;
        case ShaderValueType::texture2d:
            mTexture = other.mTexture;
            break;
        default:
            // float1 and the enumerations: one 32-bit word.
            std::memcpy(&mData, &other.mData, sizeof(uint32_t));
            break;
    }
    return *this;
}

void ShaderValue::setBoolean(bool b) {
    // Stored as a single byte, 0 or 1; the other payload bytes are not touched.
    mData.bytes[0] = b ? 1 : 0;
    mType = ShaderValueType::boolean;
}

void ShaderValue::setFloat1(float f) {
    mData.f[0] = f;
    mType = ShaderValueType::float1;
}

void ShaderValue::setFloat2(const geom::float2& f) {
    // sizeof f.v covers the whole array, so a float2 writes two floats and a float4 writes four.
    std::memcpy(&mData, f.v, sizeof f.v);
    mType = ShaderValueType::float2;
}

void ShaderValue::setFloat4(const geom::float4& f) {
    std::memcpy(&mData, f.v, sizeof f.v);
    mType = ShaderValueType::float4;
}

void ShaderValue::setFloat4x4(const geom::matrix& m) {
    std::memcpy(&mData, m.v, sizeof m.v);
    mType = ShaderValueType::float4x4;
}

// The enumeration setters share this path: the enum's int goes into the first payload word through
// memcpy, and wordAs reads it back the same way.
void ShaderValue::setWord(ShaderValueType::t type, int32_t word) {
    std::memcpy(&mData, &word, sizeof word);
    mType = type;
}

void ShaderValue::setCompareFunc(CompareFunc::t v) { setWord(ShaderValueType::compareFunc, v); }
void ShaderValue::setFillMode(FillMode::t v) { setWord(ShaderValueType::fillMode, v); }
void ShaderValue::setCullMode(CullMode::t v) { setWord(ShaderValueType::cullMode, v); }
void ShaderValue::setBlendFunc(BlendFunc::t v) { setWord(ShaderValueType::blendFunc, v); }
void ShaderValue::setTextureAddressFunc(TextureAddressFunc::t v) { setWord(ShaderValueType::textureAddressFunc, v); }
void ShaderValue::setTextureMinFilter(TextureMinFilter::t v) { setWord(ShaderValueType::textureMinFilter, v); }
void ShaderValue::setTextureMagFilter(TextureMagFilter::t v) { setWord(ShaderValueType::textureMagFilter, v); }

void ShaderValue::setTexture2d(ITexture* texture) {
    // The counted assignment takes the new reference before releasing the
    // old one, so setting the texture already held keeps it.
    mTexture = texture;
    mType = ShaderValueType::texture2d;
}

// Releases the texture reference and tags the value none; the payload bytes stay as they were but
// can no longer be read, since every getter checks the tag.
void ShaderValue::clear() {
    mTexture = nullptr;
    mType = ShaderValueType::none;
}

// Every getter calls this through TE_CHECK, with no conversion, so getFloat3 on a float4 value
// throws InvalidStateException "value's type is not ShaderValueType::float3".
void ShaderValue::requireType(ShaderValueType::t type, const char* message) const {
    if (mType != type) {
        throw InvalidStateException(message);
    }
}

#define TE_CHECK(type) requireType(ShaderValueType::type, "value's type is not ShaderValueType::" #type)

namespace {
// Reads the first payload word as setWord wrote it, going through memcpy rather than a cast of the
// payload.
template <class E>
E wordAs(const ShaderValue::Payload& p) {
    int32_t w;
    std::memcpy(&w, &p, sizeof w);
    return E(w);
}
}  // namespace

bool ShaderValue::getBoolean() const {
    TE_CHECK(boolean);
    return mData.bytes[0] != 0;
}
// The getters return references into the payload, which a later setter or assignment overwrites.
const float& ShaderValue::getFloat1() const {
    TE_CHECK(float1);
    return mData.f[0];
}
const geom::float2& ShaderValue::getFloat2() const {
    TE_CHECK(float2);
    return mData.f2;
}
const geom::float3& ShaderValue::getFloat3() const {
    TE_CHECK(float3);
    return mData.f3;
}
const geom::float4& ShaderValue::getFloat4() const {
    TE_CHECK(float4);
    return mData.f4;
}
const geom::matrix& ShaderValue::getFloat4x4() const {
    TE_CHECK(float4x4);
    return mData.m;
}
CompareFunc::t ShaderValue::getCompareFunc() const {
    TE_CHECK(compareFunc);
    return wordAs<CompareFunc::t>(mData);
}
FillMode::t ShaderValue::getFillMode() const {
    TE_CHECK(fillMode);
    return wordAs<FillMode::t>(mData);
}
CullMode::t ShaderValue::getCullMode() const {
    TE_CHECK(cullMode);
    return wordAs<CullMode::t>(mData);
}
BlendFunc::t ShaderValue::getBlendFunc() const {
    TE_CHECK(blendFunc);
    return wordAs<BlendFunc::t>(mData);
}
TextureAddressFunc::t ShaderValue::getTextureAddressFunc() const {
    TE_CHECK(textureAddressFunc);
    return wordAs<TextureAddressFunc::t>(mData);
}
TextureMinFilter::t ShaderValue::getTextureMinFilter() const {
    TE_CHECK(textureMinFilter);
    return wordAs<TextureMinFilter::t>(mData);
}
TextureMagFilter::t ShaderValue::getTextureMagFilter() const {
    TE_CHECK(textureMagFilter);
    return wordAs<TextureMagFilter::t>(mData);
}

#undef TE_CHECK

}  // namespace tovak::engine::video::shader
