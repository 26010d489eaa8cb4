/*
 * Builds and drives a tile's flash: a square sprite in the board's piece group, drawn with its own
 * instance of a template shader whose texture and colour parameters are overridden.
 * buildShadowFlash runs first and fills the effect and shader references that the other calls
 * take. startZapFlash shows the sprite and stamps both caller-owned times. advanceZapFlash, called
 * once per update with the same two floats, swaps textures at a third and two thirds of FOUR_TICKS
 * and hides the sprite after that.
 */
#include "game/cpp/gameobjects/shadowflash.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

void buildShadowFlash(GameBoard& board, const BoardPoint& position, int templateShader, ref<ISimple3DPrimitive>& effect,
                      ref<IndirectShader>& effectShader) {
    effect = createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, 0.625f));
    // Without media or a loaded template shader, effectShader keeps whatever it held, and the
    // sprite is then drawn without setShader below.
    if (g_media && g_media->mShaders[templateShader]) {
        effectShader = g_media->mShaders[templateShader]->instantiate();
    }
    if (board.getPieceGroup()) {
        board.getPieceGroup()->add(effect);
    }
    // Stays hidden until startZapFlash shows it.
    effect->setVisible(false);
    // Scaled by 1.6 about the origin, then moved by (x - 0.3, y - 0.3): the
    // unit square becomes 1.6 cells wide around the tile's square.
    geom::matrix scale, move, transform;
    scale.setScale(geom::float3{{1.6f, 1.6f, 1.0f}});
    move.setTranslation(geom::float3{{position.x - 0.3f, position.y - 0.3f, 0.0f}});
    // For a tile at x = 3 the scaled square covers 0 to 1.6 and is then moved by 2.7, so it spans
    // 2.7 to 4.3, centred on 3.5, the middle of cell 3 to 4.
    transform.multiply(move, scale);
    effect->setTransform(transform);
    if (effectShader) {
        effect->setShader(effectShader);
    }
    effect->setDrawOrder(getOrderOffset("shadow_effect"));
}

// Each call installs a fresh static parameter, replacing the earlier texture override of this
// instance.
void setFlashTexture(IndirectShader& effectShader, ITexture* texture) {
    if (!g_media || !effectShader.target) {
        return;
    }
    effectShader.target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE],
                                                ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture))));
}

void setFlashColour(IndirectShader& effectShader, const geom::float4& colour) {
    if (!g_media || !effectShader.target) {
        return;
    }
    ShaderParameterOverrider& overrider = *effectShader.target->overrider;
    const ref<ShaderParameter>& templ = g_media->mTemplateParams[TemplateParam::COLOUR];
    // A running flash changes its colour every frame: the override made for
    // it takes the new value.
    if (ShaderParameter* current = overrider.getOverride(templ.get())) {
        // Only a static float4 override can take the value in place; any other kind is replaced
        // through setOverride below.
        if (current->isStaticValue() && current->getValueType() == ShaderValueType::float4) {
            current->setValue(ShaderValue(colour));
            return;
        }
    }
    overrider.setOverride(templ, ref<ShaderParameter>(new ShaderParameter(ShaderValue(colour))));
}

void startZapFlash(GameBoard& board, ISimple3DPrimitive& effect, IndirectShader& effectShader, float& effectStart,
                   float& effectLast) {
    if (board.mFlags & OPTION_NO_ANIMATIONS) {
        return;
    }
    if (g_media) {
        setFlashTexture(effectShader, g_media->mZap1Texture.get());
    }
    // Both times start equal, so the first advance sees p = 0, below both thresholds, and both
    // later texture switches remain possible. A restart also puts zap1 back.
    effectStart = effectLast = float(GameBoard::now());
    effect.setVisible(true);
}

void advanceZapFlash(GameBoard& board, ISimple3DPrimitive& effect, IndirectShader& effectShader, float& effectStart,
                     float& effectLast) {
    if (!effect.isVisible()) {
        return;
    }
    if (board.mFlags & OPTION_NO_ANIMATIONS) {
        effectStart = effectLast = -999.0f;
        effect.setVisible(false);
    }
    const float now = float(GameBoard::now());
    if (board.isFrozen()) {
        // Moving the start by the time since the last update keeps the elapsed time e unchanged,
        // so the flash pauses.
        effectStart += now - effectLast;
    }
    const float f = FOUR_TICKS;
    const float e = now - effectStart;
    const float p = effectLast - effectStart;
    // p is the elapsed time at the previous update and e the elapsed time now, so a texture
    // changes only on the update that crosses its boundary. If one update jumps from p below f/3
    // straight to e at or past 2f/3, the middle branch fails and zap3 is set at once, skipping
    // zap2.
    if (e > f) {
        effect.setVisible(false);
    } else if (f / 3.0f <= e && e < 2.0f * f / 3.0f && p < f / 3.0f) {
        if (g_media) {
            setFlashTexture(effectShader, g_media->mZap2Texture.get());
        }
    } else if (e >= 2.0f * f / 3.0f && p < 2.0f * f / 3.0f) {
        if (g_media) {
            setFlashTexture(effectShader, g_media->mZap3Texture.get());
        }
    }
    // Recorded so that the next update's p is this update's e.
    effectLast = now;
}

}  // namespace tovak::vantrel
