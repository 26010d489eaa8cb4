// ComboKiller, the colour-combination tile (type codes 78 to 85, colour =
// code - 78): a fixed floor tile of one item colour. It is primed while a
// live item of its colour stands on it or crosses it. When every combination
// tile of the board is primed at the same moment (the board's check after
// each of the tiles' scans, phases 7 and 14), each kills its item as a
// zapper does, with the zap flash and sound; while any tile lacks its item
// the primed ones do nothing.
//
// The board's colour permutation does not change the tile's picture; its
// rule compares the items' own colours with mComboColor. The flash runs in
// phase 23, in tick steps.
#pragma once

#include "game/cpp/gameobjects/shadowblock.h"

namespace tovak::vantrel {

class Item;

class ComboKiller : public ShadowBlock, public ComboTileRole {
public:
    explicit ComboKiller(int colour);
    ~ComboKiller() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
    void checkShadowH() override;
    ComboTileRole* asComboTile() override { return this; }
    void reportState(StateReport& out) const override;

    bool isPrimed() const override { return mPrimed; }
    // Kills the item that primes the tile; only a primed tile fires.
    void burnBabyBurn() override;
    // The flash's update of a tick (phase 23).
    void updateEffect();

    int32_t mComboColor;
    ref<engine::video::ISimple3DPrimitive> mEffect;
    ref<engine::video::shader::IndirectShader> mEffectShader;
    float mEffectLast;
    float mEffectStart;
    Item* mTarget;  // the item that primed the tile in its latest scan; not counted
    bool mPrimed;
};

}  // namespace tovak::vantrel
