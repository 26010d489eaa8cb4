/*
 * Builds the zapper tile: attach makes its picture plus a separate flash primitive given the zap
 * texture, checkShadowH removes live items passing over it, and updateVisual advances the flash
 * after the usual picture animation each frame.
 */
#include "game/cpp/gameobjects/killer.h"

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/shadowflash.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

Killer::Killer() : mEffectLast(-99999.0f), mEffectStart(-99999.0f) {}
Killer::~Killer() {}

void Killer::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    attachPicture(board, position, tilePictureShader(*board, mType));
    buildShadowFlash(*board, position, MediaShader::TEXTURE_NEAREST_ALPHA, mEffect, mEffectShader);
    if (mEffectShader && g_media) {
        setFlashTexture(*mEffectShader, g_media->mZap1Texture.get());
    }
    mEffectStart = mEffectLast = -99999.0f;
}

void Killer::getHelpText() {
    mHelpText =
        "     Bug Zapper      \n                     \n     A very helpful  \n     tool!  This trap\n"
        "will eliminate any   \nand all pests that   \nare unlucky enough to\nland in it, no matter\n"
        "what color or species\nthey are.            \n                     \n                     \n"
        "                     \n                     \n                     \n                     ";
}

void Killer::checkShadowH() {
    forEachCrossingPiece([this](GameObject* p) {
        // Only items are zapped; other pieces crossing the tile are ignored.
        if (!dynamic_cast<Item*>(p)) {
            return;
        }
        // An item already marked this tick is left to finish the dying it has begun.
        if (p->mItemState != ITEM_ALIVE || p->mGonnaDieThisFrameFromKiller || p->mGonnaDieThisFrameFromColor) {
            return;
        }
        // Set to ITEM_DEAD and detached at once, bypassing markToDie, so the dying phases never
        // see it and no spin or swell is shown.
        p->mItemState = ITEM_DEAD;
        p->detach();
        // The sound is one bit, so several zaps in a tick sound once, while each zap still calls
        // startZapFlash.
        mBoard->mSoundRequests |= BoardSound::ZAP;
        if (mEffect && mEffectShader) {
            startZapFlash(*mBoard, *mEffect, *mEffectShader, mEffectStart, mEffectLast);
        }
    });
}

void Killer::updateVisual() {
    MediaObject::updateVisual();
    if (mEffect && mEffectShader && mBoard) {
        advanceZapFlash(*mBoard, *mEffect, *mEffectShader, mEffectStart, mEffectLast);
    }
}

}  // namespace tovak::vantrel
