/*
 * Draws a square cursor on a game board, moves it from pointer input, highlights the object under
 * it and drags selectable pieces. initMedia must run first: it builds the sprite, adds it to the
 * board's piece group, and creates the input listeners and the four state colours. Each update
 * reads all queued button and axis events, maps the axes to board coordinates using the board's
 * orientation, and places the sprite. It then picks the highlighted object, may start a drag, and
 * tints the sprite by mState. mTarget always tracks the pointer, while mPosition stops tracking it
 * during a drag and follows the dragged piece instead.
 */
#include "game/cpp/cursor/cursor.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

// Both the position and the target start at (-5, -5), off the 15 x 15 board, until the first axis
// event moves them.
Cursor::Cursor()
    : mPosition{-5.0f, -5.0f},
      mTarget{-5.0f, -5.0f},
      mBoard(nullptr),
      mState(0),
      mButtonHeld(false),
      mDragging(false),
      mFollowPicture(false),
      mDragged(nullptr) {
    mTransform.setIdentity();
}

Cursor::~Cursor() {}

// Maps an axis value to a board coordinate: s = (v + 2/3) * 7.5, so v = 0 gives s = 5. Orientation
// 0 (and anything above 2) then gives 4.5, and orientations 1 and 2 mirror it to 15 - 5 - 0.5 =
// 9.5.
float Cursor::fromXAxis(int o, float v) {
    const float s = (v + 2.0f / 3.0f) * 7.5f;
    switch (o) {
        case 0: return s - 0.5f;
        case 1: return 15.0f - s - 0.5f;
        case 2: return 15.0f - s - 0.5f;
        default: return s - 0.5f;
    }
}

// Same scale as fromXAxis, but with different offsets: v = 0 gives 7 for every orientation, and v
// = 1 (s = 12.5) gives 14.5 for orientations 0 and 2 and -0.5 for the others.
float Cursor::fromYAxis(int o, float v) {
    const float s = (v + 2.0f / 3.0f) * 7.5f;
    switch (o) {
        case 0: return s + 2.0f;
        case 1: return 15.0f - s - 3.0f;
        case 2: return s + 2.0f;
        default: return 15.0f - s - 3.0f;
    }
}

void Cursor::initMedia(GameBoard* board) {
    // The sprite is built at the origin, and only mTransform's translation moves it.
    mEntity = createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, 0.625f));
    mTransform.setTranslation(geom::float3{{mPosition.x, mPosition.y, 0.0f}});
    mEntity->setTransform(mTransform);
    mShader = g_media->mShaders[MediaShader::CURSOR]->instantiate();
    mEntity->setShader(mShader);
    mBoard = board;
    board->getPieceGroup()->add(mEntity);
    // One listener for each input index below LISTENERS, so mListeners can be indexed by
    // MediaInput values.
    for (int i = 0; i < LISTENERS; ++i) {
        mListeners[i] = g_media->mInputs[i]->createListener();
    }
    // Indexed by mState: 0 red (idle), 1 yellow (button held over nothing selectable), 2 green
    // (selectable piece highlighted), 3 white (drag started).
    const float colours[4][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        mStateColours[i] = ref<ShaderParameter>(new ShaderParameter(
            ShaderValue(geom::float4{{colours[i][0], colours[i][1], colours[i][2], colours[i][3]}})));
    }
    mDragging = false;
    mButtonHeld = false;
    mFollowPicture = false;
    mDragged = nullptr;
    mDraggedPicture = nullptr;
    mHighlighted = nullptr;
    mState = 0;
}

// Holds the cursor while a text dialog exists and either has no dismiss time yet (negative) or was
// dismissed less than half a second ago.
bool Cursor::dialogHolds() const {
    const GameBoard* b = mBoard;
    if (!b->mTextDialog) {
        return false;
    }
    return b->mDialogDismissTime < 0.0 || GameBoard::now() - b->mDialogDismissTime < 0.5;
}

void Cursor::update() {
    // Does nothing before initMedia or while a dialog holds, and leaves the events queued until
    // then.
    if (!mBoard || !mEntity || dialogHolds()) {
        return;
    }
    GameBoard* board = mBoard;
    // Keeps this cursor alive while a piece's select or deselect runs.
    ref<Cursor> self(this);

    // 1. The button: the last queued event counts.
    {
        Listener* l = mListeners[MediaInput::POINTER_BUTTON_0].get();
        bool any = false;
        float last = 0.0f;
        // Only the last queued button event counts: 1 is a press and -1 a release. A release
        // during a drag ends it and deselects the highlighted piece.
        while (engine::input::InputEvent* e = l->popEvent()) {
            any = true;
            last = e->value;
        }
        if (any) {
            const int v = int(last);
            if (v == 1) {
                mButtonHeld = true;
            } else if (v == -1) {
                mButtonHeld = false;
                if (mDragging) {
                    mDragging = false;
                    if (mHighlighted) {
                        ref<GameObject> piece = mHighlighted;
                        piece->deselect();
                    }
                    mDragged = nullptr;
                    mDraggedPicture = nullptr;
                }
            }
        }
    }
    // 2. The axes.
    const int o = board->mOrientation;
    while (engine::input::InputEvent* e = mListeners[MediaInput::POINTER_X].get()->popEvent()) {
        const float c = fromXAxis(o, e->value);
        float& target = (o == 0 || o == 1) ? mTarget.x : mTarget.y;
        target = c;
        if (!mDragging) {
            ((o == 0 || o == 1) ? mPosition.x : mPosition.y) = c;
        }
    }
    while (engine::input::InputEvent* e = mListeners[MediaInput::POINTER_Y].get()->popEvent()) {
        const float c = fromYAxis(o, e->value);
        float& target = (o == 0 || o == 1) ? mTarget.y : mTarget.x;
        target = c;
        if (!mDragging) {
            ((o == 0 || o == 1) ? mPosition.y : mPosition.x) = c;
        }
    }
    if (!mDragging) {
        mDragged = nullptr;
        mDraggedPicture = nullptr;
    }
    // 3. During a drag the square follows the piece.
    if (mDragging) {
        if (mFollowPicture && mDraggedPicture) {
            mPosition = mDraggedPicture->mDrawPosition;
        } else if (mDragged) {
            mPosition = mDragged->mPosition;
        }
    }
    // 4.
    mTransform.setTranslation(geom::float3{{mPosition.x, mPosition.y, 0.0f}});
    mEntity->setTransform(mTransform);
    // 5. The highlight.
    if (!(mDragging && mButtonHeld)) {
        mState = 0;
        GameObject* candidate = nullptr;
        const Bitset& hood = board->getHood(mPosition);
        // Only objects within 0.5 of the cursor on both axes qualify. The loop stops at the second
        // match: a selectable object beats a non-selectable one, and between equals the second
        // wins if it is collidable.
        for (int i = hood.findNext(0); i != -1; i = hood.findNext(i + 1)) {
            GameObject* p = board->mObjects[i].get();
            if (!p || std::fabs(p->mPosition.x - mPosition.x) >= 0.5f ||
                std::fabs(p->mPosition.y - mPosition.y) >= 0.5f) {
                continue;
            }
            if (!candidate) {
                candidate = p;
                continue;
            }
            const bool a = candidate->hasFlag(GameObject::SELECTABLE);
            const bool b = p->hasFlag(GameObject::SELECTABLE);
            if ((a != b && b) || (a == b && p->isCollidable())) {
                candidate = p;
            }
            break;
        }
        if (candidate) {
            // Focus moves only on a change: the old object drops focus before the new one takes
            // it.
            if (candidate != mHighlighted.get()) {
                ref<GameObject> previous = mHighlighted;
                ref<GameObject> next(candidate);
                if (previous) {
                    previous->dropFocus();
                }
                next->takeFocus();
                mHighlighted = next;
            }
            if (mHighlighted->hasFlag(GameObject::SELECTABLE)) {
                mState = 2;
            }
        }
    }
    // 6. A drag starts.
    if (mState == 2 && mButtonHeld && mHighlighted && mHighlighted->hasFlag(GameObject::SELECTABLE)) {
        ref<GameObject> piece = mHighlighted;
        mState = 3;
        mDragging = true;
        mDragged = nullptr;
        mDraggedPicture = nullptr;
        mFollowPicture = false;
        piece->select();
        // A piece without a picture (a board rotator) is selected all the
        // same; the square then follows its position.
        if (mDragging && (piece->mFlags & GameObject::SELECTED)) {
            mDragged = piece.get();
            mDraggedPicture = dynamic_cast<MediaObject*>(piece.get());
            mFollowPicture = bool(mDraggedPicture);
            mPosition = mDraggedPicture ? mDraggedPicture->mDrawPosition : piece->mPosition;
        }
    } else if (mState == 0 && mButtonHeld) {
        mState = 1;
    }
    // 7.
    mEntity->setVisible(true);
    // The state's colour is set as an override on this cursor's own shader instance.
    mShader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], mStateColours[mState]);
}

void Cursor::stopDrag() {
    mDragging = false;
    // The cursor snaps back to the latest pointer target that was recorded during the drag.
    mPosition = mTarget;
    mDragged = nullptr;
    mDraggedPicture = nullptr;
    mFollowPicture = false;
}

void Cursor::clearInputs() {
    for (ref<engine::input_multiplexer::Listener>& l : mListeners) {
        // Listeners are null before initMedia, so those are skipped.
        if (l) {
            l->clear();
        }
    }
}

}  // namespace tovak::vantrel
