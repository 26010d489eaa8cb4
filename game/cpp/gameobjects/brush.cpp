/*
 * Paint brush tile: a floor piece that recolours live items crossing it and plays a coloured
 * flash. attach builds the picture and the flash primitive. checkShadowH scans the crossing pieces
 * and starts the flash after a successful repaint, and updateVisual fades the flash and then hides
 * it.
 */
#include "game/cpp/gameobjects/brush.h"

#include "game/cpp/gameobjects/shadowflash.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

// -99999 puts the flash start far in the past, so no flash is running until a repaint sets the
// time.
Brush::Brush(int colour) : mPaintColor(colour), mEffectLast(-99999.0f), mEffectStart(-99999.0f) {}
Brush::~Brush() {}

geom::float4 Brush::paintColour() const {
    // Colours outside 0..COLOURS-1, or a missing catalogue, fall back to opaque white.
    if (g_media && mPaintColor >= 0 && mPaintColor < GameObjectCode::COLOURS) {
        return g_media->mItemColours[mPaintColor];
    }
    return geom::float4{{1.0f, 1.0f, 1.0f, 1.0f}};
}

void Brush::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    attachPicture(board, position, tilePictureShader(*board, mType));
    // buildShadowFlash fills mEffect and mEffectShader; either may stay null, which the later
    // steps check.
    buildShadowFlash(*board, position, MediaShader::TEXTURE_NEAREST_ALPHA_COLOR, mEffect, mEffectShader);
    if (mEffectShader) {
        setFlashColour(*mEffectShader, paintColour());
        if (g_media) {
            setFlashTexture(*mEffectShader, g_media->mBlatTexture.get());
        }
    }
    mEffectStart = -99999.0f;
}

void Brush::getHelpText() {
    mHelpText =
        "     Paint Brush     \n                     \n     Since the color \n     of a pest is so \n"
        "important, it could  \nbe helpful to paint a\npest a new color.    \nHere's the brush that\n"
        "can do it!  Move any \npest over it and the \npest's color will    \nchange to the color  \n"
        "of the brush.        \nA paint brush will   \nnever run out of     \npaint.               ";
}

void Brush::checkShadowH() {
    forEachCrossingPiece([this](GameObject* p) {
        // Skips pieces with a negative colour, items that are not alive and items already of the
        // brush's colour, so only a real change plays the sound and flash.
        if (p->mColor < 0 || p->mItemState != ITEM_ALIVE || p->mColor == mPaintColor) {
            return;
        }
        p->setColor(mPaintColor);
        // A colour the item cannot take (8 or 9) leaves it as it was.
        if (p->mColor != mPaintColor) {
            return;
        }
        mBoard->mSoundRequests |= BoardSound::BLOOP;
        if (!(mBoard->mFlags & OPTION_NO_ANIMATIONS) && mEffect) {
            // start anchors the fade; last lets updateVisual measure the time that passes while
            // the board is frozen.
            mEffectLast = mEffectStart = float(GameBoard::now());
            mEffect->setVisible(true);
        }
    });
}

void Brush::updateVisual() {
    MediaObject::updateVisual();
    if (!mEffect || !mEffect->isVisible() || !mBoard) {
        return;
    }
    const float now = float(GameBoard::now());
    // While the board is frozen, the start moves forward by the elapsed time, so the fade holds
    // still.
    if (mBoard->isFrozen()) {
        mEffectStart += now - mEffectLast;
    }
    const float d = 10.0f * FOUR_TICKS;
    const float e = now - mEffectStart;
    if (e > d) {
        mEffect->setVisible(false);
    } else if (mEffectShader) {
        geom::float4 colour = paintColour();
        // Alpha falls from 1 at e = 0 to 0 at e = d/2; e.g. e = d/4 gives 0.5. The flash is hidden
        // once e passes d.
        colour.v[3] = 1.0f - 2.0f * e / d;
        setFlashColour(*mEffectShader, colour);
    }
    mEffectLast = now;
}

}  // namespace tovak::vantrel
