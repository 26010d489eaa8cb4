/*
 * Attaches the go-forward hive button, whose presses send COMMAND_GO to every bee and count a
 * move.
 */
#include "game/cpp/gameobjects/goforwardhivebutton.h"

#include "game/cpp/gameobjects/hiveitem.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

GoForwardHiveButton::GoForwardHiveButton() {}
GoForwardHiveButton::~GoForwardHiveButton() {}

void GoForwardHiveButton::attach(GameBoard* board, const BoardPoint& position) {
    init(board, position, HiveItem::COMMAND_GO);
    // Must come after init, which resets mCountsMove to false.
    mCountsMove = true;
    mPressedPicture = g_media ? g_media->mHiveButtonDownShader : ref<engine::video::shader::IndirectShader>();
}

}  // namespace tovak::vantrel
