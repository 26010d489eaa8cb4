/*
 * Combination tile: a shadow block that records in each scan whether a live item of its colour is
 * on it, and fires when the board calls burnBabyBurn. attach also registers updateEffect with the
 * board's PLACE phase and builds the zap flash. checkShadowH sets mPrimed and mTarget,
 * burnBabyBurn kills mTarget's owner and starts the flash, and updateEffect advances the flash.
 */
#include "game/cpp/gameobjects/combokiller.h"

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/shadowflash.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

ComboKiller::ComboKiller(int colour)
    : mComboColor(colour), mEffectLast(-99999.0f), mEffectStart(-99999.0f), mTarget(nullptr), mPrimed(false) {}
ComboKiller::~ComboKiller() {}

void ComboKiller::attach(GameBoard* board, const BoardPoint& position) {
    ShadowBlock::attach(board, position);
    // Registers this tile's updateEffect with the board's PLACE phase on each attach.
    board->addUpdatePhase<&ComboKiller::updateEffect>(Phase::PLACE, this);
    mPrimed = false;
    mTarget = nullptr;
    // Puts the flash times far in the past, so no zap flash is running after attach.
    mEffectStart = mEffectLast = -99999.0f;
    buildShadowFlash(*board, position, MediaShader::TEXTURE_NEAREST_ALPHA, mEffect, mEffectShader);
    if (mEffectShader && g_media) {
        setFlashTexture(*mEffectShader, g_media->mZap1Texture.get());
    }
}

void ComboKiller::getHelpText() {
    mHelpText =
        "     Combination Tile\n"
        "                     \n"
        "     This tile waits \n"
        "     for a pest of   \n"
        "its own color.  When \n"
        "every tile like it on\n"
        "the board holds a    \n"
        "pest of the tile's   \n"
        "color at the same    \n"
        "time, all of them    \n"
        "zap their pests at   \n"
        "once.  While any one \n"
        "still waits, the     \n"
        "others do nothing.   \n"
        "                     \n"
        "                     ";
}

void ComboKiller::checkShadowH() {
    if (!isOnBoard()) {
        return;
    }
    // Cleared before each scan, so the tile is primed only if it finds the item in this scan;
    // mTarget is not cleared and keeps the last item found.
    mPrimed = false;
    ShadowObject::forEachCrossingPiece([this](GameObject* p) {
        Item* item = dynamic_cast<Item*>(p);
        // dynamic_cast skips pieces that are not Items; when several items match, the last one
        // visited becomes the target.
        if (item && p->mItemState == ITEM_ALIVE && p->mColor == mComboColor) {
            mTarget = item;
            mPrimed = true;
        }
    });
}

void ComboKiller::burnBabyBurn() {
    if (!mPrimed) {
        TE_NOTREACHED("burnBabyBurn called on a combokiller that isn't primed");
    }
    // The item is on the board unless a tile that scanned after this one
    // took it in the same phase; it is never removed twice.
    GameObject* target = mTarget ? mTarget->mOwner : nullptr;
    if (target && target->isOnBoard()) {
        target->mItemState = ITEM_DEAD;
        target->detach();
    }
    // The sound and flash play even when the target is already off the board.
    mBoard->mSoundRequests |= BoardSound::ZAP;
    if (mEffect && mEffectShader) {
        startZapFlash(*mBoard, *mEffect, *mEffectShader, mEffectStart, mEffectLast);
    }
}

void ComboKiller::updateEffect() {
    if (isOnBoard() && mEffect && mEffectShader) {
        advanceZapFlash(*mBoard, *mEffect, *mEffectShader, mEffectStart, mEffectLast);
    }
}

void ComboKiller::reportState(StateReport& out) const { out.field("primed", mPrimed); }

}  // namespace tovak::vantrel
