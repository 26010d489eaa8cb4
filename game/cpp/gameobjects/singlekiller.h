// SingleKiller, the spider web (type code 8): a floor tile that catches the
// first live item crossing it (the one with the lowest board index in the
// scan); the item dies its normal death and the web leaves the board, so the
// other items of the scan walk on over its former cell.
#pragma once

#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class SingleKiller : public MediaObject, public ShadowObject {
public:
    SingleKiller();
    ~SingleKiller() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void getHelpText() override;
    void checkShadowH() override;
};

}  // namespace tovak::vantrel
