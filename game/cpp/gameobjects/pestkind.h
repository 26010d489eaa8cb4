// What the eight pest kinds share: their codes and colours, fixed
// parameters, picture lists and help texts, and the steps every pest class
// takes to attach, recolour and show a picture.
//
// A pest class (FallingObject or MobileObject, Item, perhaps a drag mixin)
// attaches in this order:
//     <Base>::attach(board, position);
//     pest::attachPicture(*this, board, position);
//     <drag set-up, if any>;
//     attachItem();
//     pest::applyKind(*this, kind);
// its setColor calls pest::setColor(*this, kind, colour), its getHelpText
// sets mHelpText = kind.helpText, and its updateAnimationFrame picks a
// picture index of the kind's list and calls pest::showPicture.
#pragma once

#include <cstdint>

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

struct PestKind {
    int baseCode;           // type code of colour 0; the kind has base .. base + 7
    const char* title;      // the help text's title
    int level;              // all five blocking levels
    uint32_t mobility;      // mMobility after attach
    bool rotatesWithBoard;  // ROTATES_WITH_BOARD
    bool redirectable;      // mStupidInfo.mFollowsRedirectors
    float headingAngle;     // start of mAngleFrom, mAngle and mAngleTo
    float extraRotation;    // mExtraRotation
    int frameCount;
    int targetFrame;        // -1: no rest frame
    float frameRate;        // frames a second at normal speed
    float dyingRate;        // mFrameRate once marked to die; 0 keeps it
    const char* helpText;   // 16 lines of 21 characters (the grub's 15)
};

// The kinds by base code: 94 ant, 102 ladybug, 110 cockroach, 118 mosquito,
// 126 bee, 134 caterpillar, 142 snail, 150 grub. Another code throws
// InvalidArgumentException.
const PestKind& pestKind(int baseCode);
// The kind whose eight codes hold the type code, or null.
const PestKind* findPestKind(int typeCode);

namespace pest {

// Step 2 of a pest's attach: the picture with a new instance of the
// catalogue's shader for the permuted type code.
void attachPicture(MediaObject& self, GameBoard* board, const BoardPoint& position);
// Steps 5 to 7: the fixed parameters, collidable, levels and mobility.
void applyKind(MobileObject& self, const PestKind& kind);
// A colour 0..7 other than the current one: mColor, the type code and a new
// picture shader; anything else is ignored.
void setColor(MediaObject& self, const PestKind& kind, int colour);
// Shows picture index of the kind's list.
void showPicture(Item& item, const PestKind& kind, int pictureIndex);

}  // namespace pest
}  // namespace tovak::vantrel
