/*
 * Implements the shared hive button. init attaches it as a selectable, wall-level piece with its
 * command. select sends that command to the board's bees and may count a move, and deselect
 * restores the catalogue picture. Each press and release plays a click unless the board is muted.
 */
#include "game/cpp/gameobjects/hivebutton.h"

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using engine::video::shader::IndirectShader;

HiveButton::HiveButton() : mCommand(0), mCountsMove(false) {}
HiveButton::~HiveButton() {}

ref<IndirectShader> HiveButton::upPicture() const {
    if (!g_media) {
        return ref<IndirectShader>();
    }
    // Looks the picture up by type code, so every button of a kind shares it; an unknown code or
    // missing media gives an empty reference.
    auto found = g_media->mObjectShaders.find(mType);
    return found == g_media->mObjectShaders.end() ? ref<IndirectShader>() : found->second;
}

void HiveButton::init(GameBoard* board, const BoardPoint& position, int command) {
    TE_TRACE_SCOPE();
    GameObject::attach(board, position);
    attachPicture(board, position, upPicture());
    setCollidable(true);
    setLevels(10000);
    mFlags |= SELECTABLE | SHADOW;
    mCommand = command;
    // Cleared here, so a kind that counts moves must set mCountsMove after calling init.
    mCountsMove = false;
}

void HiveButton::playClick(int mediaSound) const {
    // A muted board, no media or an unloaded sound means no click.
    if ((mBoard->mFlags & OPTION_MUTE) || !g_media || !g_media->mSounds[mediaSound]) {
        return;
    }
    ref<engine::sound::IChannel> channel = g_media->mSounds[mediaSound]->play();
    (void)channel;
}

void HiveButton::select() {
    GameBoard* board = mBoard;
    if (board->mCursor) {
        board->mCursor->update();
    }
    if (mPressedPicture) {
        setShader(mPressedPicture);
    }
    GameObject::select();
    // Bees only store these bits; they turn and move in their next tick.
    board->commandBees(uint32_t(mCommand));
    if (mCountsMove) {
        board->addMove();
    }
    playClick(MediaSound::CLICK_DOWN);
}

void HiveButton::deselect() {
    GameBoard* board = mBoard;
    if (board->mCursor) {
        board->mCursor->update();
    }
    if (ref<IndirectShader> up = upPicture()) {
        setShader(up);
    }
    GameObject::deselect();
    playClick(MediaSound::CLICK_UP);
}

void HiveButton::getHelpText() {
    mHelpText =
        "     Bee Button      \n                     \n     Click on this   \n     button to steer \n"
        "every bee on the     \nboard at once.  The  \ngo button sends each \nbee one cell ahead   \n"
        "and counts as a move.\nThe turn buttons turn\nthe bees left, right \nor around without a  \n"
        "move.  A bee that    \ngets two turns at    \nonce obeys only one. \n                     ";
}

}  // namespace tovak::vantrel
