/*
 * Sets up the hive button that sends HiveItem::COMMAND_TURN_AROUND. init gets the board, position
 * and command, and without media the pressed picture stays null.
 */
#include "game/cpp/gameobjects/turnaroundhivebutton.h"

#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

TurnAroundHiveButton::TurnAroundHiveButton() {}
TurnAroundHiveButton::~TurnAroundHiveButton() {}

void TurnAroundHiveButton::attach(GameBoard* board, const BoardPoint& position) {
    init(board, position, HiveItem::COMMAND_TURN_AROUND);
    mPressedPicture = g_media ? g_media->mTurnAroundHiveButtonDownShader : ref<engine::video::shader::IndirectShader>();
}

}  // namespace tovak::vantrel
