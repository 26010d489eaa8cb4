// HiveItem, the bee (type codes 126 to 133): a pest that the hive buttons
// steer. A button's command bits reach every bee (GameBoard::commandBees,
// addCommandBits); in its next tick a bee turns on at most one turn command
// (turn around before turn left before turn right; the others are lost) and
// moves one cell along its heading on COMMAND_GO: one step in the move phase
// that covers the heading's axis, after which its velocity carries it to the
// next cell boundary. Redirectors turn it too.
//
// Its levels follow the heading in the fixup phases: mLevelAlong (80) on the
// axis of its heading, mLevelAcross (90) on the other. Two bees that meet
// head-on at the same level swap headings and both go again, so that they
// turn back and move off. The board's reset gives a bee its first heading
// from the last letter of its cell name (applyCellName).
#pragma once

#include <string>

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class HiveItem : public MobileObject, public Item {
public:
    // mCommandBits.
    static constexpr uint32_t COMMAND_GO = 0x1;
    static constexpr uint32_t COMMAND_TURN_LEFT = 0x2;
    static constexpr uint32_t COMMAND_TURN_RIGHT = 0x4;
    static constexpr uint32_t COMMAND_TURN_AROUND = 0x8;
    static constexpr uint32_t TURN_COMMANDS = COMMAND_TURN_LEFT | COMMAND_TURN_RIGHT | COMMAND_TURN_AROUND;

    explicit HiveItem(int colour);
    ~HiveItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void onBump(GameObject* other, int direction, int level) override;
    void updateHeading() override;
    void fixupY() override;
    void fixupX() override;
    void setColor(int colour) override;
    void getHelpText() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;
    void markToDie(bool fromColor) override;

    HiveItem* asHiveItem() override { return this; }
    // The first heading from the cell name's last letter.
    void applyCellName(const std::string& name) override;
    void addCommandBits(uint32_t bits) override { mCommandBits |= bits; }

    // The heading after a turn command (one of the COMMAND_TURN bits).
    static int turnedHeading(int heading, uint32_t command);
    static int oppositeHeading(int heading);

    int mLevelAlong;
    int mLevelAcross;

private:
    void move(bool vertical);
};

}  // namespace tovak::vantrel
