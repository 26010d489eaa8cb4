/*
 * Builds the menu's drawables: rectangles in menu units, textured quads, pictures and text. Each
 * picture and each font shader is a fresh instance of a template shader from g_media. Its texture
 * and colour overrides are ShaderParameter objects created here. Picture::setTexture, setColour
 * and any caller holding the colour parameter later rewrite those objects in place, so the change
 * reaches only that instance. addText places a text primitive with a translation and a scale and
 * adds it to the caller's group.
 */
#include "game/cpp/menu/menu_scene.h"

#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

// Maps a box of design pixels, y measured down from the top, to a rectangle with y up. x runs from
// -4/3 to 4/3 over 0 to 800 and y from 1 to -1 over 0 to 600. Example: x=400, y=0, w=400, h=300
// gives left 0, bottom 0, right 4/3, top 1.
MenuRect menuRectOfPixels(float x, float y, float w, float h) {
    // Stretches x so one pixel is the same size in both axes: (4/3)/400 = 1/300, which matches the
    // 1/300 a pixel in y and PIXELS_PER_UNIT.
    const float k = 4.0f / 3.0f;
    return MenuRect{(x / 400.0f - 1.0f) * k, 1.0f - (y + h) / 300.0f, ((x + w) / 400.0f - 1.0f) * k, 1.0f - y / 300.0f};
}

// newLook indexes looks unchecked. The positions stream stays and only the look's stream is
// swapped in.
void Menu::ButtonPicture::show(int newLook) {
    look = newLook;
    primitive->setVertexStreams(VertexStreamList{positions, looks[newLook]});
}

void Menu::Picture::setTexture(const ref<ITexture>& t) { texture->setValue(ShaderValue(t.get())); }

void Menu::Picture::setColour(float r, float g, float b, float a) {
    // Only pictures made with fades get a colour parameter, so for the others this does nothing.
    if (colour) {
        colour->setValue(ShaderValue(geom::float4{{r, g, b, a}}));
    }
}

namespace menu_scene {

geom::matrix translation(float x, float y) {
    geom::matrix m;
    m.setTranslation(geom::float3{{x, y, 0.0f}});
    return m;
}

geom::matrix scaling(float s) {
    geom::matrix m;
    m.setScale(geom::float3{{s, s, 1.0f}});
    return m;
}

geom::matrix product(const geom::matrix& a, const geom::matrix& b) {
    geom::matrix m;
    m.multiply(a, b);
    return m;
}

// The mesh origin is the rectangle's bottom-left corner and its size is width by height in menu
// units. (u, v) and (du, dv) pass straight through as the texture origin and extent.
ref<ISimple3DPrimitive> makeQuad(const MenuRect& r, float u, float v, float du, float dv) {
    return createMeshPrimitive(makeQuadMesh(tuple<float, 2>{{r.left, r.bottom}},
                                            tuple<float, 2>{{r.right - r.left, r.top - r.bottom}},
                                            tuple<float, 2>{{u, v}}, tuple<float, 2>{{du, dv}}));
}

// Unlike menuRectOfPixels, x and y are already menu units and only the size is converted. 150 by
// 300 pixels at (0, 0) gives a rectangle 0.5 wide and 1 high.
MenuRect rectAt(float x, float y, float wPixels, float hPixels) {
    return MenuRect{x, y, x + wPixels / PIXELS_PER_UNIT, y + hPixels / PIXELS_PER_UNIT};
}

Menu::Picture makePicture(const MenuRect& r, const ref<ITexture>& texture, int drawOrder, bool fades) {
    Menu::Picture picture;
    picture.primitive = makeQuad(r, 0.0f, 0.0f, 1.0f, 1.0f);
    picture.primitive->setDrawOrder(drawOrder);
    const int kind = fades ? MediaShader::TEXTURE_NEAREST_ALPHA_COLOR : MediaShader::TEXTURE_NEAREST_ALPHA;
    // Each picture gets its own instance, and the overrides below go on that instance's overrider.
    ref<IndirectShader> shader = g_media->mShaders[kind]->instantiate();
    picture.texture = ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
    shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE], picture.texture);
    if (fades) {
        // Starts opaque white; setColour later rewrites this same parameter object.
        picture.colour = ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{1, 1, 1, 1}})));
        shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], picture.colour);
    }
    picture.primitive->setShader(shader);
    return picture;
}

// The texture parameter is made here and kept only by the shader. Only the colour parameter is
// handed out, through colour when it is non-null, so the caller can recolour later.
ref<IndirectShader> makeFontShader(float r, float g, float b, float a, ref<ShaderParameter>* colour) {
    ref<IndirectShader> shader = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR]->instantiate();
    ShaderParameterOverrider* o = shader->target->overrider.get();
    o->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE],
                   ref<ShaderParameter>(new ShaderParameter(ShaderValue(g_media->mFonts[MediaFont::DISPLAY]->getTexture()))));
    ref<ShaderParameter> c(new ShaderParameter(ShaderValue(geom::float4{{r, g, b, a}})));
    o->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], c);
    if (colour) {
        *colour = c;
    }
    return shader;
}

float fontLineHeight() { return g_media->mFonts[MediaFont::DISPLAY]->getMetrics()->lineHeight; }

ref<TextPrimitive> addText(EntityGroup& group, const ref<IndirectShader>& shader, const std::string& text, float x,
                           float y, int drawOrder) {
    ref<TextPrimitive> t(new TextPrimitive(g_display, g_media->mFonts[MediaFont::DISPLAY], shader, text));
    ref<ISimple3DPrimitive> p = t->getPrimitive();
    // The primitive can be null for text with nothing to draw. It is then not added to the group,
    // but the TextPrimitive is still returned.
    if (p) {
        p->setDrawOrder(drawOrder);
        // With a 24-pixel line height the scale is 24 / 300 = 0.08.
        p->setTransform(product(translation(x, y), scaling(fontLineHeight() / PIXELS_PER_UNIT)));
        group.add(p);
    }
    return t;
}

}  // namespace menu_scene
}  // namespace tovak::vantrel
