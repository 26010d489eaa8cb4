// The Game: the last component of the main loop. It owns the menu, the
// chooser and, while a board is played, the board; it keeps the option bits,
// runs the screen states (level map, the zooms, level view, playing), turns
// the menu's buttons and the two option hot keys (F5 mute, F9 slow-motion)
// into actions, applies and saves option changes, passes the completion
// records between board, chooser and menu, and tells the display which
// video roots to draw where: the chooser's or the board's in the square on
// the right of the window, the menu's over the whole window.
//
// Main thread only. The game is reached through g_game.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cpp/engine.h"
#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/video/display.h"
#include "game/cpp/chooser/chooser.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/io/level_data.h"
#include "game/cpp/io/options.h"
#include "game/cpp/menu/menu.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

struct GameState {
    enum t : int {
        LEVEL_MAP = 0,
        ZOOM_TO_LEVEL = 1,
        ZOOM_TO_MAP = 2,
        ZOOM_TO_BOARD = 3,
        ZOOM_FROM_BOARD = 4,
        LEVEL_VIEW = 5,
        PLAYING = 6,
    };
};

// The name of a state ("LEVEL_MAP" ...), "?" for another value.
const char* gameStateName(int state);

class Game : public engine::IComponent, public SimpleIObject {
public:
    // Set while a menu panel holds the game; never saved.
    static constexpr uint32_t MODAL = OPTION_MODAL_WINDOW;

    Game();
    ~Game() override;

    // IComponent.
    void reset() override;
    void update() override;
    void shutdown() override {}

    void setState(GameState::t state);
    GameState::t getState() const { return GameState::t(mState); }

    void onMenuButton(Menu::BUTTON::t button);
    void notifyNewCompletionData(CompletionData data);

    void applyOptions();
    void saveOptions();
    // Flips option 0 to 7 (bit 1 << index), applies and saves it.
    void toggleOption(int index);
    void toggleNoAnimations() { toggleOption(0); }
    void toggleIgnoreKeyboard() { toggleOption(1); }
    void toggleSlipperyCursor() { toggleOption(2); }
    void toggleMute() { toggleOption(3); }
    void toggleSlow() { toggleOption(4); }
    void toggleNoAutoZoom() { toggleOption(5); }
    void toggleHideTimer() { toggleOption(6); }
    void toggleHideDescriptions() { toggleOption(7); }
    void toggleOptionsPanel();
    void toggleHelpPanel();
    void beginModal();
    void endModal();
    void handleHotKeys();
    void updateStatistics();
    void initScreens();

    // The board's reports.
    void onBoardFinished();
    void onNewCompletionEntry(const BoardCompletionEntry& entry);
    void onBoardInfoShown();

    const ref<Menu>& getMenu() const { return mMenu; }
    const ref<Chooser>& getChooser() const { return mChooser; }
    const ref<GameBoard>& getBoard() const { return mBoard; }
    uint32_t getOptions() const { return mOptions; }

    // ===== Data (public: tests read it).
    int mState;
    ref<Menu> mMenu;
    ref<Chooser> mChooser;
    ref<GameBoard> mBoard;
    ref<engine::video::VideoRootEntry> mMenuRoot;
    ref<engine::video::VideoRootEntry> mChooserRoot;
    ref<engine::video::VideoRootEntry> mBoardRoot;
    engine::video::VideoRootList mVideoRoots;
    uint32_t mOptions;
    ref<Listener> mMuteKeyListener;
    ref<Listener> mSlowKeyListener;

private:
    // Whether update has run: its first run follows the main loop's first
    // frame of the game, which the log marks for start-up timing.
    bool mUpdated = false;

    void applyOption(int index, bool on);
    void setVideoRoots(const engine::video::VideoRootList& roots);
    void playSound(int mediaSound) const;
};

}  // namespace tovak::vantrel
