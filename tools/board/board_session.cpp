/*
 * Plays one board frame by frame over a RunnerEnvironment and describes each frame as JSON.
 * BoardSession owns a GameBoard and observes its completion entries and its finished notification.
 * Script events become scripted pointer, keyboard and text input stamped with the current frame's
 * time. runFrame sets the engine clock, applies the events, updates sound, display and board, and
 * names the samples the board started. frameJson then serialises the board, cursor, dialogs and
 * pieces with JsonObject and JsonReport. invertAxis searches neighbouring floats for the pointer
 * value whose cursor mapping lands on an exact board coordinate.
 */
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/gameobjects/gameobject.h"
#include "game/cpp/io/completion_data.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/util.h"
#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

namespace {

// The catalogue's sounds by index, as the output names them.
const char* soundName(int index) {
    // The order must match the catalogue's sound indices; an index of -1 or out of range gives
    // "?".
    static const char* const NAMES[MediaSound::COUNT] = {
        "click_down", "click_up", "zap",      "electricity",   "gasp",    "pop1",    "pop2",    "pop3",
        "bloop",      "buzz",     "twang",    "grind",         "fast_slide", "fast_slide_backward", "fast_hum_up",
        "fast_hum_down", "applause", "fanfare", "hum_down",    "hum_up",  "hum_down_high", "hum_up_high",
    };
    return index >= 0 && index < MediaSound::COUNT ? NAMES[index] : "?";
}

// A JSON object written field by field.
class JsonObject {
public:
    JsonObject() { mText = "{"; }
    void key(const char* k) {
        // mFields counts the keys written so far, so a comma goes before every key but the first.
        if (mFields++) {
            mText += ",";
        }
        mText += quote(k);
        mText += ":";
    }
    void field(const char* k, int64_t v) {
        key(k);
        mText += std::to_string(v);
    }
    void field(const char* k, bool v) {
        key(k);
        mText += v ? "true" : "false";
    }
    void field(const char* k, float v) {
        key(k);
        mText += number(v);
    }
    void fieldDouble(const char* k, double v) {
        key(k);
        mText += number(v);
    }
    void field(const char* k, const std::string& v) {
        key(k);
        mText += quote(v);
    }
    void raw(const char* k, const std::string& json) {
        key(k);
        mText += json;
    }
    // Returns a copy, so the object can still take fields or be closed again.
    std::string close() const { return mText + "}"; }

    static std::string quote(const std::string& s) {
        std::string out = "\"";
        for (unsigned char c : s) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += formatString("\\u%04x", c);
                    } else {
                        out += char(c);
                    }
            }
        }
        return out + "\"";
    }
    template <class T>
    static std::string number(T v) {
        // JSON has no NaN or infinity, so those become null; to_chars writes the shortest text
        // that reads back to the same value.
        if (!std::isfinite(v)) {
            return "null";
        }
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
        return std::string(buffer, result.ptr);
    }

private:
    std::string mText;
    int mFields = 0;
};

std::string jsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        // The items are already JSON text and are joined unchanged.
        out += (i ? "," : "") + items[i];
    }
    return out + "]";
}

// The per-kind fields a piece adds, kept until they are written after the
// common ones; a kind's field replaces a common field of the same name (a
// bouncer's heading is its own, not the turning picture's).
class JsonReport : public StateReport {
public:
    void field(const char* key, int64_t value) override { add(key, std::to_string(value)); }
    void field(const char* key, double value) override { add(key, JsonObject::number(value)); }
    void field(const char* key, bool value) override { add(key, value ? "true" : "false"); }
    void field(const char* key, const std::string& value) override { add(key, JsonObject::quote(value)); }

    bool has(const char* key) const {
        for (const auto& f : mFields) {
            if (f.first == key) {
                return true;
            }
        }
        return false;
    }
    void writeTo(JsonObject& o) const {
        for (const auto& f : mFields) {
            o.raw(f.first.c_str(), f.second);
        }
    }

private:
    void add(const char* key, const std::string& json) {
        for (auto& f : mFields) {
            // A key reported twice keeps its first position but takes the last value.
            if (f.first == key) {
                f.second = json;
                return;
            }
        }
        mFields.emplace_back(key, json);
    }
    std::vector<std::pair<std::string, std::string>> mFields;
};

std::string statusDialogText(const BoardCompletionStatusDialog& d) {
    std::string text = d.mTitle ? d.mTitle->getText() : std::string();
    // Row -1 is the heading row starting at cell 0; a row whose first cell is absent is skipped.
    // Up to three cells are joined with tabs, and each row is prefixed with a newline, so an empty
    // title leaves a leading newline.
    for (int row = -1; row < BoardCompletionStatusDialog::ROWS; ++row) {
        const int first = row < 0 ? 0 : BoardCompletionStatusDialog::nameCell(row);
        if (!d.mCells[first]) {
            continue;
        }
        std::string line;
        for (int c = 0; c < 3; ++c) {
            if (d.mCells[first + c]) {
                line += (c ? "\t" : "") + d.mCells[first + c]->getText();
            }
        }
        text += "\n" + line;
    }
    if (d.mGoldText) {
        text += "\n" + d.mGoldText->getText();
    }
    return text;
}

// The pointer value v whose cursor mapping gives the board coordinate c
// exactly where a float value allows it.
template <class F>
float invertAxis(float c, double v0, F map) {
    float best = float(v0);
    float bestError = std::fabs(map(best) - c);
    float v = best;
    // Starting from the estimate v0, steps one float at a time toward c for at most 16 steps and
    // keeps the closest value; it stops early on an exact hit. The ±10 bound only picks the
    // direction.
    for (int i = 0; i < 16 && bestError > 0.0f; ++i) {
        v = std::nextafter(v, map(v) < c ? 10.0f : -10.0f);
        const float error = std::fabs(map(v) - c);
        if (error < bestError) {
            best = v;
            bestError = error;
        }
    }
    return best;
}

}  // namespace

float BoardSession::xAxisValueFor(float boardX) {
    // The first guess maps board x 4.5 to 0: (4.5 + 0.5) / 7.5 - 2/3 = 0.
    return invertAxis(boardX, (double(boardX) + 0.5) / 7.5 - 2.0 / 3.0,
                      [](float v) { return Cursor::fromXAxis(0, v); });
}

float BoardSession::yAxisValueFor(float boardY) {
    // The first guess maps board y 7 to 0: (7 - 2) / 7.5 - 2/3 = 0.
    return invertAxis(boardY, (double(boardY) - 2.0) / 7.5 - 2.0 / 3.0,
                      [](float v) { return Cursor::fromYAxis(0, v); });
}

BoardSession::BoardSession(RunnerEnvironment& environment, const ref<Board>& board, const PlayOptions& options,
                           const CompletionData& records, const CompletionData& gold)
    : mEnv(environment),
      mRecord(board),
      mOptions(options),
      mRecords(records),
      mT0(0.0),
      mFrame(0),
      mFrameTimeNow(0.0),
      mLeft(false) {
    if (options.gold) {
        // Writes into the Board passed in, so the gold count stays with that board after this
        // session.
        mRecord->mGoldMoves = *options.gold;
    }
    // Frame times count from the engine's current time, so a new session continues the clock
    // instead of rewinding it.
    mT0 = mEnv.mEngine->mTime;
    mFrameTimeNow = mT0;
    // Clears input left over from any earlier session before the board exists.
    mEnv.mInput->reset();
    mEnv.mInput->setText(std::string());
    mEnv.mDisplay->getScriptedPointer()->clearAllEvents();
    mBoard = ref<GameBoard>(new GameBoard());
    mBoard->initMedia();
    mBoard->setCompletionData(mRecords, gold);
    // Both observers use this session as their key; the destructor removes them by it. They are
    // added before reset runs.
    mBoard->mCompletionEntryObservers.addObserver(this, [this](const BoardCompletionEntry& e) { onCompletionEntry(e); });
    mBoard->mBoardFinishedObservers.addObserver(this, [this] {
        mLeft = true;
        mOutcome.left = true;
    });
    mBoard->reset(mRecord, false, options.description, options.options);

    // The cell each piece was built from, for its type name.
    mCellNames.assign(size_t(GameBoard::CELLS), std::string());
    for (int i = 0; i < mBoard->mObjectCount; ++i) {
        const GameObject* p = mBoard->mObjects[i].get();
        if (!p) {
            continue;
        }
        const int x = int(p->mPosition.x), y = int(p->mPosition.y);
        // Tiles are stored row by row with y = 14 first: a piece at (3, 14) maps to cell 3 and one
        // at (0, 0) to cell 210. Positions are truncated to whole cells.
        const size_t cell = size_t(15 * (14 - y) + x);
        if (x >= 0 && x < 15 && y >= 0 && y < 15 && cell < mRecord->mTiles.size()) {
            mCellNames[size_t(i)] = mRecord->mTiles[cell];
        }
    }

    mRootEntry = ref<engine::video::VideoRootEntry>(new engine::video::VideoRootEntry());
    mRootEntry->root = mBoard->mVideoRoot;
    // The display's only root is this board's, so display updates draw this board.
    mEnv.mDisplay->setVideoRoots(engine::video::VideoRootList{mRootEntry});
}

void BoardSession::restart() {
    mT0 = mEnv.mEngine->mTime;
    mFrameTimeNow = mT0;
    mFrame = 0;
    mOutcome = FrameOutcome();
    mAllReports.clear();
    mLeft = false;
    // Unlike the constructor, a restart begins with empty records.
    mRecords.clear();
    mEnv.mInput->reset();
    mEnv.mInput->setText(std::string());
    mEnv.mDisplay->getScriptedPointer()->clearAllEvents();
    mBoard->reset(mRecord, false, mOptions.description, mOptions.options);
    Cursor& c = *mBoard->mCursor;
    // Puts the cursor off the board at (-5, -5) with no button held or drag under way.
    c.mPosition = c.mTarget = BoardPoint{-5.0f, -5.0f};
    c.mButtonHeld = c.mDragging = c.mFollowPicture = false;
    c.mState = 0;
}

BoardSession::~BoardSession() {
    // Clears the roots and detaches the observers, so neither the display nor the board refers to
    // this session after it is gone.
    mEnv.mDisplay->setVideoRoots(engine::video::VideoRootList());
    if (mBoard) {
        mBoard->mCompletionEntryObservers.removeObserver(this);
        mBoard->mBoardFinishedObservers.removeObserver(this);
    }
}

void BoardSession::onCompletionEntry(const BoardCompletionEntry& entry) {
    // The Game's part: the chooser merges the entry, and the board gets the
    // new records before the notification returns.
    addCompletionEntry(mRecords, entry);
    // The board gets the merged records before the notification returns, as the Game does.
    mBoard->updateCompletionData(mRecords);
    mOutcome.reports.push_back(entry);
    mAllReports.push_back(entry);
}

std::string BoardSession::pieceName(int index) const {
    const GameObject* p = mBoard->mObjects[index].get();
    if (!p) {
        return std::string();
    }
    const std::string& cell = mCellNames[size_t(index)];
    // The cell name wins only while it still maps to the piece's current type; otherwise the
    // type's own name is used.
    if (!cell.empty() && lookupGameObjectType(cell) == p->mType) {
        return cell;
    }
    std::string name = gameObjectTypeName(p->mType);
    // A recoloured bee keeps the heading letter of its cell.
    if (p->mType >= 126 && p->mType <= 133 && cell.size() > 2) {
        name.back() = cell.back();
    }
    return name;
}

void BoardSession::target(float x, float y) {
    engine::input::ScriptedInputDevice* pointer = mEnv.mDisplay->getScriptedPointer();
    // Axis values are stamped with the current frame's time, so events applied in frame k carry
    // frameTime(k).
    pointer->feed("x-axis", float(mFrameTimeNow), xAxisValueFor(x));
    pointer->feed("y-axis", float(mFrameTimeNow), yAxisValueFor(y));
}

void BoardSession::press() { mEnv.mDisplay->getScriptedPointer()->press("button 0", float(mFrameTimeNow)); }
void BoardSession::release() { mEnv.mDisplay->getScriptedPointer()->release("button 0", float(mFrameTimeNow)); }

void BoardSession::button1(bool down) {
    // Button 1 goes in as an axis value, +1 for down and -1 for up.
    mEnv.mDisplay->getScriptedPointer()->feed("button 1", float(mFrameTimeNow), down ? 1.0f : -1.0f);
}

void BoardSession::key(const std::string& name, bool down) {
    mEnv.mInput->feed("keyboard", name, float(mFrameTimeNow), down ? 1.0f : -1.0f);
}

void BoardSession::typeText(const std::string& text) { mEnv.mInput->type(text); }

void BoardSession::apply(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::TARGET: target(e.x, e.y); break;
        case ScriptEvent::PRESS: press(); break;
        case ScriptEvent::RELEASE: release(); break;
        case ScriptEvent::KEY: key(e.name, e.down); break;
        case ScriptEvent::BUTTON1: button1(e.down); break;
        case ScriptEvent::TEXT: typeText(e.text); break;
        case ScriptEvent::END: break;
    }
}

void BoardSession::runFrame(const std::vector<const ScriptEvent*>& events) {
    mOutcome = FrameOutcome();
    // Order of a frame: clock, engine update, events at the new time, sound and display updates,
    // then the board update.
    mFrameTimeNow = frameTime(mFrame);
    mEnv.mEngine->mTime = mFrameTimeNow;
    mEnv.mEngine->update();
    for (const ScriptEvent* e : events) {
        apply(*e);
    }
    mEnv.mSound->update();
    if (mOptions.draw) {
        mEnv.mDisplay->update();
    }
    // Only channels added during the board's update count as this frame's sounds. Each sample is
    // matched to a catalogue index by pointer; on a repeat the last index wins, and no match gives
    // "?".
    const size_t channelsBefore = mEnv.mSound->getChannels().size();
    mBoard->update();
    const auto& channels = mEnv.mSound->getChannels();
    for (size_t i = channelsBefore; i < channels.size(); ++i) {
        const engine::sound::NullSoundSample* sample = channels[i]->getSample();
        int index = -1;
        for (int s = 0; s < MediaSound::COUNT; ++s) {
            if (g_media->mSounds[s].get() == sample) {
                index = s;
            }
        }
        mOutcome.sounds.push_back(soundName(index));
    }
    // Advanced last, so frameJson reports mFrame - 1.
    ++mFrame;
}

void BoardSession::runScript(const Script& script, int count, bool stopAtVictory, std::ostream* json) {
    size_t next = 0;
    // Skips events for frames already run, so a later call continues the script; count is a total
    // frame number, and events at or after it are never applied.
    while (next < script.events.size() && script.events[next].frame < mFrame) {
        ++next;
    }
    while (mFrame < count) {
        std::vector<const ScriptEvent*> events;
        while (next < script.events.size() && script.events[next].frame == mFrame) {
            events.push_back(&script.events[next++]);
        }
        runFrame(events);
        if (json) {
            *json << frameJson() << "\n";
        }
        if (mOutcome.left || (stopAtVictory && mBoard->mVictoryDeclared)) {
            break;
        }
    }
}

std::string BoardSession::frameJson() const {
    const GameBoard& b = *mBoard;
    JsonObject o;
    // runFrame has already advanced the counter.
    o.field("frame", int64_t(mFrame - 1));
    o.field("time", float(mFrameTimeNow));
    o.field("tick", int64_t(b.mTicks));
    o.field("orientation", int64_t(b.mOrientation));
    o.field("rotating", b.mRotating);
    o.field("moves", int64_t(b.mMoves));
    o.field("items_left", int64_t(b.mItemsLeft));
    o.field("paused", b.mPaused);
    o.field("fade_state", int64_t(b.mFadeState));
    o.field("victory", b.mVictoryDeclared);
    o.field("finished", b.mFinished);
    o.field("left", mOutcome.left);
    {
        std::vector<std::string> sounds;
        for (const std::string& s : mOutcome.sounds) {
            sounds.push_back(JsonObject::quote(s));
        }
        o.raw("sounds", jsonArray(sounds));
    }
    {
        std::vector<std::string> reports;
        for (const BoardCompletionEntry& e : mOutcome.reports) {
            JsonObject r;
            r.field("key", e.name);
            r.field("moves", int64_t(e.move_count));
            r.field("game_frames", int64_t(e.game_frames));
            r.field("player", e.player_name);
            reports.push_back(r.close());
        }
        o.raw("reports", jsonArray(reports));
    }
    o.field("drag_keys", int64_t(b.mFreeDragKeys));
    {
        JsonObject c;
        c.field("x", b.mCursor->mTarget.x);
        c.field("y", b.mCursor->mTarget.y);
        c.field("state", int64_t(b.mCursor->mState));
        o.raw("cursor", c.close());
    }
    {
        std::vector<std::string> dialogs;
        // Dialogs are listed in the root group's child order, and only the status and text dialogs
        // are included.
        for (const ref<engine::video::IEntity>& child : b.mRootGroup->getChildren()) {
            if (b.mStatusDialog && child.get() == b.mStatusDialog->mGroup.get()) {
                dialogs.push_back(JsonObject::quote(statusDialogText(*b.mStatusDialog)));
            } else if (b.mTextDialog && child.get() == b.mTextDialog->mGroup.get() && b.mTextDialog->mText) {
                dialogs.push_back(JsonObject::quote(b.mTextDialog->mText->getText()));
            }
        }
        o.raw("dialogs", jsonArray(dialogs));
    }
    if (b.mVictoryDeclared) {
        o.field("place", int64_t(b.mHighScorePlace));
    }
    {
        std::vector<std::string> pieces;
        for (int i = 0; i < b.mObjectCount; ++i) {
            const GameObject* p = b.mObjects[i].get();
            if (!p) {
                continue;
            }
            JsonObject j;
            j.field("index", int64_t(i));
            j.field("name", pieceName(i));
            j.field("code", int64_t(p->mType));
            j.field("x", p->mPosition.x);
            j.field("y", p->mPosition.y);
            j.field("color", int64_t(p->mColor));
            JsonReport extra;
            p->reportState(extra);
            // A piece's own heading fields replace the common ones written here.
            if (!extra.has("heading")) {
                j.field("heading", int64_t(p->mStupidInfo.mHeading));
            }
            if (!extra.has("next_heading")) {
                j.field("next_heading", int64_t(p->mStupidInfo.mNextHeading));
            }
            j.field("item_state", int64_t(p->mItemState));
            std::vector<std::string> flags;
            // Walks the bits up to the value of mFlags; "bit != 0" ends the loop after bit 31.
            // Bits without a name are written in hex, e.g. "0x40".
            for (uint32_t bit = 1; bit != 0 && bit <= p->mFlags; bit <<= 1) {
                if (p->mFlags & bit) {
                    const char* name = GameObject::flagName(bit);
                    flags.push_back(JsonObject::quote(name ? std::string(name) : formatString("0x%x", bit)));
                }
            }
            j.raw("flags", jsonArray(flags));
            j.field("collidable", p->isCollidable());
            std::vector<std::string> levels;
            for (int l : p->mLevels) {
                levels.push_back(std::to_string(l));
            }
            j.raw("levels", jsonArray(levels));
            // Per-kind fields follow the common ones.
            extra.writeTo(j);
            pieces.push_back(j.close());
        }
        o.raw("pieces", jsonArray(pieces));
    }
    return o.close();
}

}  // namespace tovak::vantrel::board_runner
