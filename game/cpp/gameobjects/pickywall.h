// PickyWall, the magic wall (type codes 86 to 93): a wall of one item
// colour. Items of that colour pass through it as if it were not there (its
// mPassColor is its own unpermuted colour, which the blocking test and the
// collision resolution both honour); everything else is blocked at level
// 10000. It glows in its colour at the rest alpha 0.4 and lights up to full
// colour, fading back over TEN_TICKS, when a piece is pushed against it
// (onBump) or a drag of the player is refused by it (blocks with report set);
// a refused drag also requests the buzz, at most once until a tick passes
// without a refusal (mBlinkCount).
//
// The picture is its own instance of the catalogue's shader for the
// permuted type code; the glow replaces that shader's colour parameter, so
// the info panel shows the wall in its current glow.
#pragma once

#include "game/cpp/gameobjects/mediaobject.h"

namespace tovak::vantrel {

class PickyWall : public MediaObject {
public:
    // The glow alpha of a wall at rest when the catalogue has none.
    static constexpr float DEFAULT_REST_ALPHA = 0.4f;

    explicit PickyWall(int colour);
    ~PickyWall() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void onBump(GameObject* other, int direction, int level) override;
    bool blocks(int level, int direction, GameObject* mover, bool report) override;
    void takeFocus() override;
    void getHelpText() override;
    void showInfo() override;
    // Phase 23: the base's place, then the glow of the running flash.
    void place() override;
    void reportState(StateReport& out) const override;

    // The glow's alpha now.
    float glowAlpha() const;

    int32_t mWallColor;
    int32_t mBlinkCount;
    float mCollisionTime;
    float mFlashDuration;
    ref<engine::video::shader::ShaderParameter> mGlowParameter;

private:
    void setGlow(float alpha);
    void flash();
    static float restAlpha();
};

}  // namespace tovak::vantrel
