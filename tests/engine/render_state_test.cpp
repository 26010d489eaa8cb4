/*
 * Tests the render state id table and RenderStateSet. Ids 1 to 13 are fixed states, and ids 14 to
 * 61 are six states for each of eight samplers. Each id is checked for its name in both
 * directions, its value type and its errors. RenderStateSet keeps two maps, values and parameters,
 * and the tests check type checks on insert, how the maps exclude each other, clone and merge.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/cpp/video/shader/renderState.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video::shader;

namespace {

// Expected id, name and value type of one fixed state.
struct FixedState {
    int id;
    const char* name;
    ShaderValueType::t type;
};

// Ids 1 to 13 in order.
const FixedState kFixed[] = {
    {1, "DEPTH_TEST_ENABLE", ShaderValueType::boolean},  {2, "DEPTH_WRITE_ENABLE", ShaderValueType::boolean},
    {3, "DEPTH_FUNC", ShaderValueType::compareFunc},      {4, "FILL_MODE", ShaderValueType::fillMode},
    {5, "CULL_MODE", ShaderValueType::cullMode},          {6, "ALPHA_TEST_ENABLE", ShaderValueType::boolean},
    {7, "ALPHA_REF", ShaderValueType::float1},            {8, "ALPHA_FUNC", ShaderValueType::compareFunc},
    {9, "ALPHA_BLEND_ENABLE", ShaderValueType::boolean},  {10, "SRC_BLEND", ShaderValueType::blendFunc},
    {11, "DST_BLEND", ShaderValueType::blendFunc},        {12, "FF_COLOR", ShaderValueType::float4},
    {13, "POLYGON_SMOOTH", ShaderValueType::boolean},
};

struct SamplerState {
    const char* name;
    ShaderValueType::t type;
};

// The six per-sampler states in the order that gives their offset k within a sampler block.
const SamplerState kSampler[] = {
    {"ADDRESS_U", ShaderValueType::textureAddressFunc}, {"ADDRESS_V", ShaderValueType::textureAddressFunc},
    {"ADDRESS_W", ShaderValueType::textureAddressFunc}, {"BORDER_COLOR", ShaderValueType::float4},
    {"MIN_FILTER", ShaderValueType::textureMinFilter},  {"MAG_FILTER", ShaderValueType::textureMagFilter},
};

// Turns an Exception into "TypeName: message", or returns "no exception" if nothing is thrown.
// Other exception types pass through.
template <class F>
std::string messageOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return std::string(e.getTypeName()) + ": " + e.getMessage();
    }
    return "no exception";
}

}  // namespace

// A sampler id is 14 + 6n + k; for example, sampler 3 MIN_FILTER is 14 + 18 + 4 = 36. fromString
// accepts both the underscore and the bracketed spelling, while toString gives the bracketed one.
// The name count is 13 fixed names plus 48 × 2 sampler names, which makes 109.
TEST(RenderStateId, AllSixtyOneIdsWithBothSamplerSpellings) {
    int names = 0;
    for (const FixedState& s : kFixed) {
        SCOPED_TRACE(s.name);
        auto id = RenderStateId::t(s.id);
        EXPECT_EQ(RenderStateId::toString(id), s.name);
        EXPECT_EQ(RenderStateId::fromString(s.name), id);
        EXPECT_EQ(getRenderStateType(id), s.type);
        ++names;
    }
    for (int n = 0; n < 8; ++n) {
        for (int k = 0; k < 6; ++k) {
            const int id = 14 + 6 * n + k;
            const std::string underscore = "SAMPLER" + std::to_string(n) + "_" + kSampler[k].name;
            const std::string bracketed = "SAMPLER[" + std::to_string(n) + "]." + kSampler[k].name;
            SCOPED_TRACE(bracketed);
            EXPECT_EQ(RenderStateId::fromString(underscore), id);
            EXPECT_EQ(RenderStateId::fromString(bracketed), id);
            EXPECT_EQ(RenderStateId::toString(RenderStateId::t(id)), bracketed);
            EXPECT_EQ(getRenderStateType(RenderStateId::t(id)), kSampler[k].type);
            EXPECT_EQ(RenderStateId::sampler(n, RenderStateId::SamplerState(k)), id);
            names += 2;
        }
    }
    EXPECT_EQ(names, 109);
    EXPECT_EQ(RenderStateId::SAMPLER3_MIN_FILTER, 36);
    EXPECT_EQ(RenderStateId::fromString("SAMPLER3_MAG_FILTER"), 37);
    EXPECT_EQ(RenderStateId::SAMPLER7_MAG_FILTER, 61);
}

// Names are case-sensitive, sampler 8 is out of range, and 62 is past the last id.
// getRenderStateType rejects 0, 62 and -1 with InvalidArgumentException instead of KeyException.
TEST(RenderStateId, UnknownNamesAndIds) {
    EXPECT_EQ(messageOf([] { RenderStateId::fromString("depth_test_enable"); }), "tovak::KeyException: 'depth_test_enable'");
    EXPECT_EQ(messageOf([] { RenderStateId::fromString("SAMPLER8_ADDRESS_U"); }), "tovak::KeyException: 'SAMPLER8_ADDRESS_U'");
    EXPECT_EQ(messageOf([] { RenderStateId::toString(RenderStateId::t(62)); }), "tovak::KeyException: RenderStateId '62'");
    for (int id : {0, 62, -1}) {
        EXPECT_EQ(messageOf([id] { getRenderStateType(RenderStateId::t(id)); }),
                  "tovak::InvalidArgumentException: unknown RenderState (this shouldn't happen): " + std::to_string(id));
    }
}

// Each case checks setValue and setParameter with the same value. A failed insert leaves both maps
// empty, so type checks run before anything is stored.
TEST(RenderStateSet, TypeChecks) {
    RenderStateSet set;
    struct Case {
        int id;
        ShaderValue value;
        std::string message;
    } cases[] = {
        {12, ShaderValue(geom::float3{{1, 1, 1}}),
         "tovak::InvalidArgumentException: RenderStateId 'FF_COLOR' requires ShaderValueType 'float4'"},
        {14, ShaderValue(true),
         "tovak::InvalidArgumentException: RenderStateId 'SAMPLER[0].ADDRESS_U' requires ShaderValueType "
         "'textureAddressFunc'"},
        {0, ShaderValue(true), "tovak::InvalidArgumentException: unknown RenderState (this shouldn't happen): 0"},
        {62, ShaderValue(true), "tovak::InvalidArgumentException: unknown RenderState (this shouldn't happen): 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(messageOf([&] { set.setValue(RenderStateId::t(c.id), c.value); }), c.message);
        ref<ShaderParameter> p(new ShaderParameter(c.value));
        EXPECT_EQ(messageOf([&] { set.setParameter(RenderStateId::t(c.id), p); }), c.message);
    }
    EXPECT_TRUE(set.values.empty());
    EXPECT_TRUE(set.parameters.empty());
}

// An id lives in at most one map: setting a value drops a parameter for that id, and the reverse.
// A second value for the same id replaces the first. Removing an id that is absent, here FF_COLOR,
// is expected not to throw.
TEST(RenderStateSet, ValueAndParameterReplaceEachOther) {
    RenderStateSet set;
    ref<ShaderParameter> blend(new ShaderParameter(ShaderValue(true)));
    set.setParameter(RenderStateId::ALPHA_BLEND_ENABLE, blend);
    set.setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(false));
    EXPECT_EQ(set.parameters.count(RenderStateId::ALPHA_BLEND_ENABLE), 0u);
    EXPECT_FALSE(set.values.at(RenderStateId::ALPHA_BLEND_ENABLE).getBoolean());
    set.setParameter(RenderStateId::ALPHA_BLEND_ENABLE, blend);
    EXPECT_EQ(set.values.count(RenderStateId::ALPHA_BLEND_ENABLE), 0u);
    set.setValue(RenderStateId::DEPTH_FUNC, ShaderValue(CompareFunc::LESS));
    set.setValue(RenderStateId::DEPTH_FUNC, ShaderValue(CompareFunc::ALWAYS));
    EXPECT_EQ(set.values.size(), 1u);
    EXPECT_EQ(set.values.at(RenderStateId::DEPTH_FUNC).getCompareFunc(), CompareFunc::ALWAYS);
    set.remove(RenderStateId::ALPHA_BLEND_ENABLE);
    set.remove(RenderStateId::FF_COLOR);
    EXPECT_TRUE(set.parameters.empty());
    // Iteration is in ascending id order.
    set.setValue(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{1, 1, 1, 1}}));
    set.setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    EXPECT_EQ(set.values.begin()->first, RenderStateId::DEPTH_TEST_ENABLE);
}

// The clone's values are independent of the original, but its parameters point to the same
// ShaderParameter objects, so a change to colour shows in the copy. After the merge, a keeps its
// own DEPTH_TEST_ENABLE value, gains b's POLYGON_SMOOTH, and b's ALPHA_BLEND_ENABLE parameter
// displaces a's value for that id.
TEST(RenderStateSet, CloneAndMerge) {
    ref<RenderStateSet> set(new RenderStateSet());
    ref<ShaderParameter> colour(new ShaderParameter(ShaderValue(geom::float4{{1, 0, 0, 1}})));
    set->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    set->setParameter(RenderStateId::FF_COLOR, colour);
    ref<RenderStateSet> copy = set->clone();
    copy->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    EXPECT_TRUE(set->values.at(RenderStateId::DEPTH_TEST_ENABLE).getBoolean());
    colour->setValue(ShaderValue(geom::float4{{0, 1, 0, 1}}));
    EXPECT_EQ(copy->parameters.at(RenderStateId::FF_COLOR)->getStaticValue().getFloat4()[1], 1.0f);

    RenderStateSet a, b;
    a.setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    a.setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    b.setParameter(RenderStateId::ALPHA_BLEND_ENABLE, ref<ShaderParameter>(new ShaderParameter(ShaderValue(false))));
    b.setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    b.setValue(RenderStateId::POLYGON_SMOOTH, ShaderValue(true));
    a.merge(b);
    EXPECT_EQ(a.values.count(RenderStateId::ALPHA_BLEND_ENABLE), 0u);
    EXPECT_EQ(a.parameters.count(RenderStateId::ALPHA_BLEND_ENABLE), 1u);
    EXPECT_TRUE(a.values.at(RenderStateId::DEPTH_TEST_ENABLE).getBoolean());
    EXPECT_TRUE(a.values.at(RenderStateId::POLYGON_SMOOTH).getBoolean());
}
