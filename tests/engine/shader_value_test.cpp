/*
 * Tests the shader value enumerations and the tagged ShaderValue holder. checkTable drives each
 * enumeration's toString and fromString from a table of code and name pairs, including the
 * KeyException messages for an unknown code or name. ShaderValue is checked for the tag each
 * setter writes, for getters that reject any other tag with InvalidStateException, and for copy
 * and assignment. A CountedTexture that counts its own destruction shows when a value holding a
 * texture lets the texture go.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cpp/video/shader/shaderValue.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::shader;

namespace {

struct Named {
    int value;
    const char* name;
};

// The table must list every name of E, and unknownValue must be a code that E has no name for.
// Both directions are checked for each row, and then both failure paths: an unknown code must
// throw a message such as "CullMode::t '7'", and an unknown name a message with just the quoted
// name.
template <class E>
void checkTable(const std::vector<Named>& table, const char* valueFormatPrefix, int unknownValue) {
    for (const Named& n : table) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(E::toString(typename E::t(n.value)), n.name);
        EXPECT_EQ(E::fromString(n.name), n.value);
    }
    // try/catch rather than EXPECT_THROW so that the exact message can be compared, and so that a
    // missing throw is reported with the value that caused it.
    try {
        E::toString(typename E::t(unknownValue));
        ADD_FAILURE() << "no exception for " << unknownValue;
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), std::string(valueFormatPrefix) + "::t '" + std::to_string(unknownValue) + "'");
    }
    try {
        E::fromString("no such name");
        ADD_FAILURE() << "no exception";
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "'no such name'");
    }
}

// A texture that bumps the counter it is given when destroyed, letting the test see the moment the
// last reference held by ShaderValue copies goes away. getSize returns a fixed 4 by 8.
class CountedTexture : public ITexture, public SimpleIObject {
public:
    explicit CountedTexture(int* destroyed) : mDestroyed(destroyed) {}
    ~CountedTexture() override { ++*mDestroyed; }
    TextureSize getSize() override { return TextureSize{4, 8}; }

private:
    int* mDestroyed;
};

}  // namespace

// Each call passes one code outside its table as the unknown case. The tables do not all start at
// the same code, so the value chosen differs per enumeration: 1 for ShaderValueType, whose table
// begins at 2; 0 or a code past the last entry for most; -3 for TextureAddressFunc.
TEST(ShaderValueNames, EveryEnumerationBothWays) {
    checkTable<ShaderValueType>({{2, "boolean"},
                                 {3, "float1"},
                                 {4, "float2"},
                                 {5, "float3"},
                                 {6, "float4"},
                                 {7, "float4x4"},
                                 {8, "compareFunc"},
                                 {9, "fillMode"},
                                 {10, "cullMode"},
                                 {11, "blendFunc"},
                                 {12, "textureAddressFunc"},
                                 {13, "textureMinFilter"},
                                 {14, "textureMagFilter"},
                                 {15, "texture2d"}},
                                "ShaderValueType", 1);
    checkTable<CompareFunc>({{1, "NEVER"},
                             {2, "LESS"},
                             {3, "EQUAL"},
                             {4, "LESSEQUAL"},
                             {5, "GREATER"},
                             {6, "NOTEQUAL"},
                             {7, "GREATEREQUAL"},
                             {8, "ALWAYS"}},
                            "CompareFunc", 9);
    checkTable<FillMode>({{1, "POINT"}, {2, "WIREFRAME"}, {3, "SOLID"}, {4, "RANDOM"}}, "FillMode", 0);
    checkTable<CullMode>({{1, "NONE"}, {2, "CW"}, {3, "CCW"}}, "CullMode", 7);
    checkTable<BlendFunc>({{1, "ZERO"},
                           {2, "ONE"},
                           {3, "SRC_COLOR"},
                           {4, "ONE_MINUS_SRC_COLOR"},
                           {5, "DST_COLOR"},
                           {6, "ONE_MINUS_DST_COLOR"},
                           {7, "SRC_ALPHA"},
                           {8, "ONE_MINUS_SRC_ALPHA"},
                           {9, "DST_ALPHA"},
                           {10, "ONE_MINUS_DST_ALPHA"},
                           {11, "SRC_ALPHA_SATURATE"}},
                          "BlendFunc", 12);
    checkTable<TextureAddressFunc>({{1, "REPEAT"},
                                    {2, "CLAMP"},
                                    {3, "CLAMP_TO_EDGE"},
                                    {4, "CLAMP_TO_BORDER"},
                                    {5, "MIRRORED_REPEAT"},
                                    {6, "MIRROR_CLAMP"},
                                    {7, "MIRROR_CLAMP_TO_EDGE"},
                                    {8, "MIRROR_CLAMP_TO_BORDER"}},
                                   "TextureAddressFunc", -3);
    checkTable<TextureMinFilter>({{1, "NEAREST"},
                                  {2, "LINEAR"},
                                  {3, "NEAREST_MIPMAP_NEAREST"},
                                  {4, "NEAREST_MIPMAP_LINEAR"},
                                  {5, "LINEAR_MIPMAP_NEAREST"},
                                  {6, "LINEAR_MIPMAP_LINEAR"}},
                                 "TextureMinFilter", 7);
    checkTable<TextureMagFilter>({{1, "NEAREST"}, {2, "LINEAR"}}, "TextureMagFilter", 3);
}

// fromString matches names exactly. The empty string, a lower-case name and a name with only its
// first letter capitalised all throw with the name echoed in quotes, while the exact upper-case
// spelling succeeds.
TEST(ShaderValueNames, LookupsAreExactAndCaseSensitive) {
    struct Case {
        std::string name;
    } unknown[] = {{"none"}, {""}, {"Boolean"}};
    for (const Case& c : unknown) {
        try {
            ShaderValueType::fromString(c.name);
            ADD_FAILURE() << c.name;
        } catch (const KeyException& e) {
            EXPECT_EQ(e.getMessage(), "'" + c.name + "'");
        }
    }
    EXPECT_THROW(CompareFunc::fromString("less"), KeyException);
    EXPECT_EQ(CompareFunc::fromString("LESS"), CompareFunc::LESS);
}

TEST(ShaderValue, SettersTagsAndGetters) {
    // A default-constructed value carries the none tag. Each setter below replaces both the tag
    // and the payload of the same object.
    ShaderValue v;
    EXPECT_EQ(v.mType, ShaderValueType::none);
    v.setBoolean(true);
    EXPECT_EQ(v.mType, ShaderValueType::boolean);
    EXPECT_TRUE(v.getBoolean());
    v.setFloat1(2.5f);
    EXPECT_EQ(v.getFloat1(), 2.5f);
    v.setFloat2({{1, 2}});
    EXPECT_EQ(v.getFloat2()[1], 2.0f);
    v.setFloat3({{1, 2, 3}});
    EXPECT_EQ(v.getFloat3()[2], 3.0f);
    v.setFloat4({{1, 2, 3, 4}});
    EXPECT_EQ(v.getFloat4()[3], 4.0f);
    geom::matrix m;
    m.setTranslation({{7, 8, 9}});
    v.setFloat4x4(m);
    // Element (1, 3) of the matrix is index 7 of the raw payload, which is 1 * 4 + 3, so the
    // floats are laid out four to a row with row 1 following row 0.
    EXPECT_EQ(v.getFloat4x4()(1, 3), 8.0f);
    // The payload is the matrix's floats in storage order.
    EXPECT_EQ(static_cast<const float*>(v.data())[7], 8.0f);
    v.setCompareFunc(CompareFunc::GREATER);
    EXPECT_EQ(v.getCompareFunc(), CompareFunc::GREATER);
    v.setFillMode(FillMode::RANDOM);
    EXPECT_EQ(v.getFillMode(), FillMode::RANDOM);
    v.setBlendFunc(BlendFunc::SRC_ALPHA);
    EXPECT_EQ(v.getBlendFunc(), BlendFunc::SRC_ALPHA);
    v.setTextureAddressFunc(TextureAddressFunc::CLAMP);
    EXPECT_EQ(v.getTextureAddressFunc(), TextureAddressFunc::CLAMP);
    v.setTextureMinFilter(TextureMinFilter::LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(v.getTextureMinFilter(), TextureMinFilter::LINEAR_MIPMAP_LINEAR);
    v.setTextureMagFilter(TextureMagFilter::LINEAR);
    EXPECT_EQ(v.getTextureMagFilter(), TextureMagFilter::LINEAR);
    // Any 32-bit value is stored, also one outside the enumeration.
    v.setCullMode(CullMode::t(7));
    EXPECT_EQ(v.getCullMode(), 7);
    try {
        CullMode::toString(v.getCullMode());
        ADD_FAILURE();
    } catch (const KeyException& e) {
        EXPECT_EQ(e.getMessage(), "CullMode::t '7'");
    }
}

// A getter whose type differs from the stored tag throws InvalidStateException naming the type
// that was asked for. The checks after the loop show that the failed calls left f4's tag and
// payload as they were.
TEST(ShaderValue, GetterOfAnotherTypeThrows) {
    ShaderValue f4(geom::float4{{1, 2, 3, 4}});
    ShaderValue b(true);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"float3 of float4", [&] { f4.getFloat3(); }, "value's type is not ShaderValueType::float3"},
        {"float1 of boolean", [&] { b.getFloat1(); }, "value's type is not ShaderValueType::float1"},
        {"boolean of float4", [&] { f4.getBoolean(); }, "value's type is not ShaderValueType::boolean"},
        {"float4x4", [&] { b.getFloat4x4(); }, "value's type is not ShaderValueType::float4x4"},
        {"compareFunc", [&] { b.getCompareFunc(); }, "value's type is not ShaderValueType::compareFunc"},
        {"textureMagFilter", [&] { b.getTextureMagFilter(); },
         "value's type is not ShaderValueType::textureMagFilter"},
        {"texture2d", [&] { b.getTexture2d(); }, "value's type is not ShaderValueType::texture2d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const InvalidStateException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
    EXPECT_EQ(f4.mType, ShaderValueType::float4);
    EXPECT_EQ(f4.getFloat4()[0], 1.0f);
}

TEST(ShaderValue, CopiesAndTextures) {
    ShaderValue none;
    // Copying a value with the none tag keeps the none tag.
    ShaderValue copy(none);
    EXPECT_EQ(copy.mType, ShaderValueType::none);

    // A null texture pointer still sets the texture2d tag, and copies keep that tag and return
    // null.
    ShaderValue nullTexture(static_cast<ITexture*>(nullptr));
    ShaderValue nullCopy = nullTexture;
    EXPECT_EQ(nullCopy.mType, ShaderValueType::texture2d);
    EXPECT_EQ(nullCopy.getTexture2d(), nullptr);

    int destroyed = 0;
    {
        ref<CountedTexture> texture(new CountedTexture(&destroyed));
        ShaderValue a(texture.get());
        ShaderValue b;
        b = a;
        EXPECT_EQ(b.getTexture2d(), texture.get());
        // Three references: the local ref, value a and the copy assigned to b.
        EXPECT_EQ(texture->getRefCount__(), 3);
        // Setting the texture already held keeps it.
        a.setTexture2d(texture.get());
        EXPECT_EQ(texture->getRefCount__(), 3);
        // After the local ref is dropped, a and b are the only holders. Clearing a resets its tag
        // but leaves b's reference, so nothing is destroyed until b is cleared too.
        texture = nullptr;
        a.clear();
        EXPECT_EQ(a.mType, ShaderValueType::none);
        EXPECT_EQ(destroyed, 0);
        b.clear();
        EXPECT_EQ(destroyed, 1);
    }
    ShaderValue f3(geom::float3{{1, 2, 3}});
    ShaderValue target(geom::float4{{9, 9, 9, 9}});
    // Assignment replaces the tag as well as the data, so a float4 target becomes a float3.
    target = f3;
    EXPECT_EQ(target.mType, ShaderValueType::float3);
    EXPECT_EQ(target.getFloat3()[2], 3.0f);
}
