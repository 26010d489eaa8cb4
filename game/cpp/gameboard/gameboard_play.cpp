// GameBoard's play: command keys, the description dialog, pause, restart and
// abandon with their fades, the victory, the name entry and the completion
// entries.
#include <cmath>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using engine::simple_gui::TextPrimitive;

namespace {

// Shown by declareVictory when the result earns no place on this board's high-score list.
const char* const CONGRATULATIONS =
    "Congratulations on your victory!\nBehold the names of those geniuses among men who\nhave achieved the glory of "
    "this board's\nhigh score list.";
// A printf-style format: declareVictory fills the %d with the board's gold move count when the
// moves made exceed it.
const char* const SILVER_HIGH_SCORE =
    "You got a silver medal and a high score!\nTo get the gold, try to do this level in %d moves.\nPlease type your "
    "name, so that lesser humans\nmight know your greatness.\nClick anywhere or press enter when you're done typing.";
// Shown by declareVictory when the moves made are at most the gold move count and a place was
// earned.
const char* const GOLD_HIGH_SCORE =
    "You got a gold medal!\nWhat's more, you have achieved a high score!\nPlease type your name, so that lesser "
    "humans\nmight know your greatness.\nClick anywhere or press enter when you're done typing.";
// Shown by confirmName, with a fresh status dialog, once the typed name has been reported.
const char* const RIGHTFUL_PLACE =
    "You have taken your rightful place among those elite few\nwho have achieved the eternal celebrity of\nthis "
    "board's high score list.\nBehold the magnificence of your victory.";
// confirmName writes this over an empty or placeholder name; a name equal to it is not kept as
// gLastPlayerName.
const char* const ANONYMOUS = "Anonymous";

// Maps 0..1 onto 0..1 with a flat start and end: s=0 gives (cos π + 1)/2 = 0, s=0.5 gives 0.5, s=1
// gives 1; updateFade applies it twice for a steeper middle.
float ease(float s) { return (std::cos((1.0f - s) * PI_F) + 1.0f) * 0.5f; }

// Drains a listener; the number of presses (value > 0) among its events.
int drainPresses(Listener* l) {
    // Every event is popped, so releases are consumed along with the presses that are counted.
    int presses = 0;
    if (l) {
        while (engine::input::InputEvent* e = l->popEvent()) {
            presses += e->value > 0.0f ? 1 : 0;
        }
    }
    return presses;
}

}  // namespace

// Made once on pointer button 0 and then reused; declareVictory and confirmName call this before
// clearing it.
void GameBoard::ensureClickListener() {
    if (!mClickListener) {
        mClickListener = g_media->mInputs[MediaInput::POINTER_BUTTON_0]->createListener();
    }
}

// The listeners are drained every frame even when keys are not allowed, so presses made while
// modal or ignoring the keyboard are thrown away rather than acting later.
void GameBoard::handleCommandKeys() {
    // Every press acts: "pause" pressed twice in one frame leaves the board
    // as it was. (A second abandon or restart in the frame finds the fade
    // already running and does nothing.)
    const bool allowed = !(mFlags & MODAL) && !(mFlags & OPTION_IGNORE_KEYBOARD);
    for (int n = drainPresses(mListeners[BoardInput::ESC].get()); n > 0 && allowed; --n) {
        abandon();
    }
    for (int n = drainPresses(mListeners[BoardInput::PAUSE].get()); n > 0 && allowed; --n) {
        togglePause();
    }
    // The letters can be typed during the name entry.
    for (int n = drainPresses(mListeners[BoardInput::P].get()); n > 0 && allowed && !mNameEntryActive; --n) {
        togglePause();
    }
    for (int n = drainPresses(mListeners[BoardInput::R].get()); n > 0 && allowed && !mNameEntryActive; --n) {
        restart();
    }
}

// Starts dismissing the description dialog on a press; updateDialogFading fades it from
// mDialogDismissTime. After the victory, handleVictoryInput reads the click listener instead.
void GameBoard::handleDescriptionClicks(double nowTime) {
    if (!mTextDialog || mVictoryDeclared || mDialogDismissTime >= 0.0 || !mClickListener) {
        return;
    }
    while (engine::input::InputEvent* e = mClickListener->popEvent()) {
        // Rechecking mDialogDismissTime makes only the first press of the batch count; the rest
        // are just consumed.
        if (e->value > 0.0f && !(mFlags & MODAL) && mDialogDismissTime < 0.0) {
            mDialogDismissTime = nowTime;
            mPendingEntry.reset();
        }
    }
}

// Without name entry, a click ends the board: an abandon fade, or, under OPTION_NO_AUTO_ZOOM, a
// dialog fade with mFinished set. With name entry, the caret blinks, the driver's text is mirrored
// and a click or Enter confirms.
void GameBoard::handleVictoryInput(double nowTime) {
    if (!mVictoryDeclared) {
        return;
    }
    if (!mNameEntryActive) {
        if (mDialogDismissTime >= 0.0 || !mClickListener) {
            return;
        }
        while (engine::input::InputEvent* e = mClickListener->popEvent()) {
            // Releases, and clicks during a fade, while modal or while a dismissal runs, are
            // consumed without effect.
            if (!(e->value > 0.0f) || mFadeState != FadeState::PLAYING || (mFlags & MODAL) || mDialogDismissTime >= 0.0) {
                continue;
            }
            if (!(mFlags & OPTION_NO_AUTO_ZOOM)) {
                abandon();
            } else {
                mDialogDismissTime = nowTime;
                mPendingEntry.reset();
                mFinished = true;
            }
        }
        return;
    }
    // The caret blinks.
    if (mCaret) {
        // Blink period 0.8333333: hidden in the first half, shown in the second. For example, 1.0
        // gives 0.1667 (hidden) and 1.3 gives 0.4667 (shown); a time of 0 or less skips fmod and
        // stays hidden.
        double p = nowTime;
        if (p > 0.0) {
            p = std::fmod(p, 0.8333333);
        }
        mCaret->setVisible(!(p < 0.41666666));
    }
    if (g_inputDriver) {
        const std::string text = g_inputDriver->getText();
        // A text wider than isNameTooWide allows is undone by writing the last accepted name back
        // into the input driver.
        if (text != mTypedName) {
            if (isNameTooWide(text)) {
                g_inputDriver->setText(mTypedName);
            } else {
                mTypedName = text;
                if (mPendingEntry) {
                    mPendingEntry->player_name = text;
                }
                placeCaret();
                refreshNameCell();
            }
        }
    }
    // Index 0 is the click, 1 and 2 the Enter keys, which OPTION_IGNORE_KEYBOARD disables. Each
    // listener is drained fully, but the confirmed flag lets only one press confirm.
    Listener* confirms[3] = {mClickListener.get(), mListeners[BoardInput::ENTER].get(),
                             mListeners[BoardInput::NUM_ENTER].get()};
    bool confirmed = false;
    for (int i = 0; i < 3; ++i) {
        Listener* l = confirms[i];
        if (!l) {
            continue;
        }
        while (engine::input::InputEvent* e = l->popEvent()) {
            if (confirmed || !(e->value > 0.0f)) {
                continue;
            }
            if (i > 0 && (mFlags & OPTION_IGNORE_KEYBOARD)) {
                continue;
            }
            if (mFadeState == FadeState::PLAYING && !(mFlags & MODAL)) {
                confirmName(true);
                confirmed = true;
            }
        }
    }
}

// Elapsed time since mFadeStart drives the fader. An OUT state darkens over FADE_OUT_TIME, then
// resets the board and switches to its IN state with the clock restarted. Returns true only when
// the abandon fade-in ends.
bool GameBoard::updateFade(double nowTime) {
    const float e = float(nowTime - mFadeStart);
    switch (mFadeState) {
        case FadeState::RESTART_IN:
        case FadeState::ABANDON_IN: {
            // A restart fades in over FADE_IN_TIME, an abandon over SHORT_FADE_IN_TIME; alpha
            // falls from 1 to 0.
            const float d = mFadeState == FadeState::RESTART_IN ? FADE_IN_TIME : SHORT_FADE_IN_TIME;
            if (e < d) {
                setFaderAlpha(1.0f - ease(ease(e / d)));
                return false;
            }
            mFader->setVisible(false);
            // An abandon stays in ABANDON_IN, and the true result tells update that the board is
            // finished.
            if (mFadeState == FadeState::ABANDON_IN) {
                return true;
            }
            // Only the restart fade-in returns to play, unpaused on the freshly reset board.
            mFadeState = FadeState::PLAYING;
            mPaused = false;
            return false;
        }
        case FadeState::RESTART_OUT:
        case FadeState::ABANDON_OUT: {
            if (e < FADE_OUT_TIME) {
                float alpha = ease(ease(e / FADE_OUT_TIME));
                // While paused, the fade starts from the pause dimming: a raw 0 becomes 0.5, the
                // alpha togglePause set, so there is no jump.
                if (mPaused) {
                    alpha = (alpha + 1.0f) * 0.5f;
                }
                setFaderAlpha(alpha);
                return false;
            }
            // Full black covers the reset. A restart shows the description unless
            // OPTION_HIDE_DESCRIPTIONS is set; an abandon shows none; colours are not reshuffled
            // in either case.
            setFaderAlpha(1.0f);
            mFadeStart = nowTime;
            if (mFadeState == FadeState::RESTART_OUT) {
                mFadeState = FadeState::RESTART_IN;
                reset(mBoardRecord, false, !(mFlags & OPTION_HIDE_DESCRIPTIONS), mFlags);
            } else {
                mFadeState = FadeState::ABANDON_IN;
                reset(mBoardRecord, false, false, mFlags);
            }
            return false;
        }
        default: return false;
    }
}

void GameBoard::removeDialogs() {
    if (mTextDialog) {
        mRootGroup->remove(mTextDialog->mGroup.get());
    }
    if (mStatusDialog) {
        mRootGroup->remove(mStatusDialog->mGroup.get());
    }
    mTextDialog = nullptr;
    mStatusDialog = nullptr;
}

// The dialogs are removed 0.5 after the dismissal starts, or at once when there is no text dialog.
// Before that, v=(cos((1−2e)π)+1)/2 rises from 0 to 1; at e=0.25, v=0.5 and alpha=0.75.
void GameBoard::updateDialogFading(double nowTime) {
    if (!mTextDialog || (mDialogDismissTime >= 0.0 && nowTime - mDialogDismissTime >= 0.5)) {
        removeDialogs();
        mDialogDismissTime = -1.0;
        return;
    }
    float alpha = 1.0f;
    if (mDialogDismissTime >= 0.0) {
        const float e = float(nowTime - mDialogDismissTime);
        const float v = (std::cos((1.0f - 2.0f * e) * PI_F) + 1.0f) * 0.5f;
        alpha = 1.0f - v * v;
    }
    mTextDialog->setAlpha(alpha);
    if (mStatusDialog) {
        mStatusDialog->setAlpha(alpha);
    }
    // The cursor's inputs are cleared every frame while a text dialog is up.
    if (mCursor) {
        mCursor->clearInputs();
    }
}

// Acts only during play and when not modal, so a second call while the fade runs does nothing. An
// open name entry is reported first, and the tick length is set back to mSpeedFactor times
// NORMAL_UPDATE_TIME.
void GameBoard::restart() {
    TE_TRACE_SCOPE();
    if (mFadeState != FadeState::PLAYING || (mFlags & MODAL)) {
        return;
    }
    finishNameEntry();
    setUpdateTime(mSpeedFactor * NORMAL_UPDATE_TIME);
    mFadeState = FadeState::RESTART_OUT;
    mFadeStart = now();
    setFaderAlpha(0.0f);
    mFader->setVisible(true);
}

// Like restart, but it leaves the update time as it is and ends in the board's finish instead of a
// new game.
void GameBoard::abandon() {
    TE_TRACE_SCOPE();
    if (mFadeState != FadeState::PLAYING || (mFlags & MODAL)) {
        return;
    }
    finishNameEntry();
    mFadeState = FadeState::ABANDON_OUT;
    mFadeStart = now();
    setFaderAlpha(0.0f);
    mFader->setVisible(true);
}

// Pausing dims the board with the fader at half alpha; unpausing hides the fader.
void GameBoard::togglePause() {
    if (mFlags & MODAL) {
        return;
    }
    mPaused = !mPaused;
    if (mPaused) {
        setFaderAlpha(0.5f);
        mFader->setVisible(true);
    } else {
        mFader->setVisible(false);
    }
}

void GameBoard::showTextDialog(const std::string& text) {
    mTextDialog = ref<TextDialog>(new TextDialog(geom::tuple<float, 2>{{0.0f, 0.0f}}, geom::tuple<float, 2>{{520.0f, 120.0f}},
                                                 15.0f, text, 0));
    mRootGroup->add(mTextDialog->mGroup);
}

void GameBoard::showStatusDialog() {
    mStatusDialog = ref<BoardCompletionStatusDialog>(
        new BoardCompletionStatusDialog(geom::tuple<float, 2>{{0.0f, 0.0f}}, 15.0f, mCompletionData, *mBoardRecord, 0));
    mRootGroup->add(mStatusDialog->mGroup);
}

// The place is the position of the first placeholder-named entry among this board's entries, in
// the map's order: for example, two named entries and then a placeholder give 2. The result is −1
// without a board record or a placeholder. declareVictory calls this right after reporting its
// placeholder entry.
int GameBoard::findBCEPosInCDE() const {
    TE_TRACE_SCOPE();
    if (!mBoardRecord) {
        return -1;
    }
    // Only this board's entries count: a placeholder left under another
    // board's key does not move this board's place.
    const std::string key = mBoardRecord->getKey();
    int place = 0;
    auto range = mCompletionData.equal_range(key);
    for (auto it = range.first; it != range.second; ++it, ++place) {
        if (it->second.player_name == PLACEHOLDER_PLAYER_NAME) {
            return place;
        }
    }
    return -1;
}

// Reports the result under the placeholder name, shows the status dialog, and then either
// congratulates (no place) or starts the name entry at the row of the found place.
void GameBoard::declareVictory() {
    mVictoryDeclared = true;
    mPendingEntry.emplace(*mBoardRecord);
    mPendingEntry->move_count = uint32_t(mMoves);
    mPendingEntry->game_frames = uint32_t(mTicks);
    mPendingEntry->player_name = PLACEHOLDER_PLAYER_NAME;
    {
        const BoardCompletionEntry entry = *mPendingEntry;
        mCompletionEntryObservers.notify(entry);
    }
    showStatusDialog();
    mDialogDismissTime = -1.0;
    ensureClickListener();
    mHighScorePlace = findBCEPosInCDE();
    if (mHighScorePlace < 0) {
        // No place: the result is recorded as it stands, without a name.
        showTextDialog(CONGRATULATIONS);
        if (!(mFlags & OPTION_MUTE)) {
            playSample(MediaSound::APPLAUSE);
        }
    } else {
        // The name row's height falls with the place: place 0 gives 27.3, place 2 gives 24.692.
        mNameLineY = 27.3f - float(mHighScorePlace) * 1.304f;
        startNameEntry();
        const uint32_t gold = uint32_t(mBoardRecord->mGoldMoves);
        // Moves above the gold count give the silver text naming that count; equal or fewer give
        // the gold text.
        if (gold < uint32_t(mMoves)) {
            showTextDialog(formatString(SILVER_HIGH_SCORE, int(mBoardRecord->mGoldMoves)));
        } else {
            showTextDialog(GOLD_HIGH_SCORE);
        }
    }
    // A click made before the victory cannot dismiss the new dialogs.
    mClickListener->clear();
}

// Writes the typed name into the status dialog's name cell of the place row, with a single space
// when the name is empty; places at or beyond ROWS have no cell.
void GameBoard::refreshNameCell() {
    if (!mStatusDialog || mHighScorePlace < 0 || mHighScorePlace >= BoardCompletionStatusDialog::ROWS) {
        return;
    }
    ref<TextPrimitive>& cell = mStatusDialog->mCells[BoardCompletionStatusDialog::nameCell(mHighScorePlace)];
    if (cell) {
        cell->setText(mTypedName.empty() ? std::string(" ") : mTypedName);
    }
}

// Measured in the display font; a width over 6.0 is refused, and an empty text always fits.
bool GameBoard::isNameTooWide(const std::string& text) const {
    if (text.empty()) {
        return false;
    }
    ref<IndirectShader> shader = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR];
    TextPrimitive measure(g_display, g_media->mFonts[MediaFont::DISPLAY], shader, text);
    return measure.getWidth() > 6.0f;
}

// Text width scaled and offset: an empty name gives 29.6, a width of 2 gives 35.27.
float GameBoard::caretX() const {
    float width = 0.0f;
    if (!mTypedName.empty()) {
        ref<IndirectShader> shader = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR];
        TextPrimitive measure(g_display, g_media->mFonts[MediaFont::DISPLAY], shader, mTypedName);
        width = measure.getWidth();
    }
    return width * 2.835f + 29.6f;
}

void GameBoard::placeCaret() {
    if (!mCaret) {
        return;
    }
    // Scale first, then translation, so the caret is sized and placed at the name's end on the
    // name row.
    geom::matrix s, t, m;
    s.setScale(geom::float3{{0.15f, 0.325f, 1.0f}});
    t.setTranslation(geom::float3{{caretX(), mNameLineY, 0.0f}});
    m.multiply(s, t);
    mCaret->setTransform(m);
}

// The driver is prefilled with the last player's name unless that is still the placeholder. The
// Enter listeners are cleared so an earlier Enter cannot confirm at once.
void GameBoard::startNameEntry() {
    mNameEntryActive = true;
    if (gLastPlayerName == PLACEHOLDER_PLAYER_NAME) {
        if (g_inputDriver) {
            g_inputDriver->setText(std::string());
        }
        mTypedName.clear();
    } else {
        if (g_inputDriver) {
            g_inputDriver->setText(gLastPlayerName);
        }
        mTypedName = gLastPlayerName;
        if (mPendingEntry) {
            mPendingEntry->player_name = gLastPlayerName;
        }
    }
    mListeners[BoardInput::ENTER]->clear();
    mListeners[BoardInput::NUM_ENTER]->clear();
    refreshNameCell();
    if (!mCaret) {
        // The caret is built once, with the colour shader set to opaque green, and reused by later
        // name entries.
        mCaret = createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, 0.625f));
        ref<IndirectShader> caret = g_media->mShaders[MediaShader::COLOR]->instantiate();
        caret->target->overrider->setOverride(
            g_media->mTemplateParams[TemplateParam::COLOUR],
            ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{0, 1, 0, 1}}))));
        caret->target->priority = getOrderOffset("dialog_text");
        mCaret->setShader(caret);
        mCaret->setDrawOrder(getOrderOffset("dialog_text"));
    }
    mCaret->setVisible(true);
    // Removed before it is added, so repeated name entries keep one caret in the group.
    mRootGroup->remove(mCaret.get());
    mRootGroup->add(mCaret);
    placeCaret();
    if (!(mFlags & OPTION_MUTE)) {
        playSample(MediaSound::FANFARE);
    }
}

// Without a pending entry, this only ends the name entry. Otherwise the entry is reported a second
// time, now with its name, and the pending entry is cleared before the observers run.
void GameBoard::confirmName(bool showNewDialogs) {
    if (!mPendingEntry) {
        mNameEntryActive = false;
        return;
    }
    std::string& name = mPendingEntry->player_name;
    if (name.empty() || name == PLACEHOLDER_PLAYER_NAME || name == ANONYMOUS) {
        name = ANONYMOUS;
    } else {
        gLastPlayerName = name;
    }
    {
        const BoardCompletionEntry entry = *mPendingEntry;
        mPendingEntry.reset();
        mCompletionEntryObservers.notify(entry);
    }
    mNameEntryActive = false;
    if (mCaret) {
        mCaret->setVisible(false);
        mRootGroup->remove(mCaret.get());
    }
    // finishNameEntry stops here, because restart and abandon are about to fade the board out.
    if (!showNewDialogs) {
        return;
    }
    // The status dialog is rebuilt from mCompletionData for the named result.
    removeDialogs();
    showStatusDialog();
    mDialogDismissTime = -1.0;
    ensureClickListener();
    mClickListener->clear();
    showTextDialog(RIGHTFUL_PLACE);
    if (!(mFlags & OPTION_MUTE)) {
        playSample(MediaSound::APPLAUSE);
    }
}

// restart and abandon call this so an open name entry is reported before the board resets.
void GameBoard::finishNameEntry() {
    if (mNameEntryActive) {
        confirmName(false);
    }
}

}  // namespace tovak::vantrel
