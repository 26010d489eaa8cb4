// Brush, the paint brush (type codes 24 to 33, colour = code - 24): a floor
// tile that paints every live item crossing it in its colour, with a fading
// splash of that colour; it never wears out. An item that already has the
// brush's colour is left alone, so a brush paints an item at most once a
// visit. Its picture is that of its colour under the board's colour
// permutation. Codes 32 and 33 (colours 8 and 9) have no name in the level
// data: such a brush has no picture, flashes white and paints nothing, as no
// item takes those colours.
#pragma once

#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class Brush : public MediaObject, public ShadowObject {
public:
    explicit Brush(int colour);
    ~Brush() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
    void updateVisual() override;
    void checkShadowH() override;

    // The flash colour of the paint (the item colour; white beyond 7).
    geom::float4 paintColour() const;

    int32_t mPaintColor;
    // The flash.
    ref<engine::video::ISimple3DPrimitive> mEffect;
    ref<engine::video::shader::IndirectShader> mEffectShader;
    float mEffectLast;
    float mEffectStart;
};

}  // namespace tovak::vantrel
