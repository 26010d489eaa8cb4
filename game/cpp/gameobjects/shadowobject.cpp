#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

ShadowObject::ShadowObject() : mOwner(nullptr) {}
ShadowObject::~ShadowObject() {}

void ShadowObject::checkShadowV() { checkShadowH(); }

void ShadowObject::checkShadowH() {}

void ShadowObject::attach() {
    mOwner = dynamic_cast<GameObject*>(this);
    if (!mOwner) {
        throwClassCastException("GameObject");
    }
    mOwner->mFlags |= GameObject::SHADOW;
    mOwner->setCollidable(false);
    GameBoard* board = mOwner->mBoard;
    board->addUpdatePhase(6, this, [this] { checkShadowV(); });
    board->addUpdatePhase(13, this, [this] { checkShadowH(); });
}

}  // namespace tovak::vantrel
