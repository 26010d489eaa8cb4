// The chooser every frame: pointer and escape input, hovering and clicks on
// levels, boards and medals, the level's text box and a board's result box,
// the camera with its zooms (which move the Game from state to state), the
// step back, and the intake of a board's completion entries.
#include "game/cpp/chooser/chooser.h"

#include <cmath>

#include "game/cpp/game/game.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

// Single-precision pi, shared by ease and the dialog fade below.
constexpr float PI = 3.1415927f;

// 0 at 0, 1 at 1, flat at both ends.
float ease(float t) { return (std::cos((1.0f - t) * PI) + 1.0f) / 2.0f; }

// With no Game the chooser acts as on the map: the map GUI is updated, the level GUIs are reset,
// and escape presses do nothing.
GameState::t gameState() { return g_game ? g_game->getState() : GameState::LEVEL_MAP; }

// A linear scan of the map's values for the one holding this component. With no match it returns a
// default key, a null ref, which the callers' if-initialisers test as false. Each pointer event
// therefore costs one pass over each map it checks.
template <class Map>
typename Map::key_type findByComponent(const Map& map, Component* component) {
    for (const auto& entry : map) {
        if (entry.second.get() == component) {
            return entry.first;
        }
    }
    return typename Map::key_type();
}

}  // namespace

// A fade start of -1 means no fade has started. isDialogShown counts a present dialog as shown
// exactly when the value is -1.
Chooser::Chooser()
    : mZoomStartTime(0.0f),
      mDialogFadeStart(-1.0f),
      mLevelJustCompleted(false),
      mAutoZoom(false),
      mIgnoreKeyboard(false),
      mShowDescriptions(false),
      mModal(false),
      mMute(false) {}

Chooser::~Chooser() {}

// Every chooser time comes from the engine's last update time, so all calls within one frame see
// the same moment. With no engine the time is 0.
float Chooser::now() const {
    return engine::gEngineInstance ? engine::gEngineInstance->getLastUpdateTime() : 0.0f;
}

// Outside the map with a current level, the view spans that level's size. Otherwise it spans the
// map size, or 1 when no level data is loaded.
float Chooser::viewSize() const {
    if (gameState() != GameState::LEVEL_MAP && mCurrentLevel) {
        return mCurrentLevel->mSize;
    }
    return mLevelData ? mLevelData->mMapSize : 1.0f;
}

void Chooser::pointerToViewX(engine::input::InputEvent* event) {
    // The x value -0.6666667 gives 0 and 1.3333333 gives the whole view. With a view of 600, a
    // value of 0 gives (0.6666667) * 0.5 * 600 = 200.
    event->value = (event->value + 0.6666667f) * 0.5f * viewSize();
}

void Chooser::pointerToViewY(engine::input::InputEvent* event) {
    // The y values -1 to 1 map onto 0 to the view size. With a view of 600, a value of 0 gives
    // 300.
    event->value = (event->value + 1.0f) * 0.5f * viewSize();
}

bool Chooser::isDialogShown() const { return mDialog && mDialogFadeStart == -1.0f; }

// Only detaches the dialog's group from the current level's group; mDialog itself stays set.
// Nothing happens without a dialog, without a current level, or when that level has no group.
void Chooser::takeDialogOutOfLevel() {
    if (!mDialog || !mCurrentLevel) {
        return;
    }
    auto group = mLevelGroups.find(mCurrentLevel);
    if (group != mLevelGroups.end()) {
        group->second->remove(mDialog->mGroup.get());
    }
}

// Muting silences everything, and a null sample in the media table is skipped.
void Chooser::playSound(int mediaSound) const {
    if (mMute) {
        return;
    }
    const ref<ISoundSample>& sample = g_media->mSounds[mediaSound];
    if (sample) {
        sample->play();
    }
}

void Chooser::update() {
    TE_PROFILE_SECTION("Chooser::update");
    const GameState::t state = gameState();
    // The map GUI takes input only on the map. In every other state it is reset, so it holds no
    // half-made hover or press.
    if (state == GameState::LEVEL_MAP) {
        mMapGui->update();
    } else {
        mMapGui->reset(true);
    }
    // While modal, queued dismiss and escape presses are dropped, so none of them acts.
    if (mModal) {
        mDismissListener->clear();
        mEscapeListener->clear();
    }
    // The state is read again rather than reusing state, because the map GUI's update may have run
    // onClick, which moves the Game to ZOOM_TO_LEVEL.
    if (gameState() != GameState::LEVEL_VIEW) {
        for (const auto& gui : mLevelGuis) {
            gui.second->reset(true);
        }
    } else if (mLevelJustCompleted) {
        // The flag is set by addCompletionEntry and is consumed here once. With auto zoom the
        // chooser then steps back toward the map. The level GUI is not updated in this frame.
        mLevelJustCompleted = false;
        if (mAutoZoom) {
            back();
        }
    } else if (isDialogShown()) {
        // Any press with a positive value starts the fade. Several presses in one frame all set
        // the same now(). While the dialog is shown, the level GUI is reset instead of updated, so
        // clicks pass only to the dialog.
        while (mDismissListener->getEventCount() > 0) {
            engine::input::InputEvent* e = mDismissListener->popEvent();
            if (e && e->value > 0.0f) {
                mDialogFadeStart = now();
            }
        }
        mLevelGuis[mCurrentLevel]->reset(false);
    } else {
        // Keep the GUI: a click may leave the level view and release nothing
        // the GUI still walks.
        ref<GuiRoot> gui = mLevelGuis[mCurrentLevel];
        gui->update();
    }
    // Escape events are always drained, so presses from other states never pile up. They act only
    // in the level view and when the keyboard is not ignored.
    while (mEscapeListener->getEventCount() > 0) {
        engine::input::InputEvent* e = mEscapeListener->popEvent();
        if (e && e->value > 0.0f && !mIgnoreKeyboard && gameState() == GameState::LEVEL_VIEW) {
            g_game->onMenuButton(Menu::BUTTON::BACK);
        }
    }
    // The camera runs last, so a state set earlier in this frame is drawn in this same frame.
    updateCamera();
}

void Chooser::back() {
    const GameState::t state = gameState();
    // In any other state, a zoom among them, the step back does nothing. Setting mZoomStartTime
    // restarts the clock that updateCamera reads.
    if (state == GameState::LEVEL_VIEW) {
        if (!mModal) {
            g_game->setState(GameState::ZOOM_TO_MAP);
            mZoomStartTime = now();
        }
    } else if (state == GameState::PLAYING) {
        g_game->setState(GameState::ZOOM_FROM_BOARD);
        mZoomStartTime = now();
        // Escape presses queued during play are dropped, so they do not act again once the level
        // view returns.
        mEscapeListener->clear();
    }
}

void Chooser::onClick(Component* component) {
    // Levels are tried first, then boards, then medals, and the first match wins. While a dialog
    // is shown or the chooser is modal, clicks are ignored.
    if (isDialogShown() || mModal) {
        return;
    }
    if (ref<Level> level = findByComponent(mLevelButtons, component)) {
        // An unavailable level only buzzes; the state and the current level stay as they were.
        if (!level->isAvailable(mCompletionData)) {
            playSound(MediaSound::BUZZ);
            return;
        }
        mCurrentLevel = level;
        mZoomStartTime = now();
        TE_LOG(INFO)("chooser: level '%s' chosen", level->mName.c_str());
        g_game->setState(GameState::ZOOM_TO_LEVEL);
        takeDialogOutOfLevel();
        return;
    }
    // The level's dialog is dropped here at once. For a level click, by contrast, it is dropped
    // when the zoom into the level ends.
    if (ref<Board> board = findByComponent(mBoardButtons, component)) {
        if (!board->isAvailable(mCompletionData)) {
            playSound(MediaSound::BUZZ);
            return;
        }
        mCurrentBoard = board;
        // The board's own level becomes current, so the zoom runs from that level's square to the
        // board.
        mCurrentLevel = ref<Level>(board->mLevel);
        mZoomStartTime = now();
        TE_LOG(INFO)("chooser: board '%s' chosen", board->getKey().c_str());
        g_game->setState(GameState::ZOOM_TO_BOARD);
        takeDialogOutOfLevel();
        mDialog = ref<Dialog>();
        return;
    }
    // A medal opens the board's result box only for a completed board and a current level. The
    // fade is reset to -1 so the box shows, and queued dismiss presses are cleared so an earlier
    // click does not close it at once.
    if (ref<Board> board = findByComponent(mBoardMedalButtons, component)) {
        if (!board->isCompleted(mCompletionData) || !mCurrentLevel) {
            return;
        }
        mDialogFadeStart = -1.0f;
        mDismissListener->clear();
        takeDialogOutOfLevel();
        mDialog = ref<Dialog>(new BoardCompletionStatusDialog(
            geom::float2{{mCurrentLevel->mPosition[0], mCurrentLevel->mPosition[1]}}, mCurrentLevel->mSize,
            mCompletionData, *board, 0));
        mLevelGroups[mCurrentLevel]->add(mDialog->mGroup);
    }
}

void Chooser::onHoverEnter(Component* component) {
    if (isDialogShown() || mModal) {
        return;
    }
    if (ref<Level> level = findByComponent(mLevelButtons, component)) {
        // The checks run in order of precedence: completed, then available, then not playable.
        if (level->isCompleted(mCompletionData)) {
            mLevelFrames[level]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_COMPLETE_HOVER]);
        } else if (level->isAvailable(mCompletionData)) {
            mLevelFrames[level]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_CANPLAY_HOVER]);
        } else {
            mLevelFrames[level]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_CANTPLAY]);
        }
    } else if (ref<Board> board = findByComponent(mBoardButtons, component)) {
        if (board->isCompleted(mCompletionData)) {
            mBoardFrames[board]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_COMPLETE_HOVER]);
        } else if (board->isAvailable(mCompletionData)) {
            mBoardFrames[board]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_CANPLAY_HOVER]);
        } else {
            mBoardFrames[board]->setShader(g_media->mShaders[MediaShader::CHOOSER_BORDER_CANTPLAY]);
        }
    } else if (ref<Board> medalBoard = findByComponent(mBoardMedalButtons, component)) {
        // Gold is checked before silver. A medal of a board that is neither gold nor completed
        // keeps its shader.
        if (medalBoard->isGold(mCompletionData, mGoldCompletionData)) {
            mBoardMedals[medalBoard]->setShader(g_media->mShaders[MediaShader::CHOOSER_GOLD_MEDAL_HOVER]);
        } else if (medalBoard->isCompleted(mCompletionData)) {
            mBoardMedals[medalBoard]->setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL_HOVER]);
        }
    }
}

void Chooser::onHoverLeave(Component* component) {
    if (isDialogShown() || mModal) {
        return;
    }
    // Hover leave restores the resting shader, which frameShader picks by the same two states that
    // the hover used.
    if (ref<Level> level = findByComponent(mLevelButtons, component)) {
        mLevelFrames[level]->setShader(
            frameShader(level->isCompleted(mCompletionData), level->isAvailable(mCompletionData)));
    } else if (ref<Board> board = findByComponent(mBoardButtons, component)) {
        mBoardFrames[board]->setShader(
            frameShader(board->isCompleted(mCompletionData), board->isAvailable(mCompletionData)));
    } else if (ref<Board> medalBoard = findByComponent(mBoardMedalButtons, component)) {
        if (medalBoard->isGold(mCompletionData, mGoldCompletionData)) {
            mBoardMedals[medalBoard]->setShader(g_media->mShaders[MediaShader::CHOOSER_GOLD_MEDAL]);
        } else if (medalBoard->isCompleted(mCompletionData)) {
            mBoardMedals[medalBoard]->setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL]);
        }
    }
}

void Chooser::updateCamera() {
    const float t_now = now();
    const GameState::t state = gameState();

    // The dialog's fade, or the dialog out of the scene.
    const float fading = t_now - mDialogFadeStart;
    // With no fade, mDialogFadeStart is -1, so fading is large, and the dialog's visibility rests
    // on isDialogShown alone. Outside the level view, or after the fade, the dialog leaves the
    // scene but mDialog stays set.
    if (state == GameState::LEVEL_VIEW && mDialog && (isDialogShown() || fading < DIALOG_FADE_TIME)) {
        if (isDialogShown()) {
            mDialog->setAlpha(1.0f);
        } else {
            // At fading 0, x is 0 and the alpha is 1. At 0.25, cos(0.5 pi) is 0, so x is 0.5 and
            // the alpha is 0.75. At 0.5, x is 1 and the alpha is 0.
            const float x = (std::cos((1.0f - 2.0f * fading) * PI) + 1.0f) / 2.0f;
            mDialog->setAlpha(1.0f - x * x);
        }
    } else if (mDialog) {
        takeDialogOutOfLevel();
    }

    mRootGroup->setVisible(true);
    // The map shows on the map and during both zooms between the map and a level.
    mMapGroup->setVisible(state == GameState::LEVEL_MAP || state == GameState::ZOOM_TO_LEVEL ||
                          state == GameState::ZOOM_TO_MAP);
    // Every level group is hidden first, then only the current level's group is shown again, off
    // the map.
    for (const auto& group : mLevelGroups) {
        group.second->setVisible(false);
    }
    if (state != GameState::LEVEL_MAP && mCurrentLevel) {
        auto group = mLevelGroups.find(mCurrentLevel);
        if (group != mLevelGroups.end()) {
            group->second->setVisible(true);
        }
    }

    // The level data is read without a check here, so reset must have run before the first update.
    const float M = mLevelData->mMapSize;
    const geom::float2 map{{M / 2.0f, M / 2.0f}};
    geom::float2 level = map;
    float s = M;
    if (mCurrentLevel) {
        s = mCurrentLevel->mSize;
        level = geom::float2{{mCurrentLevel->mPosition[0] + s / 2.0f, mCurrentLevel->mPosition[1] + s / 2.0f}};
    }
    geom::float2 board = level;
    if (mCurrentLevel && mCurrentBoard) {
        // A board is 15 units wide, so 7.5 is its centre offset.
        board = geom::float2{{mCurrentLevel->mPosition[0] + mCurrentBoard->mPosition[0] + 7.5f,
                              mCurrentLevel->mPosition[1] + mCurrentBoard->mPosition[1] + 7.5f}};
    }
    // Past ZOOM_TIME, t is held at 1 and the zoom counts as ended. Easing twice flattens both
    // ends. At t = 0.5, e and ee are both 0.5. At t = 0.25, e is about 0.146 and ee is about
    // 0.052.
    float t = t_now - mZoomStartTime;
    const bool ended = t > ZOOM_TIME;
    if (ended) {
        t = 1.0f;
    }
    const float e = ease(t);
    const float ee = ease(e);
    auto mix = [ee](const geom::float2& a, const geom::float2& b) {
        return geom::float2{{a[0] + (b[0] - a[0]) * ee, a[1] + (b[1] - a[1]) * ee}};
    };
    // Zooming in fades the level's picture out (1 - e) to uncover the level, and zooming out fades
    // it back in.
    auto pictureColour = [&](float alpha) {
        auto colour = mLevelPictureColours.find(mCurrentLevel);
        if (colour != mLevelPictureColours.end()) {
            colour->second->setValue(ShaderValue(geom::float4{{1, 1, 1, alpha}}));
        }
    };

    float size = M;
    geom::float2 centre = map;
    switch (state) {
    case GameState::LEVEL_MAP:
        break;
    case GameState::ZOOM_TO_LEVEL:
        // With M = 600, s = 100 and ee = 0.5, the size is 600 + (100 - 600) * 0.5 = 350.
        size = M + (s - M) * ee;
        centre = mix(map, level);
        pictureColour(1.0f - e);
        // Once the zoom ends, the level view starts without the old dialog. With descriptions on,
        // a 520 by 120 text box opens at the level's corner.
        if (ended) {
            g_game->setState(GameState::LEVEL_VIEW);
            mDialogFadeStart = -1.0f;
            mDismissListener->clear();
            takeDialogOutOfLevel();
            mDialog = ref<Dialog>();
            if (mShowDescriptions) {
                mDialog = ref<Dialog>(new TextDialog(geom::float2{{mCurrentLevel->mPosition[0], mCurrentLevel->mPosition[1]}},
                                                     geom::float2{{520.0f, 120.0f}}, s, mCurrentLevel->mText, 0));
                mLevelGroups[mCurrentLevel]->add(mDialog->mGroup);
            }
        }
        break;
    case GameState::ZOOM_TO_MAP:
        size = s + (M - s) * ee;
        centre = mix(level, map);
        pictureColour(e);
        if (ended) {
            g_game->setState(GameState::LEVEL_MAP);
            mDialog = ref<Dialog>();
        }
        break;
    case GameState::ZOOM_TO_BOARD:
        size = s + (15.0f - s) * ee;
        centre = mix(level, board);
        if (ended) {
            g_game->setState(GameState::PLAYING);
        }
        break;
    case GameState::ZOOM_FROM_BOARD:
        size = 15.0f + (s - 15.0f) * ee;
        centre = mix(board, level);
        if (ended) {
            g_game->setState(GameState::LEVEL_VIEW);
        }
        break;
    case GameState::LEVEL_VIEW:
        size = s;
        centre = level;
        break;
    case GameState::PLAYING:
        size = 15.0f;
        centre = board;
        break;
    default:
        TE_NOTREACHED("Invalid chooser game state");
    }
    // The view is an orthographic square of size units around the centre, seen from z = -1.
    mCamera->setOrthographic(size, size, 0.0f, 1.0f);
    mCamera->lookAt(geom::float3{{centre[0], centre[1], -1.0f}}, geom::float3{{centre[0], centre[1], 0.0f}},
                    geom::float3{{centre[0], centre[1] + 1.0f, 0.0f}});
}

void Chooser::addCompletionEntry(const BoardCompletionEntry& entry) {
    // Noted before the board's caches say it is completed: otherwise the
    // level's last board would never count as completing it.
    const bool wasCompleted = mCurrentLevel && mCurrentLevel->isCompleted(mCompletionData);
    // The name is split at its last dot into level and board, so "a.b.c" means level "a.b" and
    // board "c". Unknown names skip the cache updates, but the entry is still merged and saved.
    const size_t dot = entry.name.rfind('.');
    if (dot != std::string::npos) {
        auto level = mLevelData->mLevels.find(entry.name.substr(0, dot));
        if (level != mLevelData->mLevels.end()) {
            auto board = level->second->mBoards.find(entry.name.substr(dot + 1));
            if (board != level->second->mBoards.end()) {
                Board& b = *board->second;
                // The cached best moves and time are marked stale, and completion is set directly.
                // A board already cached as gold keeps that cache; any other board has its gold
                // cache marked stale.
                b.mBestMovesValid = false;
                b.mBestTimeValid = false;
                b.mCompleted = true;
                b.mCompletedValid = true;
                if (!b.mGold) {
                    b.mGoldValid = false;
                }
            }
        }
    }
    vantrel::addCompletionEntry(mCompletionData, entry);
    TE_LOG(INFO)("completion entry: %s, %u moves, %u ticks, player '%s'", entry.name.c_str(), entry.move_count,
                 entry.game_frames, entry.player_name.c_str());
    // The observers receive a copy of the records taken after the merge.
    mCompletionDataObservers.notify(CompletionData(mCompletionData));
    try {
        saveCompletionData(mCompletionData);
    } catch (const Exception& e) {
        // The records stay in memory; the next result saves them again.
        TE_LOG(WARN)("the completion records could not be saved: %s", e.getMessage().c_str());
        e.printStackTrace();
    }
    // Arcs and medals are rebuilt from the new records before the frames are refreshed.
    buildBoardArcs();
    buildLevelArcs();
    updateBoardMedals();
    updateLevelMedals();
    // Only a change from not completed to completed sets the flag, which update consumes in the
    // level view.
    if (mCurrentLevel && !wasCompleted && mCurrentLevel->isCompleted(mCompletionData)) {
        mLevelJustCompleted = true;
    }
    updateFrames();
}

}  // namespace tovak::vantrel
