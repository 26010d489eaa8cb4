// The game's materials: vertex declarations, template parameters,
// render-state sets, passes, transform lists and template shaders.
#include "game/cpp/media/media.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

// A parameter holding a fixed three-float value. The fixed steps of the transform lists below use
// it, and so do the starting values of ROTATION, SCALE and OFFSET.
ref<ShaderParameter> staticFloat3(float x, float y, float z) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float3{{x, y, z}})));
}

// One transform step of the given type, driven by the parameter. When the parameter is a template
// parameter such as OFFSET, ROTATION or SCALE, an override of that parameter on a shader instance
// changes this step for that instance only.
ref<TransformEntry> entry(TransformEntryType::t type, const ref<ShaderParameter>& parameter) {
    ref<TransformEntry> e(new TransformEntry());
    e->type = type;
    e->setParameter(parameter);
    return e;
}

ref<TransformList> list(const std::vector<ref<TransformEntry>>& entries) {
    ref<TransformList> l(new TransformList());
    l->setEntries(entries);
    return l;
}

// Sets both filters of sampler 0. The render-state sets below differ mainly in these two values.
void setFilters(RenderStateSet& set, TextureMagFilter::t mag, TextureMinFilter::t min) {
    set.setValue(RenderStateId::SAMPLER0_MAG_FILTER, ShaderValue(mag));
    set.setValue(RenderStateId::SAMPLER0_MIN_FILTER, ShaderValue(min));
}

// The names of template shaders 0 to 8. Entry k names the shader that the loop at the end of
// buildRenderTemplates builds on passes[k], so the order here must follow the pass order.
const char* const TEMPLATE_NAMES[9] = {
    "texture_nearest",       "texture_linear",         "texture_nearest_alpha",
    "texture_linear_alpha",  "texture_linear_alpha_rotation", "texture_nearest_alpha_color",
    "texture_linear_alpha_color", "color",             "color_alpha",
};

}  // namespace

// Positions go in stream 0 and texture coordinates in stream 1, each two floats at offset 0. This
// is why the mesh and frame primitives use a stride of 8 bytes per stream with mPosTexDeclaration.
void createVertexDeclarations(Media& media) {
    const VertexElement position = {0, 0, VertexElementType::FLOAT2, VertexElementUsage::POSITION, 0};
    const VertexElement texture = {1, 0, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 0};
    media.mPosTexDeclaration = g_display->createVertexDeclaration(VertexElementList{position, texture});
    media.mPosDeclaration = g_display->createVertexDeclaration(VertexElementList{position});
}

// Needs media.mDefaultTexture before it runs, because FRAME_TEXTURE and OBJECT_TEXTURE start with
// it. Each stage reads the arrays filled by the stages before it: parameters, then render-state
// sets, then passes, transform lists and shaders.
void buildRenderTemplates(Media& media) {
    ref<ShaderParameter>* params = media.mTemplateParams;
    // Template parameters, in the order 0, 1, 3, 4, 2, 5, 6.
    params[TemplateParam::COLOUR] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{1.0f, 0.0f, 1.0f, 1.0f}})));
    // TEXTURE carries only a type and no value. Every shader that samples it supplies the picture
    // through an override, as makeTextureShader, createFramePrimitive and the item backdrop below
    // do.
    params[TemplateParam::TEXTURE] = ref<ShaderParameter>(new ShaderParameter(ShaderValueType::texture2d));
    params[TemplateParam::FRAME_TEXTURE] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(media.mDefaultTexture.get())));
    params[TemplateParam::OBJECT_TEXTURE] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(media.mDefaultTexture.get())));
    // Rotation, scale and offset start at identity values (0, 1 and 0), so a pass that uses them
    // leaves its coordinates unchanged until an instance overrides them.
    params[TemplateParam::ROTATION] = staticFloat3(0.0f, 0.0f, 0.0f);
    params[TemplateParam::SCALE] = staticFloat3(1.0f, 1.0f, 1.0f);
    params[TemplateParam::OFFSET] = staticFloat3(0.0f, 0.0f, 0.0f);

    // Render-state sets.
    ref<RenderStateSet>* sets = media.mRenderStates;
    // Sets 0 to 4 follow the first five template names. Indices 0 and 2 filter nearest and the
    // others linear, and indices 2 to 4 also blend alpha. For example, i = 3 gives linear
    // filtering with blending, and i = 0 gives nearest filtering without blending.
    for (int i = 0; i < 5; ++i) {
        sets[i] = ref<RenderStateSet>(new RenderStateSet());
        const bool nearest = i == 0 || i == 2;
        setFilters(*sets[i], nearest ? TextureMagFilter::NEAREST : TextureMagFilter::LINEAR,
                   nearest ? TextureMinFilter::NEAREST : TextureMinFilter::LINEAR);
        if (i >= 2) {
            sets[i]->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
        }
    }
    // Sets 5 and 6 start from the alpha sets 2 and 3 and take their fixed-function colour from the
    // shared COLOUR parameter. An override of COLOUR on an instance therefore tints it.
    sets[5] = sets[2]->clone();
    sets[5]->setParameter(RenderStateId::FF_COLOR, params[TemplateParam::COLOUR]);
    sets[6] = sets[3]->clone();
    sets[6]->setParameter(RenderStateId::FF_COLOR, params[TemplateParam::COLOUR]);
    // Set 7 has the colour only, with no sampler settings. Set 8 adds blending to that colour,
    // which matches the names "color" and "color_alpha".
    sets[7] = ref<RenderStateSet>(new RenderStateSet());
    sets[7]->setParameter(RenderStateId::FF_COLOR, params[TemplateParam::COLOUR]);
    sets[8] = ref<RenderStateSet>(new RenderStateSet());
    sets[8]->setParameter(RenderStateId::FF_COLOR, params[TemplateParam::COLOUR]);
    sets[8]->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    // Sets 9 to 11 serve the three passes of "item_3pass". Set 10 is the nearest alpha set with
    // clamped U and V addressing, for the object picture. Set 11 starts from the coloured set 5,
    // for the frame.
    sets[9] = sets[7]->clone();
    sets[10] = sets[2]->clone();
    sets[10]->setValue(RenderStateId::SAMPLER0_ADDRESS_U, ShaderValue(TextureAddressFunc::CLAMP));
    sets[10]->setValue(RenderStateId::SAMPLER0_ADDRESS_V, ShaderValue(TextureAddressFunc::CLAMP));
    sets[11] = sets[5]->clone();

    // Passes.
    ref<Pass>* passes = media.mPasses;
    // Passes 0 to 4 each sample the TEXTURE parameter under the set of the same index.
    for (int i = 0; i < 5; ++i) {
        passes[i] = ref<Pass>(new Pass());
        passes[i]->renderStates = sets[i];
        passes[i]->textures[0] = params[TemplateParam::TEXTURE];
    }
    // Passes 5 and 6 start from 2 and 3 but draw under the coloured sets.
    passes[5] = passes[2]->clone();
    passes[5]->renderStates = sets[5];
    passes[6] = passes[3]->clone();
    passes[6]->renderStates = sets[6];
    // Passes 7 to 9 get only render states and bind no texture parameter.
    for (int i = 7; i < 10; ++i) {
        passes[i] = ref<Pass>(new Pass());
        passes[i]->renderStates = sets[i];
    }
    passes[10] = ref<Pass>(new Pass());
    passes[10]->renderStates = sets[10];
    // Pass 10 samples OBJECT_TEXTURE, and pass 11 samples FRAME_TEXTURE. The object's coordinate
    // list below runs through OFFSET, ROTATION and SCALE, with fixed translations of ±0.5 around
    // the rotate and scale steps.
    passes[10]->textures[0] = params[TemplateParam::OBJECT_TEXTURE];
    passes[11] = ref<Pass>(new Pass());
    passes[11]->renderStates = sets[11];
    passes[11]->textures[0] = params[TemplateParam::FRAME_TEXTURE];

    // Transform lists of the texture coordinates.
    passes[10]->transformLists[SpecialValueId::texture0] = list({
        entry(TransformEntryType::translate, params[TemplateParam::OFFSET]),
        entry(TransformEntryType::scale, staticFloat3(0.625f, 0.625f, 1.0f)),
        entry(TransformEntryType::translate, staticFloat3(0.5f, 0.5f, 0.0f)),
        entry(TransformEntryType::rotate, params[TemplateParam::ROTATION]),
        entry(TransformEntryType::scale, params[TemplateParam::SCALE]),
        entry(TransformEntryType::translate, staticFloat3(-0.5f, -0.5f, 0.0f)),
    });
    // One list scaling coordinates by 0.625 is shared by passes 9 and 11.
    ref<TransformList> cornerScale = list({entry(TransformEntryType::scale, staticFloat3(0.625f, 0.625f, 1.0f))});
    passes[9]->transformLists[SpecialValueId::texture0] = cornerScale;
    passes[11]->transformLists[SpecialValueId::texture0] = cornerScale;
    // Pass 4 rotates its coordinates by ROTATION between translations of +0.3125 and -0.3125. The
    // value 0.3125 is half of the 0.625 extent that the item passes use.
    passes[4]->transformLists[SpecialValueId::texture0] = list({
        entry(TransformEntryType::translate, staticFloat3(0.3125f, 0.3125f, 0.0f)),
        entry(TransformEntryType::rotate, params[TemplateParam::ROTATION]),
        entry(TransformEntryType::translate, staticFloat3(-0.3125f, -0.3125f, 0.0f)),
    });

    // Template shaders 0 to 8, each on the pass of its own index.
    for (int k = 0; k < 9; ++k) {
        // Each pass reference is built with its owning shader and then pointed at pass k. The
        // shader is stored wrapped in an IndirectShader, so instantiate() can make per-use copies
        // with their own overrides.
        ref<RealShader> shader(new RealShader(TEMPLATE_NAMES[k]));
        ref<PassRef> passRef(new PassRef(shader.get()));
        shader->passRefs.push_back(passRef);
        passRef->pass = passes[k];
        media.mShaders[k] = ref<IndirectShader>(new IndirectShader(shader));
    }

    // "item_3pass": backdrop, object, frame.
    ref<RealShader> item(new RealShader("item_3pass"));
    // The backdrop is loaded with the full mipmap chain (-1). Its TEXTURE override belongs to this
    // shader and to every instance made from it.
    ref<ITexture> backdrop = simpleLoadTexture("distdata/items/backdrop.png", -1);
    item->overrider->setOverride(params[TemplateParam::TEXTURE],
                                 ref<ShaderParameter>(new ShaderParameter(ShaderValue(backdrop.get()))));
    const char* const orderNames[3] = {"pass_item_3pass_backdrop", "pass_item_3pass_object", "pass_item_3pass_frame"};
    // Three pass references, on passes 9, 10 and 11, in backdrop, object, frame order. Their
    // priorities come from the order table as 10, 20 and 30, which keeps the three layers in that
    // order.
    for (int i = 0; i < 3; ++i) {
        ref<PassRef> passRef(new PassRef(item.get()));
        item->passRefs.push_back(passRef);
        passRef->pass = passes[9 + i];
        passRef->priority = getOrderOffset(orderNames[i]);
    }
    media.mShaders[MediaShader::ITEM_3PASS] = ref<IndirectShader>(new IndirectShader(item));
}

}  // namespace tovak::vantrel
