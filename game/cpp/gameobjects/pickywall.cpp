/*
 * Implements the magic wall's glow. setGlow writes the wall's permuted translucent colour with a
 * chosen alpha into its ShaderParameter and overrides the shader's colour template parameter with
 * it. flash stamps the current time with a TEN_TICKS duration and jumps to alpha 1, and place
 * fades linearly back to the rest alpha over that duration. blocks and onBump call flash, and
 * blocks also gates the buzz through mBlinkCount.
 */
#include "game/cpp/gameobjects/pickywall.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using namespace engine::video::shader;

PickyWall::PickyWall(int colour)
    : mWallColor(colour), mBlinkCount(0), mCollisionTime(-100.0f), mFlashDuration(0.001f) {}

PickyWall::~PickyWall() {}

float PickyWall::restAlpha() { return g_media ? g_media->mTranslucentAlpha : DEFAULT_REST_ALPHA; }

void PickyWall::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    attachPicture(board, position, pictureShaderInstance());
    setCollidable(true);
    setLevels(10000);
    mFlags |= SHADOW;
    mPassColor = mWallColor;
    mCollisionTime = -100.0f;
    mFlashDuration = 0.001f;
    // Each attach makes a fresh parameter, which setGlow then fills.
    mGlowParameter = ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float4));
    mBlinkCount = 0;
    setGlow(restAlpha());
}

void PickyWall::setGlow(float alpha) {
    // White is the fallback when there is no catalogue or board; the alpha is overwritten below in
    // either case.
    geom::float4 c{{1.0f, 1.0f, 1.0f, alpha}};
    if (g_media && mBoard) {
        c = g_media->mTranslucentColours[mBoard->permutedColour(mWallColor)];
    }
    c.v[3] = alpha;
    mGlowParameter->setValue(ShaderValue(c));
    // The override is set only when the shader has a target to apply it to.
    if (g_media && mShader && mShader->target) {
        mShader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], mGlowParameter);
    }
}

float PickyWall::glowAlpha() const {
    if (!mGlowParameter || !mGlowParameter->isStaticValue()) {
        return 0.0f;
    }
    return mGlowParameter->getStaticValue().getFloat4().v[3];
}

void PickyWall::flash() {
    mCollisionTime = float(GameBoard::now());
    mFlashDuration = TEN_TICKS;
    setGlow(1.0f);
}

bool PickyWall::blocks(int level, int direction, GameObject* mover, bool report) {
    const bool blocked = GameObject::blocks(level, direction, mover, report);
    if (blocked && report) {
        flash();
        // Buzzes only when the count is 0. A refusal sets the count to 2 and each place lowers it,
        // so after one place the count is 1 and a second refusal resets it to 2 without buzzing.
        if (mBlinkCount == 0 && mBoard) {
            mBoard->mSoundRequests |= BoardSound::BUZZ;
        }
        mBlinkCount = 2;
    }
    return blocked;
}

void PickyWall::onBump(GameObject*, int, int) { flash(); }

void PickyWall::place() {
    if (!isOnBoard()) {
        return;
    }
    MediaObject::place();
    const float now = float(GameBoard::now());
    const float f = (now - mCollisionTime) / mFlashDuration;
    if (f < 0.0f) {
        TE_NOTREACHED("now (%f) < mCollisionTime (%f) in PickyWall::update_MEDIA_UPDATE()", double(now),
                      double(mCollisionTime));
    }
    const float rest = restAlpha();
    // With a rest alpha of 0.4 and f = 0.5, the alpha is 0.5 × (0.4 − 1) + 1 = 0.7. From f = 1
    // onward it is the rest alpha.
    setGlow(f >= 1.0f ? rest : f * (rest - 1.0f) + 1.0f);
    if (mBlinkCount > 0) {
        mBlinkCount -= 1;
    }
}

void PickyWall::takeFocus() {
    mFlags |= FOCUSED;
    showInfo();
}

void PickyWall::showInfo() {
    if (!mBoard) {
        return;
    }
    mBoard->setInfoPicture(mShader, false);
    mBoard->setInfoText(mHelpText);
    // If the panel already shows this type code, it passes false. Otherwise it records the type
    // and passes true.
    if (mBoard->mInfoTypeCode == mType) {
        mBoard->showInfoPanel(false);
    } else {
        mBoard->mInfoTypeCode = mType;
        mBoard->showInfoPanel(true);
    }
}

void PickyWall::reportState(StateReport& out) const { out.field("glow", double(glowAlpha())); }

void PickyWall::getHelpText() {
    mHelpText =
        "     Magic Wall      \n                     \n     This wall works \n     just like a     \n"
        "normal wall with one \nexception.           \n                     \nPests that are the   \n"
        "same color as this   \nmagical wall can pass\nthrough it as though \nit weren't there.    \n"
        "If anything else even\ntries to pass, this  \nwall will light up in\nobjection.           ";
}

}  // namespace tovak::vantrel
