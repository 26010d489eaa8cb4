// TeleportMediaManager: the flight of a piece through a teleporter, drawn as
// its picture broken into 8 x 8 small squares that fly from the entrance to
// the exit one after another. Each square starts at a random moment within
// the first 40 % of the flight and travels for 60 % of it, easing in and out
// twice; all have landed when the flight time is over.
//
// Its exit builds it once, at attach: 64 squares over the whole texture (for
// items) and 64 over 0.625 of it (for every other piece, as their pictures
// are drawn), in two groups under one root in the board's scene. A flight
// only points the chosen group at a new instance of the cargo's shader and
// moves the squares.
#pragma once

#include <cstdint>

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/gameboard/board_geometry.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

class GameBoard;
class MediaObject;

class TeleportMediaManager : public SimpleIObject {
public:
    static constexpr int SQUARES = 64;

    TeleportMediaManager();
    ~TeleportMediaManager() override;

    // Builds the squares and adds the (hidden) root to the board's scene.
    void build(GameBoard* board);
    // Starts a flight of the cargo's picture from one position to another.
    void start(const BoardPoint& from, const BoardPoint& to, float startTime, float duration, MediaObject* cargo);
    // Moves the squares for the time now (every frame while in transit and
    // the board is not frozen).
    void update(float now);
    // Empties and hides the root (every frame otherwise).
    void stop();

    BoardPoint mFrom;
    BoardPoint mTo;
    float mStart;
    float mLast;
    float mDuration;
    int32_t mOrder[SQUARES];
    ref<engine::video::EntityGroup> mRoot;
    ref<engine::video::EntityGroup> mItemSquares;
    ref<engine::video::EntityGroup> mPieceSquares;
    ref<engine::video::ISimple3DPrimitive> mItemSquare[SQUARES];
    ref<engine::video::ISimple3DPrimitive> mPieceSquare[SQUARES];
    ref<engine::video::shader::IndirectShader> mShader;
    ref<MediaObject> mCargo;

private:
    // The squares of the running flight (items or pieces).
    ref<engine::video::ISimple3DPrimitive>* mSquares;
    geom::matrix mTransform;
};

}  // namespace tovak::vantrel
