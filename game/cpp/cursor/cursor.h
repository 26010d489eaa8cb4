// Cursor: turns the mouse into a board position, marks the piece under it,
// and starts and ends the player's drags. It draws a square whose colour
// tells what a click would do: red (0) nothing selectable under it, yellow
// (1) the button held over nothing selectable, green (2) a selectable piece
// under it, white (3) a piece being dragged.
//
// mTarget is the board position under the pointer; mPosition is where the
// square is drawn and the highlight searched (the dragged piece's position
// during a drag). The board updates the cursor every frame it is not frozen.
// The cursor holds its board through a plain pointer.
#pragma once

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/gameboard/board_geometry.h"
#include "game/cpp/media/media.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

class GameBoard;
class GameObject;
class MediaObject;

class Cursor : public SimpleIObject {
public:
    static constexpr int LISTENERS = MediaInput::COUNT;

    Cursor();
    ~Cursor() override;

    void initMedia(GameBoard* board);
    void update();
    void stopDrag();
    void clearInputs();

    // The board coordinate an axis value of the pointer gives at an
    // orientation: for the x-axis, target x at 0 and 1, y at 2 and 3; for
    // the y-axis, y at 0 and 1, x at 2 and 3.
    static float fromXAxis(int orientation, float value);
    static float fromYAxis(int orientation, float value);

    ref<engine::input_multiplexer::Listener> mListeners[LISTENERS];
    BoardPoint mPosition;
    BoardPoint mTarget;
    ref<engine::video::ISimple3DPrimitive> mEntity;
    ref<engine::video::shader::IndirectShader> mShader;
    geom::matrix mTransform;
    GameBoard* mBoard;  // not counted
    int mState;
    ref<engine::video::shader::ShaderParameter> mStateColours[4];
    bool mButtonHeld;
    bool mDragging;
    bool mFollowPicture;
    ref<GameObject> mHighlighted;
    ref<MediaObject> mDraggedPicture;

private:
    // The piece the drag follows; null while the select that starts the
    // drag runs, so that an update from inside it follows nothing.
    GameObject* mDragged;
    bool dialogHolds() const;
};

}  // namespace tovak::vantrel
