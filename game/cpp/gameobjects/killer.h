// Killer, the bug zapper (type code 7): a floor tile that kills every live
// item crossing it at once, with no dying animation, and shows a short
// electric flash; it never wears out. Every item that crosses it in one scan
// dies in that scan; the zap sound plays once in the tick.
#pragma once

#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class Killer : public MediaObject, public ShadowObject {
public:
    Killer();
    ~Killer() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
    void updateVisual() override;
    void checkShadowH() override;

    // The flash.
    ref<engine::video::ISimple3DPrimitive> mEffect;
    ref<engine::video::shader::IndirectShader> mEffectShader;
    float mEffectLast;
    float mEffectStart;
};

}  // namespace tovak::vantrel
