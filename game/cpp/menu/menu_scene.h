// Scene helpers of the menu's three source files: quads in menu units,
// pictures with their own texture and colour, text in the menu's font, and
// the transforms the panels use.
#pragma once

#include <string>

#include "game/cpp/menu/menu.h"

namespace tovak::vantrel::menu_scene {

// 300 design pixels to the unit.
constexpr float PIXELS_PER_UNIT = 300.0f;

geom::matrix translation(float x, float y);
geom::matrix scaling(float s);
// a x b.
geom::matrix product(const geom::matrix& a, const geom::matrix& b);

// A quad over the rectangle with texture coordinates from (u, v) at its
// bottom-left corner to (u + du, v + dv) at its top-right one.
ref<ISimple3DPrimitive> makeQuad(const MenuRect& r, float u, float v, float du, float dv);
// A rectangle of w x h pixels with its bottom-left corner at (x, y).
MenuRect rectAt(float x, float y, float wPixels, float hPixels);

// A quad over the whole texture, drawn with a new instance of the template
// "texture_nearest_alpha", or of "texture_nearest_alpha_color" when the
// picture fades (its colour starts white).
Menu::Picture makePicture(const MenuRect& r, const ref<engine::video::ITexture>& texture, int drawOrder,
                          bool fades);

// A new instance of "texture_nearest_alpha_color" over the display font's
// texture in the given colour; the colour parameter goes to colour.
ref<engine::video::shader::IndirectShader> makeFontShader(float r, float g, float b, float a,
                                                          ref<engine::video::shader::ShaderParameter>* colour);

// The display font's line height in pixels.
float fontLineHeight();

// A text of the display font scaled by the line height / 300 and placed at
// (x, y), added to the group (when the text has anything to draw).
ref<TextPrimitive> addText(EntityGroup& group, const ref<engine::video::shader::IndirectShader>& shader,
                           const std::string& text, float x, float y, int drawOrder);

}  // namespace tovak::vantrel::menu_scene
