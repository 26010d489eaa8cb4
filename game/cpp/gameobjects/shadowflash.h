// The flash of a killing or painting tile (zapper, paint brush, combination
// tile): a picture 1.6 cells wide centred on the tile's cell, in the board's
// entity group, drawn with the tile's own instance of a template shader whose
// template texture (and colour) the tile overrides. It is hidden between
// flashes.
//
// The zap flash shows "zap1.png", then "zap2.png" after a third of the flash
// time F and "zap3.png" after two thirds, and hides after F (4 ticks); the
// time stands still while the board is frozen. advanceZapFlash does one
// update of it for the zapper's frame update and the combination tile's
// phase 23.
#pragma once

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/gameboard/board_geometry.h"

namespace tovak::vantrel {

class GameBoard;

// The picture and its shader instance (of the catalogue's template shader
// templateShader, a MediaShader index), hidden, added to the board's entity
// group with the tile's transform and the draw order of "shadow_effect".
void buildShadowFlash(GameBoard& board, const BoardPoint& position, int templateShader,
                      ref<engine::video::ISimple3DPrimitive>& effect,
                      ref<engine::video::shader::IndirectShader>& effectShader);

// Overrides the template texture / colour of the flash's shader instance
// with a static parameter.
void setFlashTexture(engine::video::shader::IndirectShader& effectShader, engine::video::ITexture* texture);
void setFlashColour(engine::video::shader::IndirectShader& effectShader, const geom::float4& colour);

// Starts (or restarts) a zap flash now, unless the board's no_animations
// option is set.
void startZapFlash(GameBoard& board, engine::video::ISimple3DPrimitive& effect,
                   engine::video::shader::IndirectShader& effectShader, float& effectStart, float& effectLast);

// One update of a running zap flash; nothing while it is hidden.
void advanceZapFlash(GameBoard& board, engine::video::ISimple3DPrimitive& effect,
                     engine::video::shader::IndirectShader& effectShader, float& effectStart, float& effectLast);

}  // namespace tovak::vantrel
