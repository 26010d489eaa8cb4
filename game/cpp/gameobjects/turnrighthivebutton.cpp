/*
 * Sets up the hive button that sends HiveItem::COMMAND_TURN_RIGHT. init gets the board, position
 * and command, and without media the pressed picture stays null.
 */
#include "game/cpp/gameobjects/turnrighthivebutton.h"

#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

TurnRightHiveButton::TurnRightHiveButton() {}
TurnRightHiveButton::~TurnRightHiveButton() {}

void TurnRightHiveButton::attach(GameBoard* board, const BoardPoint& position) {
    init(board, position, HiveItem::COMMAND_TURN_RIGHT);
    mPressedPicture = g_media ? g_media->mTurnRightHiveButtonDownShader : ref<engine::video::shader::IndirectShader>();
}

}  // namespace tovak::vantrel
