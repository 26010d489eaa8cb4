/*
 * Owns the game's screen flow as an engine component. reset loads the level file and both
 * completion record files, builds the menu and chooser once, reads the saved option bits and shows
 * the level map. setState creates a board on entering PLAYING, drops it on leaving, and swaps the
 * display's video roots between the chooser's and the board's. update runs each frame: menu, hot
 * keys, then the board or the chooser. Option bits change through menu buttons or the F5/F9
 * listeners, are pushed to board, chooser and menu, and are saved; the MODAL bit follows the
 * menu's panels and is mirrored the same way but never saved.
 */
#include "game/cpp/game/game.h"

#include <boost/bind/bind.hpp>

#include "game/cpp/io/completion_data.h"
#include "game/cpp/io/level_text.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "platform/sys/heap.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"

namespace tovak::vantrel {

using engine::video::VideoRootEntry;
using engine::video::VideoRootList;

const char* gameStateName(int state) {
    static const char* const NAMES[] = {"LEVEL_MAP",       "ZOOM_TO_LEVEL", "ZOOM_TO_MAP", "ZOOM_TO_BOARD",
                                        "ZOOM_FROM_BOARD", "LEVEL_VIEW",    "PLAYING"};
    // NAMES has seven entries indexed by the enum's values, so 6 gives "PLAYING" and -1 or 7 give
    // "?".
    return state >= 0 && state <= GameState::PLAYING ? NAMES[state] : "?";
}

Game::Game() : mState(GameState::LEVEL_MAP), mOptions(0) {}

Game::~Game() {}

void Game::playSound(int mediaSound) const {
    // The mute bit is read at play time, so toggling mute silences every later sound at once; a
    // missing sample is skipped.
    if (mOptions & OPTION_MUTE) {
        return;
    }
    const ref<ISoundSample>& sample = g_media->mSounds[mediaSound];
    if (sample) {
        // The channel is let go at once.
        sample->play();
    }
}

void Game::setVideoRoots(const VideoRootList& roots) {
    mVideoRoots = roots;
    g_display->setVideoRoots(mVideoRoots);
}

void Game::initScreens() {
    using boost::placeholders::_1;
    // Only the first call builds anything, so later resets reuse the same menu and chooser and
    // their observers are added once.
    if (mMenu) {
        return;
    }
    mMenu = ref<Menu>(new Menu());
    mMenu->build();
    mMenu->mButtonObservers.addObserver(this, boost::bind(&Game::onMenuButton, this, _1));
    mMenu->mPanelClosedObservers.addObserver(this, boost::bind(&Game::endModal, this));
    mMenu->mPanelOpenedObservers.addObserver(this, boost::bind(&Game::beginModal, this));
    mMenu->mStatisticsObservers.addObserver(this, boost::bind(&Game::updateStatistics, this));

    mChooser = ref<Chooser>(new Chooser());
    mChooser->initScene();
    // On the first call mOptions is still what the constructor set, because reset loads the saved
    // bits only after this call; reset sets these chooser flags again later.
    mChooser->mAutoZoom = !(mOptions & OPTION_NO_AUTO_ZOOM);
    mChooser->mShowDescriptions = !(mOptions & OPTION_HIDE_DESCRIPTIONS);
    mChooser->mModal = (mOptions & MODAL) != 0;

    const engine::video::DisplayConfig* config = g_display->getDisplayConfig();
    const int W = config->width;
    const int H = config->height;
    // Both the menu and the chooser must give a video root; otherwise a ClassCastException naming
    // IVideoRoot ends the set-up.
    if (!mMenu->getVideoRoot()) {
        throwClassCastException("IVideoRoot");
    }
    if (!mChooser->getVideoRoot()) {
        throwClassCastException("IVideoRoot");
    }

    mMenuRoot = ref<VideoRootEntry>(new VideoRootEntry());
    mMenuRoot->root = ref<engine::video::IVideoRoot>(mMenu->getVideoRoot().get());
    // The menu's root clears neither colour nor depth, so it draws on top of the frame already
    // drawn beneath it.
    mMenuRoot->clear.clearColour = false;
    mMenuRoot->clear.clearDepth = false;

    mChooserRoot = ref<VideoRootEntry>(new VideoRootEntry());
    mChooserRoot->root = ref<engine::video::IVideoRoot>(mChooser->getVideoRoot().get());
    // A square of the window's height at its right edge: a 1280x720 window gives x = 560 and a
    // 720x720 square.
    mChooserRoot->x = W - H;
    mChooserRoot->y = 0;
    mChooserRoot->width = H;
    mChooserRoot->height = H;
    // The chooser clears its square to an all-zero colour, covering whatever was drawn there
    // before.
    mChooserRoot->clear.clearColour = true;
    mChooserRoot->clear.clearDepth = false;
    for (float& c : mChooserRoot->clear.colour) {
        c = 0.0f;
    }

    // This root gets its video root in setState, from each new board.
    mBoardRoot = ref<VideoRootEntry>(new VideoRootEntry());
    mBoardRoot->x = W - H;
    mBoardRoot->y = 0;
    mBoardRoot->width = H;
    mBoardRoot->height = H;
    mBoardRoot->clear.clearColour = false;
    mBoardRoot->clear.clearDepth = false;
}

void Game::reset() {
    using boost::placeholders::_1;
    TE_TRACE_SCOPE();
    // Assigned directly, without setState's side effects; setState runs properly once the chooser
    // has its data.
    mState = GameState::LEVEL_MAP;
    initScreens();
    // Only the saved bits are taken, so MODAL from an earlier run can never come back.
    mOptions = uint32_t(g_media->mOptionBits) & OPTION_SAVED_BITS;
    mMenu->reset();

    // Unlike the two completion files below, a failure to open or parse the level file is not
    // caught here and ends the reset.
    ref<io::IStream> levelText = g_fileSystem->open(io::tepath(LEVEL_DATA_FILE_NAME), io::OpenMode::READ);
    ref<LevelData> levelData = parseLevelData(levelText);
    levelText->close();

    // A missing or unreadable record file leaves its records empty; the failure is logged with its
    // stack trace and the game goes on.
    CompletionData completion;
    try {
        completion = loadCompletionData();
    } catch (const io::IOException& e) {
        TE_LOG(WARN)("completionData load failed");
        e.printStackTrace();
    }
    CompletionData gold;
    try {
        ref<io::IStream> goldText = g_fileSystem->open(io::tepath(GOLD_COMPLETION_FILE_NAME), io::OpenMode::READ);
        gold = readCompletionData(goldText);
        goldText->close();
    } catch (const io::IOException& e) {
        TE_LOG(WARN)("goldCompletionData load failed");
        e.printStackTrace();
    }
    TE_LOG(INFO)("%d levels, %d completion records, %d gold records", int(levelData->mLevels.size()),
                 int(completion.size()), int(gold.size()));

    // Presses made before the game stood are dropped.
    mMuteKeyListener = g_media->mInputs[MediaInput::KEY_F5]->createListener();
    // New listeners are made on each reset, then cleared.
    mSlowKeyListener = g_media->mInputs[MediaInput::KEY_F9]->createListener();
    mMuteKeyListener->clear();
    mSlowKeyListener->clear();

    // The chooser gets the levels, the player's records and the gold records; its two flags are
    // then set again from the options just loaded.
    mChooser->reset(levelData, completion, gold);
    mChooser->mAutoZoom = !(mOptions & OPTION_NO_AUTO_ZOOM);
    mChooser->mShowDescriptions = !(mOptions & OPTION_HIDE_DESCRIPTIONS);
    mChooser->mCompletionDataObservers.addObserver(this, boost::bind(&Game::notifyNewCompletionData, this, _1));
    // Releases any board from a previous run and selects the chooser's video roots.
    setState(GameState::LEVEL_MAP);
    // Pushes every option bit and the MODAL bit to chooser, board and menu.
    applyOptions();
    mMenu->setGameCompleted(mChooser->mLevelData->isCompleted(mChooser->mCompletionData));
    updateStatistics();
}

void Game::setState(GameState::t state) {
    using boost::placeholders::_1;
    mState = state;
    TE_LOG(INFO)("game state: %s", gameStateName(state));
    // Each entry into PLAYING builds a new board from the chooser's current board and wires its
    // three reports back to this game.
    if (state == GameState::PLAYING) {
        mBoard = ref<GameBoard>(new GameBoard());
        mBoard->initMedia();
        mBoard->setCompletionData(mChooser->mCompletionData, mChooser->mGoldCompletionData);
        mBoard->mBoardFinishedObservers.addObserver(this, boost::bind(&Game::onBoardFinished, this));
        mBoard->mCompletionEntryObservers.addObserver(this, boost::bind(&Game::onNewCompletionEntry, this, _1));
        mBoard->mInfoShownObservers.addObserver(this, boost::bind(&Game::onBoardInfoShown, this));
        mBoard->start(mChooser->mCurrentBoard, false, !(mOptions & OPTION_HIDE_DESCRIPTIONS));
        // Applied again so the new board takes the slow, hide-timer, other option flags and MODAL
        // states.
        applyOptions();
        mMenu->setBoardOverlay(ref<engine::video::IEntity>(mBoard->mInfoGroup.get()));
        mBoardRoot->root = ref<engine::video::IVideoRoot>(mBoard->mVideoRoot.get());
        // The menu's root follows the board's in the list, the same pairing as the chooser's
        // below.
        setVideoRoots(VideoRootList{mBoardRoot, mMenuRoot});
        return;
    }
    // Noted before the release below, because only leaving a real board needs the heap released.
    const bool boardLeft = bool(mBoard);
    mBoard = ref<GameBoard>();
    setVideoRoots(VideoRootList{mChooserRoot, mMenuRoot});
    // Moving between map, level and zoom states with no board skips the release.
    if (boardLeft) {
        // The left board's pieces, pictures and texts are gone: their pages
        // (and those of the frames drawn over it) go back to the kernel, so
        // that what the heap holds does not creep up from board to board.
        platform::sys::releaseFreeHeap();
    }
    // Each zoom direction has its own sound; LEVEL_VIEW and PLAYING-adjacent states not listed
    // play none, and the level map refreshes its level frames.
    switch (state) {
    case GameState::LEVEL_MAP:
        mChooser->updateLevelFrames();
        break;
    case GameState::ZOOM_TO_LEVEL:
        playSound(MediaSound::HUM_UP);
        break;
    case GameState::ZOOM_TO_MAP:
        playSound(MediaSound::HUM_DOWN);
        break;
    case GameState::ZOOM_TO_BOARD:
        playSound(MediaSound::HUM_UP_HIGH);
        break;
    case GameState::ZOOM_FROM_BOARD:
        playSound(MediaSound::HUM_DOWN_HIGH);
        break;
    default:
        break;
    }
}

void Game::update() {
    TE_PROFILE_SECTION("Game::update");
    // The first-frame line is written once per game object.
    if (!mUpdated) {
        mUpdated = true;
        TE_LOG(INFO)("first frame drawn: %s", gameStateName(mState));
    }
    // A close request that came after the intro movie, before the menu
    // took the window's close requests: the first one asks now.
    if (g_closeRequested) {
        g_closeRequested = false;
        TE_LOG(INFO)("close request before the menu stood: opening the quit dialog");
        mMenu->requestQuit();
    }
    // Order each frame: menu, hot keys, then either the board or the chooser, never both.
    mMenu->update();
    handleHotKeys();
    if (mBoard) {
        // The board may be released while it runs (board finished).
        ref<GameBoard> board = mBoard;
        board->update();
    } else {
        mChooser->update();
    }
}

void Game::handleHotKeys() {
    // Every queued event is drained. Only presses (value above zero) toggle; releases are dropped,
    // and while the ignore-keyboard option is on, presses are drained and dropped too, so they
    // cannot fire later.
    while (mMuteKeyListener->getEventCount() > 0) {
        engine::input::InputEvent* e = mMuteKeyListener->popEvent();
        if (e && e->value > 0.0f && !(mOptions & OPTION_IGNORE_KEYBOARD)) {
            toggleMute();
        }
    }
    while (mSlowKeyListener->getEventCount() > 0) {
        engine::input::InputEvent* e = mSlowKeyListener->popEvent();
        if (e && e->value > 0.0f && !(mOptions & OPTION_IGNORE_KEYBOARD)) {
            toggleSlow();
        }
    }
}

void Game::onMenuButton(Menu::BUTTON::t button) {
    TE_LOG(INFO)("menu button %d", int(button));
    switch (button) {
    // BACK abandons a running board; without one the chooser steps back.
    case Menu::BUTTON::BACK:
        if (mBoard) {
            mBoard->abandon();
        } else {
            mChooser->back();
        }
        break;
    case Menu::BUTTON::RESTART:
        if (mBoard) {
            mBoard->restart();
        }
        break;
    case Menu::BUTTON::HELP:
        toggleHelpPanel();
        break;
    case Menu::BUTTON::QUIT:
        // Quitting leaves through the engine's normal shutdown exception rather than a return.
        throw engine::NormalComponentShutdown("user quit");
    case Menu::BUTTON::PAUSE:
        if (mBoard) {
            mBoard->togglePause();
        }
        break;
    case Menu::BUTTON::WEB_HELP:
        openHelpPage();
        break;
    case Menu::BUTTON::OPTIONS:
    case Menu::BUTTON::OPTIONS_CLOSE:
        toggleOptionsPanel();
        break;
    case Menu::BUTTON::NO_ANIMATIONS:
    case Menu::BUTTON::IGNORE_KEYBOARD:
    case Menu::BUTTON::SLIPPERY_CURSOR:
    case Menu::BUTTON::MUTE:
    case Menu::BUTTON::SLOW:
    case Menu::BUTTON::NO_AUTO_ZOOM:
    case Menu::BUTTON::HIDE_TIMER:
    case Menu::BUTTON::HIDE_DESCRIPTIONS:
        // The index is the button's offset from NO_ANIMATIONS, so these buttons must be declared
        // in option-bit order: MUTE must come out as 3 to match toggleMute.
        toggleOption(int(button) - int(Menu::BUTTON::NO_ANIMATIONS));
        break;
    case Menu::BUTTON::HELP_CLOSE:
        mMenu->closeHelp();
        break;
    default:
        break;
    }
}

void Game::toggleOptionsPanel() {
    mMenu->toggleOptions();
    // The modal state begins only if the panel stayed open; closing is handled by the menu's
    // panel-closed report, which calls endModal.
    if (mMenu->mState != Menu::State::IDLE) {
        beginModal();
    }
}

void Game::toggleHelpPanel() {
    mMenu->toggleHelp();
    if (mMenu->mState != Menu::State::IDLE) {
        beginModal();
    }
}

void Game::beginModal() {
    TE_LOG(INFO)("a menu panel holds the game");
    // The bit lives in mOptions but is outside OPTION_SAVED_BITS; the chooser and a running board
    // get their own copies.
    mOptions |= MODAL;
    mChooser->mModal = true;
    if (mBoard) {
        mBoard->mFlags |= MODAL;
    }
}

void Game::endModal() {
    TE_LOG(INFO)("the menu panel has closed");
    mOptions &= ~MODAL;
    mChooser->mModal = false;
    if (mBoard) {
        mBoard->mFlags &= ~MODAL;
    }
}

void Game::applyOption(int index, bool on) {
    // Index 0 to 7 becomes one bit: index 4 gives 0x10, OPTION_SLOW's case below.
    const uint32_t bit = 1u << index;
    if (mBoard) {
        // Slow motion and the hidden timer go through the board's setters; every other bit is
        // copied straight into the board's flags.
        switch (bit) {
        case OPTION_SLOW:
            mBoard->setSlow(on);
            break;
        case OPTION_HIDE_TIMER:
            mBoard->setHideTimer(on);
            break;
        default:
            mBoard->mFlags = on ? (mBoard->mFlags | bit) : (mBoard->mFlags & ~bit);
            break;
        }
    }
    // The chooser takes only these four options; the two it shows as positive flags are inverted.
    switch (bit) {
    case OPTION_IGNORE_KEYBOARD:
        mChooser->mIgnoreKeyboard = on;
        break;
    case OPTION_MUTE:
        mChooser->mMute = on;
        break;
    case OPTION_NO_AUTO_ZOOM:
        mChooser->mAutoZoom = !on;
        break;
    case OPTION_HIDE_DESCRIPTIONS:
        mChooser->mShowDescriptions = !on;
        break;
    default:
        break;
    }
}

void Game::toggleOption(int index) {
    const uint32_t bit = 1u << index;
    // XOR flips the one bit: with mOptions 0x08, index 3 gives 0 and the option is off.
    mOptions ^= bit;
    const bool on = (mOptions & bit) != 0;
    TE_LOG(INFO)("option %d %s", index, on ? "on" : "off");
    applyOption(index, on);
    mMenu->setOption(index, on);
    // Each toggle is saved at once, from the hot keys as well as the menu.
    saveOptions();
}

void Game::applyOptions() {
    for (int i = 0; i < Menu::OPTION_COUNT; ++i) {
        applyOption(i, (mOptions & (1u << i)) != 0);
    }
    if (mBoard) {
        // Mirrors MODAL into a running board, set or cleared, so a board built while a panel is
        // open is held too.
        mBoard->mFlags = (mOptions & MODAL) ? (mBoard->mFlags | MODAL) : (mBoard->mFlags & ~MODAL);
    }
    mChooser->mModal = (mOptions & MODAL) != 0;
    for (int i = 0; i < Menu::OPTION_COUNT; ++i) {
        mMenu->setOption(i, (mOptions & (1u << i)) != 0);
    }
    mMenu->mNoticeStart = -999.0f;
}

void Game::saveOptions() {
    // A failed save (a read-only directory, a full disc) is logged; the game
    // goes on with the options it has.
    trySaveOptionsFile(mOptions & OPTION_SAVED_BITS, g_fileSystem.get());
}

void Game::notifyNewCompletionData(CompletionData data) {
    // New completion data is expected only while a board is played.
    if (mState != GameState::PLAYING || !mBoard) {
        TE_NOTREACHED("notifyNewCompletionData while not playing a board");
    }
    mBoard->updateCompletionData(data);
    updateStatistics();
    mMenu->setGameCompleted(mChooser->mLevelData->isCompleted(mChooser->mCompletionData));
}

void Game::updateStatistics() {
    // The menu's statistics report can come before reset has given the chooser its level data;
    // then nothing is shown.
    if (!mChooser || !mChooser->mLevelData) {
        return;
    }
    mMenu->setStatistics(mChooser->mLevelData->makeStatistics(mChooser->mCompletionData, mChooser->mGoldCompletionData));
}

void Game::onBoardFinished() {
    // A finished board sends the chooser back a step and takes the board's info overlay off the
    // menu.
    mChooser->back();
    mMenu->clearBoardOverlay();
}

// The chooser stores the entry; its completion-data report, registered in reset, comes back
// through notifyNewCompletionData.
void Game::onNewCompletionEntry(const BoardCompletionEntry& entry) { mChooser->addCompletionEntry(entry); }

void Game::onBoardInfoShown() { mMenu->flashInfo(); }

}  // namespace tovak::vantrel
