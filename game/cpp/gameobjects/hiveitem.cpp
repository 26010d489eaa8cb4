/*
 * Implements the bee. It stores command bits from the hive buttons and acts on at most one turn
 * bit in the heading phase. On COMMAND_GO it steps one cell in its move phases, and in the fixup
 * phases it sets its levels from its heading. A head-on bump with an opposite heading swaps the
 * two headings and sets COMMAND_GO on both. Dying bees stop moving and switch to the kind's dying
 * frame rate and pictures.
 */
#include "game/cpp/gameobjects/hiveitem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"
#include "game/cpp/gameobjects/stupiditem.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() { return pestKind(126); }

bool alongY(int heading) { return heading == orientation::north || heading == orientation::south; }
bool alongX(int heading) { return heading == orientation::east || heading == orientation::west; }
}  // namespace

HiveItem::HiveItem(int colour) : Item(colour), mLevelAlong(80), mLevelAcross(90) {}
HiveItem::~HiveItem() {}

void HiveItem::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachItem();
    pest::applyKind(*this, kind());
    mLevelAlong = 80;
    mLevelAcross = 90;
    mCommandBits = 0;
    // Heading west, angle pi/2 (the kind's heading angle), until the board
    // gives the heading of the cell name.
    mStupidInfo.mHeading = orientation::west;
}

void HiveItem::applyCellName(const std::string& name) {
    const char last = name.empty() ? '\0' : name.back();
    int heading;
    float turn;
    switch (last) {
        case 's': heading = orientation::south; turn = 0.0f; break;
        case 'w': heading = orientation::west; turn = 1.5707964f; break;
        case 'n': heading = orientation::north; turn = 3.1415927f; break;
        case 'e': heading = orientation::east; turn = 4.712389f; break;
        default: TE_NOTREACHED("HiveItem string didn't end in 'n', 's', 'e', or 'w': %s", name.c_str());
    }
    mStupidInfo.mHeading = heading;
    // Start, current and end angles are set together, so no turn is eased in. For example, a name
    // ending in 'w' gives heading west, angle pi/2 and a draw rotation of base plus pi/2.
    mStupidInfo.mAngleFrom = mStupidInfo.mAngle = mStupidInfo.mAngleTo = turn;
    mRotationFrom = mDrawRotation = mRotationTo = mBaseRotation + turn;
    setRotation(computeRotation());
}

int HiveItem::oppositeHeading(int heading) {
    switch (heading) {
        case orientation::north: return orientation::south;
        case orientation::south: return orientation::north;
        case orientation::east: return orientation::west;
        case orientation::west: return orientation::east;
        default: return orientation::none;
    }
}

int HiveItem::turnedHeading(int heading, uint32_t command) {
    if (heading < 0 || heading > 3) {
        return orientation::none;
    }
    // Indexed by heading north, south, east, west.
    static const int LEFT[4] = {orientation::west, orientation::east, orientation::north, orientation::south};
    static const int RIGHT[4] = {orientation::east, orientation::west, orientation::south, orientation::north};
    switch (command) {
        case COMMAND_TURN_LEFT: return LEFT[heading];
        case COMMAND_TURN_RIGHT: return RIGHT[heading];
        case COMMAND_TURN_AROUND: return oppositeHeading(heading);
        default: return heading;
    }
}

void HiveItem::updateHeading() {
    if (!isOnBoard()) {
        return;
    }
    if (mCommandBits & TURN_COMMANDS) {
        const int heading = mStupidInfo.mHeading;
        if (heading != orientation::none) {
            // Turn around wins over left, which wins over right; the rest are dropped with it
            // below. For example, heading north with left and right both set becomes west.
            for (uint32_t command : {COMMAND_TURN_AROUND, COMMAND_TURN_LEFT, COMMAND_TURN_RIGHT}) {
                if (mCommandBits & command) {
                    mStupidInfo.setNextHeading(turnedHeading(heading, command));
                    break;
                }
            }
        }
        // Turn bits are cleared even without a heading, so they never carry into a later tick;
        // COMMAND_GO stays for the move phases.
        mCommandBits &= ~TURN_COMMANDS;
    }
    GameObject::updateHeading();
}

// Along its heading's axis a bee gets level 80, across it 90. For example, heading north in the Y
// fixup gives 80 on all five levels.
void HiveItem::fixupY() { setLevels(alongY(mStupidInfo.mHeading) ? mLevelAlong : mLevelAcross); }

void HiveItem::fixupX() { setLevels(alongX(mStupidInfo.mHeading) ? mLevelAlong : mLevelAcross); }

void HiveItem::onBump(GameObject* other, int direction, int level) {
    (void)direction;
    // Only a bump at this bee's own level counts, and the other piece must head exactly opposite.
    if (!other || level != mLevels[0]) {
        return;
    }
    const int mine = mStupidInfo.mHeading;
    const int theirs = other->mStupidInfo.mHeading;
    if (mine == orientation::none || theirs != oppositeHeading(mine)) {
        return;
    }
    mStupidInfo.setNextHeading(theirs);
    other->mStupidInfo.setNextHeading(mine);
    mCommandBits |= COMMAND_GO;
    other->mCommandBits |= COMMAND_GO;
}

void HiveItem::move(bool vertical) {
    // Maps this phase to a board axis through verticalIsY, so stepAlongHeading acts only in the
    // phase covering the heading's axis.
    const bool axisIsY = vertical ? verticalIsY() : !verticalIsY();
    if ((mCommandBits & COMMAND_GO) && stepAlongHeading(*this, mStupidInfo.mHeading, axisIsY)) {
        // A successful step clears every command bit, GO included, and skips the ordinary velocity
        // update for this phase.
        mCommandBits = 0;
        return;
    }
    if (vertical) {
        MobileObject::updateV();
    } else {
        MobileObject::updateH();
    }
}

void HiveItem::updateV() {
    // A dying bee does not move in either phase.
    if (mItemState != ITEM_DYING) {
        move(true);
    }
}

void HiveItem::updateH() {
    if (mItemState != ITEM_DYING) {
        move(false);
    }
}

void HiveItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void HiveItem::getHelpText() { mHelpText = kind().helpText; }

void HiveItem::updateAnimationFrame() {
    if (!Item::mOwner) {
        return;
    }
    const int f = mFrame;
    if (f < 0 || f >= 8) {
        TE_NOTREACHED("HiveItem::updateAnimationFrame gave frame %d", int(f));
    }
    // Frames 0 to 7 pick among five pictures; dying uses the same pattern offset by 5.
    static const int PICTURES[8] = {0, 1, 2, 1, 0, 4, 3, 4};
    pest::showPicture(*this, kind(), PICTURES[f] + (isDyingForPicture() ? 5 : 0));
}

bool HiveItem::isAnimated() {
    // Horizontal velocity does not animate during or just after a teleport; vertical velocity and
    // dying always do.
    const bool teleporting = (mFlags & (TELEPORTING | WAS_TELEPORTING)) != 0;
    return (mVelocity.x != 0.0f && !teleporting) || mVelocity.y != 0.0f || mItemState == ITEM_DYING;
}

void HiveItem::markToDie(bool fromColor) {
    // Only the mark of a living bee sets the dying rate, so later marks leave it as it is.
    if (mItemState == ITEM_ALIVE) {
        mFrameRate = kind().dyingRate;
    }
    Item::markToDie(fromColor);
}

}  // namespace tovak::vantrel
