/*
 * Sets up the hive button that sends HiveItem::COMMAND_TURN_LEFT. init gets the board, position
 * and command, and without media the pressed picture stays null.
 */
#include "game/cpp/gameobjects/turnlefthivebutton.h"

#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

TurnLeftHiveButton::TurnLeftHiveButton() {}
TurnLeftHiveButton::~TurnLeftHiveButton() {}

void TurnLeftHiveButton::attach(GameBoard* board, const BoardPoint& position) {
    init(board, position, HiveItem::COMMAND_TURN_LEFT);
    mPressedPicture = g_media ? g_media->mTurnLeftHiveButtonDownShader : ref<engine::video::shader::IndirectShader>();
}

}  // namespace tovak::vantrel
