/*
 * Gives a floor tile its shadow role. attach turns the owning piece into a non-collidable SHADOW
 * piece and registers the two check slots as board update phases. Those checks do nothing unless a
 * subclass overrides checkShadowH. tilePictureShader fetches the picture shader that all tiles of
 * one permuted code share from the media catalogue.
 */
#include "game/cpp/gameobjects/shadowobject.h"

#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

ShadowObject::ShadowObject() : mOwner(nullptr) {}
ShadowObject::~ShadowObject() {}

void ShadowObject::checkShadowV() { checkShadowH(); }

void ShadowObject::checkShadowH() {}

void ShadowObject::attach() {
    // The cast through the virtual IObject base reaches the whole piece; a mixin outside a
    // GameObject throws.
    mOwner = dynamic_cast<GameObject*>(this);
    if (!mOwner) {
        throwClassCastException("GameObject");
    }
    mOwner->mFlags |= GameObject::SHADOW;
    mOwner->setCollidable(false);
    GameBoard* board = mOwner->mBoard;
    board->addUpdatePhase<&ShadowObject::checkShadowV>(Phase::SHADOW_V, this);
    board->addUpdatePhase<&ShadowObject::checkShadowH>(Phase::SHADOW_H, this);
}

ref<engine::video::shader::IndirectShader> tilePictureShader(const GameBoard& board, int code) {
    if (!g_media) {
        return ref<engine::video::shader::IndirectShader>();
    }
    // Looked up by permuted code, so two type codes that permute to the same value share one
    // shader.
    auto found = g_media->mObjectShaders.find(board.permutedTypeCode(code));
    return found == g_media->mObjectShaders.end() ? ref<engine::video::shader::IndirectShader>() : found->second;
}

}  // namespace tovak::vantrel
