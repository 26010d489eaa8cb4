/*
 * Searches for the fewest player moves that win a board by driving the game engine itself rather
 * than a model of the rules. Search::run records the start layout and lets the board settle. It
 * then expands states in buckets ordered by the board's move count. For each state it lists clicks
 * and one-cell pulls, brings the work session to that state (by rebuilding a saved snapshot or
 * replaying every event from frame 0), plays the move and settles until rest, win, cycle, lost
 * item or frame limit. States are deduplicated by a hash of the engine state, and the winning path
 * is written as a script and replayed in a fresh drawing session to confirm it.
 */
#include "tools/board/board_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameobjects/gameobject.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel::board_runner {

namespace {

// Type codes the moves are made of.
bool isClickable(int code) { return (code >= 3 && code <= 6) || (code >= 14 && code <= 17); }
// moves() skips a rotator whose code minus 14 equals the board's current orientation, so these
// four codes line up with orientations 0 to 3.
bool isRotator(int code) { return code >= 14 && code <= 17; }
bool isLadybug(int code) { return code >= 102 && code <= 109; }
bool isDraggableTile(int code) { return code == 20 || (code >= 46 && code <= 49) || (code >= 54 && code <= 57); }
// Pieces that never move and stop every pest.
bool isFixedBlocker(int code) { return code == 1 || isClickable(code) || (code >= 150 && code <= 157); }
bool isMagicWall(int code) { return code >= 86 && code <= 93; }

// True when v lies within GRID_EPSILON of an integer: 3.99999 counts as on the grid, 3.5 does not.
bool onGrid(float v) { return std::fabs(v - std::round(v)) < GRID_EPSILON; }

// A piece that has fallen off the board: it falls on for ever.
bool offBoard(const GameObject* p) {
    // The bounds reach one cell past the 0..14 cells on each side, so a piece at x = -0.5 still
    // counts as on the board.
    return p->mPosition.x < -1.0f || p->mPosition.x > 15.0f || p->mPosition.y < -1.0f || p->mPosition.y > 15.0f;
}

// An item off the board is lost: the board can never be won.
bool itemLost(const GameBoard& b) {
    // Null slots and detached pieces are skipped, and the first lost item ends the scan.
    for (int i = 0; i < b.mObjectCount; ++i) {
        const GameObject* p = b.mObjects[i].get();
        // A teleporter's cargo waits off the board until its exit takes it
        // back: it is in flight, not lost.
        if (p && p->isOnBoard() && p->isItem() && offBoard(p) && !(p->mFlags & GameObject::TELEPORTING)) {
            return true;
        }
    }
    return false;
}

// Scrambles a 64-bit value so that nearby inputs give unrelated outputs. Hasher folds each added
// value through it with the running hash, so the order of the adds changes the result.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Folds values into one 64-bit state hash. Floats go in by their bit pattern, so 1.0 and a float
// one ulp above it hash differently, and only the sign of zero is merged.
struct Hasher {
    uint64_t h = 0x243f6a8885a308d3ull;
    void add(uint64_t v) { h = mix(h ^ v); }
    void add(float f) {
        f += 0.0f;  // -0 and +0 are one position
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        add(uint64_t(bits));
    }
    void add(const std::string& s) {
        for (unsigned char c : s) {
            // Each byte is tagged into the range 0x100..0x1FF, and the end marker lies outside
            // that range, so "ab" then "c" hashes differently from "a" then "bc".
            add(uint64_t(c) | 0x100u);
        }
        add(uint64_t(0x5eed));
    }
};

// The kind's own reported fields, but for the drawing values (doubles).
class HashReport : public StateReport {
public:
    explicit HashReport(Hasher& h) : mH(h) {}
    void field(const char* key, int64_t value) override {
        mH.add(std::string(key));
        mH.add(uint64_t(value));
    }
    // Double fields add nothing, so two states that differ only in them are one state to the
    // search.
    void field(const char*, double) override {}
    void field(const char* key, bool value) override {
        mH.add(std::string(key));
        mH.add(uint64_t(value ? 1 : 2));
    }
    void field(const char* key, const std::string& value) override {
        mH.add(std::string(key));
        mH.add(value);
    }

private:
    Hasher& mH;
};

// Only these bits of mFlags enter the hash: a change in any other flag bit does not make a new
// state.
constexpr uint32_t HASHED_FLAGS =
    GameObject::SELECTABLE | GameObject::SELECTED | GameObject::TELEPORTING | GameObject::WAS_TELEPORTING;

// Hashes the board-level fields, then each piece in index order. A piece that is detached or has
// fallen off the board adds only its index with a zero bit, so a piece falling for ever makes no
// endless run of new states.
uint64_t stateHash(const GameBoard& b) {
    Hasher h;
    h.add(uint64_t(b.mOrientation));
    h.add(uint64_t(b.mPendingOrientation));
    h.add(uint64_t(b.mRotating));
    h.add(uint64_t(b.mFreeDragKeys));
    h.add(uint64_t(uint32_t(b.mItemsLeft)));
    for (int i = 0; i < b.mObjectCount; ++i) {
        const GameObject* p = b.mObjects[i].get();
        if (!p) {
            continue;
        }
        const bool on = p->isOnBoard() && !offBoard(p);
        h.add(uint64_t(i) << 32 | (on ? 1u : 0u));
        if (!on) {
            continue;
        }
        h.add(uint64_t(uint32_t(p->mType)));
        h.add(p->mPosition.x);
        h.add(p->mPosition.y);
        if (const MobileObject* m = dynamic_cast<const MobileObject*>(p)) {
            h.add(m->mVelocity.x);
            h.add(m->mVelocity.y);
        }
        // Heading goes in bits 8 and up and the next heading in the low bits, as one value.
        h.add(uint64_t(uint32_t(p->mStupidInfo.mHeading)) << 8 | uint32_t(p->mStupidInfo.mNextHeading));
        h.add(uint64_t(uint32_t(p->mItemState)) << 16 | uint64_t(p->mGonnaDieThisFrameFromKiller) << 1 |
              uint64_t(p->mGonnaDieThisFrameFromColor));
        h.add(uint64_t(p->mFlags & HASHED_FLAGS) << 1 | (p->isCollidable() ? 1u : 0u));
        h.add(uint64_t(uint32_t(p->mLevels[0])) << 32 | p->mCommandBits);
        HashReport report(h);
        p->reportState(report);
    }
    return h.h;
}

// The board shows no motion and takes no input of its own: a move may start.
bool canDecide(const GameBoard& b) {
    // All four low bits of mFreeDragKeys must be set, the board must not be rotating or fading,
    // and it must not be frozen.
    if (b.mRotating || b.mFreeDragKeys != 0xF || b.mFadeState != 0 || b.isFrozen()) {
        return false;
    }
    for (int i = 0; i < b.mObjectCount; ++i) {
        const GameObject* p = b.mObjects[i].get();
        if (!p || !p->isOnBoard()) {
            continue;
        }
        // A piece about to die means the frame's outcome is not final yet.
        if (p->mItemState == ITEM_DYING || p->mGonnaDieThisFrameFromColor || p->mGonnaDieThisFrameFromKiller) {
            return false;
        }
        if (p->mFlags & (GameObject::TELEPORTING | GameObject::WAS_TELEPORTING | GameObject::SELECTED)) {
            return false;
        }
        // A next heading equal to the heading is no turn: the heading update
        // leaves both as they are, and it stays so until the piece is given
        // another heading (an ant pulled twice the same way keeps it).
        const StupidObjectInfo& heading = p->mStupidInfo;
        if (p->mCommandBits != 0 ||
            (heading.mNextHeading != orientation::none && heading.mNextHeading != heading.mHeading)) {
            return false;
        }
    }
    return true;
}

// Nothing moves: every mobile piece stands on the grid without velocity.
bool atRest(const GameBoard& b) {
    // The teleport check comes before the skip below, so cargo waiting off the board still keeps
    // the board from being at rest.
    for (int i = 0; i < b.mObjectCount; ++i) {
        const GameObject* p = b.mObjects[i].get();
        if (p && p->isOnBoard() && (p->mFlags & GameObject::TELEPORTING)) {
            return false;  // still on its way to the exit
        }
        if (!p || !p->isOnBoard() || !(p->mFlags & GameObject::MOBILE) || offBoard(p)) {
            continue;
        }
        const MobileObject* m = dynamic_cast<const MobileObject*>(p);
        if (!m) {
            continue;
        }
        if (std::fabs(m->mVelocity.x) > GRID_EPSILON || std::fabs(m->mVelocity.y) > GRID_EPSILON ||
            !onGrid(p->mPosition.x) || !onGrid(p->mPosition.y)) {
            return false;
        }
    }
    return true;
}

// One mobile piece of a saved state.
struct PieceState {
    int16_t index;
    bool onBoard;
    int8_t heading;
    int8_t nextHeading;
    int32_t type;
    int32_t color;
    BoardPoint position;
    BoardPoint velocity;
    BoardPoint lastVelocity;
};

// Fixed pieces are kept only as an on-board bit in onBoard. Their places come from the start
// layout, which moves() and rebuild() rely on.
struct Snapshot {
    int orientation = 0;
    int moves = 0;
    Bitset onBoard;                   // every piece
    std::vector<PieceState> mobiles;  // the mobile pieces
};

// Each non-null piece gets its on-board bit. Only MobileObject pieces get a PieceState, and
// detached mobile pieces are saved too, with onBoard false.
Snapshot takeSnapshot(const GameBoard& b) {
    Snapshot s;
    s.orientation = b.mOrientation;
    s.moves = b.mMoves;
    for (int i = 0; i < b.mObjectCount; ++i) {
        const GameObject* p = b.mObjects[i].get();
        if (!p) {
            continue;
        }
        s.onBoard.set(i, p->isOnBoard());
        const MobileObject* m = dynamic_cast<const MobileObject*>(p);
        if (!m) {
            continue;
        }
        PieceState ps;
        ps.index = int16_t(i);
        ps.onBoard = p->isOnBoard();
        ps.heading = int8_t(p->mStupidInfo.mHeading);
        ps.nextHeading = int8_t(p->mStupidInfo.mNextHeading);
        ps.type = p->mType;
        ps.color = p->mColor;
        ps.position = p->mPosition;
        ps.velocity = m->mVelocity;
        ps.lastVelocity = m->mLastVelocity;
        s.mobiles.push_back(ps);
    }
    return s;
}

// A move of the player, in board cells.
struct Move {
    enum Kind { DRAG, CLICK } kind = DRAG;
    int piece = -1;
    BoardPoint from{0, 0};
    BoardPoint to{0, 0};  // DRAG: the neighbour cell pulled toward
    int orientation = 0;  // the board's orientation when the move starts
};

// A search state. A node reached by a move has parent set. Further decision points from the same
// settle chain to the one before them through waitFrom. Start points have no parent. path()
// follows parent, else waitFrom.
struct Node {
    int parent = -1;
    Move move;           // the move from the parent (none for the roots)
    int moveFrame = -1;  // the absolute frame of the move's first event
    int waitFrom = -1;   // the node this one was waited from (same moves)
    int frame = 0;       // the last frame run when the state was reached
    int cost = 0;        // the board's move count
    uint64_t hash = 0;
    bool rest = false;   // at rest: can be rebuilt from a reset
    bool rebuildFailed = false;
    bool rebuildChecked = false;
    Snapshot snapshot;
};

// The script events of one move, from its first frame.
std::vector<ScriptEvent> moveEvents(const Move& m, int frame) {
    std::vector<ScriptEvent> out;
    auto target = [&](int f, BoardPoint cell) {
        ScriptEvent e;
        e.frame = f;
        e.kind = ScriptEvent::TARGET;
        screenTarget(m.orientation, cell.x, cell.y, e.x, e.y);
        out.push_back(e);
    };
    auto button = [&](int f, bool down) {
        ScriptEvent e;
        e.frame = f;
        e.kind = down ? ScriptEvent::PRESS : ScriptEvent::RELEASE;
        out.push_back(e);
    };
    target(frame, m.from);
    button(frame, true);
    if (m.kind == Move::DRAG) {
        target(frame + 1, m.to);
        button(frame + 2, false);
    } else {
        button(frame + 1, false);
    }
    return out;
}

// A drag always steps one cell along one axis, so exactly one of dx and dy is nonzero. A positive
// dy reads as north.
std::string describeMove(const Move& m, const std::string& name) {
    if (m.kind == Move::CLICK) {
        return formatString("click %s at (%g, %g)", name.c_str(), m.from.x, m.from.y);
    }
    const float dx = m.to.x - m.from.x, dy = m.to.y - m.from.y;
    const char* way = dx > 0 ? "east" : dx < 0 ? "west" : dy > 0 ? "north" : "south";
    return formatString("pull %s at (%g, %g) %s", name.c_str(), m.from.x, m.from.y, way);
}

// %.6g drops trailing zeros: 7.0 prints as "7" and 3.5 as "3.5".
std::string formatNumber(float v) {
    std::string s = formatString("%.6g", double(v));
    return s;
}

class Search {
public:
    Search(RunnerEnvironment& env, const ref<Board>& board, const SolveOptions& options, std::ostream* progress)
        : mEnv(env), mBoard(board), mOptions(options), mProgress(progress) {}

    SolveResult run();

private:
    // A board session started at engine time 0, so that every run of the
    // same events is the same.
    std::unique_ptr<BoardSession> newSession(bool draw) {
        mEnv.mEngine->mTime = 0.0;
        PlayOptions options;
        options.draw = draw;
        return std::make_unique<BoardSession>(mEnv, mBoard, options);
    }
    // The search's own session, reset to frame 0 of the board.
    BoardSession& freshSession() {
        mEnv.mEngine->mTime = 0.0;
        // There is only one work session, and every reach() restarts it. The session a caller
        // holds is overwritten by the next reach, so the caller must finish with one node before
        // reaching another.
        if (!mWork) {
            mWork = newSession(false);
        } else {
            mWork->restart();
        }
        return *mWork;
    }

    // The events from the start to node n, by frame.
    std::vector<ScriptEvent> pathEvents(int n) const;
    std::vector<const Node*> path(int n) const;
    // A session standing at node n (its next frame continues n); base: the
    // session's frame index that stands for n's frame + 1.
    BoardSession& reach(int n, int& base);
    BoardSession* rebuild(Node& node, int& base);
    BoardSession& replay(int n, int& base);
    void runFrames(BoardSession& s, const std::vector<ScriptEvent>& events, size_t& next, int until);

    // A decision point met while settling, with the frame given in absolute board frames.
    struct Point {
        int frame;  // absolute
        uint64_t hash;
        bool rest;
        Snapshot snapshot;
    };
    struct Outcome {
        bool won = false;
        int wonFrame = 0;    // absolute frame of the victory
        int wonMoves = 0;
        int wonTicks = 0;
        bool unsettled = false;     // ran out of frames without a decision point
        std::vector<Point> points;  // decision points, in order
    };
    // Runs the session on from its current frame (absolute = frame - base +
    // offset) until it rests, wins, cycles or runs out of frames.
    Outcome settle(BoardSession& s, int base, int offset);
    std::vector<Move> moves(const Node& n) const;
    void addNode(Node node);
    std::string scriptOf(int n, int endFrame, int moves) const;
    bool confirm(const std::string& script, int expectedMoves, int& ticks, std::string& why);

    RunnerEnvironment& mEnv;
    ref<Board> mBoard;
    SolveOptions mOptions;
    std::ostream* mProgress;
    std::unique_ptr<BoardSession> mWork;

    // Nodes are referred to by index everywhere, because push_back may move them and invalidate a
    // Node& held across addNode.
    std::vector<Node> mNodes;
    // Bucket k holds the indices of nodes whose move count is k, in FIFO order.
    std::vector<std::deque<int>> mBuckets;
    std::unordered_map<uint64_t, int> mBest;  // state -> fewest moves seen
    // What the board holds at its start, by piece index.
    std::vector<int> mTypes;
    std::vector<uint32_t> mFlags;
    std::vector<int> mPassColors;
    std::vector<BoardPoint> mStartPositions;
    std::vector<std::string> mNames;
    // If several non-mobile pieces share a cell, the one with the highest index is kept.
    int mCells[15][15];  // fixed pieces at the start, by cell, -1 for none
    long mStates = 0;
    long mRebuilds = 0, mReplays = 0, mRebuildFailures = 0;
    long mUnsettled = 0;  // moves whose outcome is not known (never settled)
};

// Needs events sorted by frame. Each frame gets the events of exactly that frame. An event whose
// frame has already passed is consumed and dropped. Example: at frame 40 with until = 43, the drag
// events at 40, 40, 41 and 42 run as two, one and one.
void Search::runFrames(BoardSession& s, const std::vector<ScriptEvent>& events, size_t& next, int until) {
    while (s.framesRun() < until) {
        std::vector<const ScriptEvent*> now;
        while (next < events.size() && events[next].frame <= s.framesRun()) {
            if (events[next].frame == s.framesRun()) {
                now.push_back(&events[next]);
            }
            ++next;
        }
        s.runFrame(now);
    }
}

// For n = -1 the loop never runs and the path is empty, which is how scriptOf writes a script with
// no moves.
std::vector<const Node*> Search::path(int n) const {
    std::vector<const Node*> out;
    for (int i = n; i >= 0;) {
        const Node& node = mNodes[size_t(i)];
        out.push_back(&node);
        i = node.parent >= 0 ? node.parent : node.waitFrom;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Each node on the path that was reached by a move adds that move's events. The stable sort keeps
// a target ahead of the press of the same frame.
std::vector<ScriptEvent> Search::pathEvents(int n) const {
    std::vector<ScriptEvent> events;
    for (const Node* node : path(n)) {
        if (node->parent >= 0) {
            std::vector<ScriptEvent> e = moveEvents(node->move, node->moveFrame);
            events.insert(events.end(), e.begin(), e.end());
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

// node.frame is the index of the last frame run, so running node.frame + 1 frames leaves the
// session just past it. Base then equals offset in run(), and absolute frames equal session
// frames.
BoardSession& Search::replay(int n, int& base) {
    ++mReplays;
    BoardSession& s = freshSession();
    std::vector<ScriptEvent> events = pathEvents(n);
    size_t next = 0;
    runFrames(s, events, next, mNodes[size_t(n)].frame + 1);
    base = s.framesRun();
    return s;
}

// Starts a fresh session at frame 0 and detaches every piece the snapshot lacks. It writes back
// mobile state, orientation and move count, then checks the state hash. A piece detached in the
// snapshot cannot come back this way; the hash check catches such a mismatch and marks the node so
// reach() replays it from then on.
BoardSession* Search::rebuild(Node& node, int& base) {
    ++mRebuilds;
    BoardSession& session = freshSession();
    BoardSession* s = &session;
    GameBoard& b = s->board();
    const Snapshot& snap = node.snapshot;
    for (int i = 0; i < b.mObjectCount; ++i) {
        GameObject* p = b.mObjects[i].get();
        if (p && p->isOnBoard() && !snap.onBoard.test(i)) {
            p->detach();
        }
    }
    for (const PieceState& ps : snap.mobiles) {
        GameObject* p = b.mObjects[ps.index].get();
        MobileObject* m = dynamic_cast<MobileObject*>(p);
        // Only mobile pieces saved on the board and still attached in the fresh session are
        // restored.
        if (!m || !ps.onBoard || !p->isOnBoard()) {
            continue;
        }
        if (ps.color >= 0 && ps.color != p->mColor) {
            p->setColor(ps.color);
        }
        p->mPosition = p->mPrevPosition = ps.position;
        p->mStupidInfo.mHeading = ps.heading;
        p->mStupidInfo.mNextHeading = ps.nextHeading;
        m->mVelocity = ps.velocity;
        m->mLastVelocity = ps.lastVelocity;
    }
    b.mOrientation = snap.orientation;
    b.mMoves = snap.moves;
    b.initHood();
    if (stateHash(b) != node.hash || b.mMoves != snap.moves) {
        node.rebuildFailed = true;
        ++mRebuildFailures;
        return nullptr;
    }
    if (!node.rebuildChecked) {
        // The first time: two frames, the first without a tick, the second
        // with one; a state at rest comes out of that tick unchanged. The
        // frame without a tick would not change it, nor would a tick at
        // rest, so later rebuilds of the node start at once.
        s->runFrame();
        s->runFrame();
        if (stateHash(b) != node.hash || b.mMoves != snap.moves) {
            node.rebuildFailed = true;
            ++mRebuildFailures;
            return nullptr;
        }
        node.rebuildChecked = true;
    }
    // Base is 0 or 2 here, depending on whether the check frames ran. settle() then counts
    // absolute frames from node.frame + 1 on.
    base = s->framesRun();
    return s;
}

// Only states at rest are rebuilt, since the snapshot leaves out anything that a moving board
// would also need. Every other node, and any node whose rebuild failed, is replayed.
BoardSession& Search::reach(int n, int& base) {
    Node& node = mNodes[size_t(n)];
    if (mOptions.rebuildStates && node.rest && !node.rebuildFailed) {
        if (BoardSession* s = rebuild(node, base)) {
            return *s;
        }
    }
    return replay(n, base);
}

// Absolute frame = index of the frame just run - base + offset. Example: replay to node.frame 99
// gives base = offset = 100. The three move frames run first, so the first frame settled has index
// 103 and absolute frame 103.
Search::Outcome Search::settle(BoardSession& s, int base, int offset) {
    Outcome out;
    GameBoard& b = s.board();
    std::unordered_set<uint64_t> seen;
    int lastPointTick = -1000000;
    const int limit = s.framesRun() + mOptions.settleFrames;
    while (s.framesRun() < limit) {
        const int ticksBefore = b.mTicks;
        s.runFrame();
        const int frame = s.framesRun() - 1 - base + offset;
        // Zero items left is checked before the tick test, so a win on any frame is seen.
        if (b.mItemsLeft == 0) {
            // The victory follows half a second later.
            for (int k = 0; k < 200 && !b.mVictoryDeclared; ++k) {
                s.runFrame();
            }
            out.won = b.mVictoryDeclared;
            out.wonFrame = s.framesRun() - 1 - base + offset;
            out.wonMoves = b.mMoves;
            out.wonTicks = b.mTicks;
            return out;
        }
        // Only frames that advanced mTicks can hold a decision point.
        if (b.mTicks == ticksBefore) {
            continue;
        }
        // A lost item ends this line with no points; the move is a dead end.
        if (itemLost(b)) {
            out.points.clear();
            return out;
        }
        if (!canDecide(b)) {
            continue;
        }
        const bool rest = atRest(b);
        // Points that are not at rest are kept at least waitTicks apart, so a long motion gives a
        // bounded number of nodes.
        if (!rest && b.mTicks - lastPointTick < mOptions.waitTicks) {
            continue;
        }
        const uint64_t h = stateHash(b);
        if (!seen.insert(h).second) {
            // The points collected before the repeat are kept, and unsettled stays false.
            return out;  // the board goes round in a cycle: it never rests
        }
        lastPointTick = b.mTicks;
        Point p;
        p.frame = frame;
        p.hash = h;
        p.rest = rest;
        p.snapshot = takeSnapshot(b);
        if (rest) {
            // Points on the way to rest are no decision points: a player
            // waits for the board to settle.
            out.points.clear();
            out.points.push_back(std::move(p));
            return out;
        }
        out.points.push_back(std::move(p));
    }
    // What follows this move is not known: the search cannot prune it and
    // still claim that no (shorter) solution exists.
    out.unsettled = out.points.empty();
    return out;
}

// Lists candidate moves from a node's snapshot without running the engine; run() drops drags that
// do not start. The cell grid holds start fixed pieces still present. The tile grid marks
// SHADOW-flagged fixed pieces and draggable tiles. mobileAt holds one mobile per cell.
std::vector<Move> Search::moves(const Node& n) const {
    std::vector<Move> out;
    const Snapshot& s = n.snapshot;
    // Where things stand now: the fixed pieces of the start that are still
    // there, and the mobile pieces at their saved places.
    int cell[15][15];
    bool tile[15][15];
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 15; ++y) {
            const int i = mCells[x][y];
            cell[x][y] = (i >= 0 && s.onBoard.test(i)) ? i : -1;
            tile[x][y] = cell[x][y] >= 0 && (mFlags[size_t(cell[x][y])] & GameObject::SHADOW);
        }
    }
    std::vector<const PieceState*> mobileAt(225, nullptr);
    for (const PieceState& ps : s.mobiles) {
        if (!ps.onBoard) {
            continue;
        }
        // Positions are rounded to cells, and pieces outside 0..14 are ignored.
        const int x = int(std::lround(ps.position.x)), y = int(std::lround(ps.position.y));
        if (x < 0 || x > 14 || y < 0 || y > 14) {
            continue;
        }
        if (isDraggableTile(ps.type)) {
            tile[x][y] = true;
        } else if (!mobileAt[size_t(x * 15 + y)] || isFixedBlocker(ps.type)) {
            mobileAt[size_t(x * 15 + y)] = &ps;
        }
    }
    std::vector<int> clickedCodes;
    auto addClick = [&](int index, BoardPoint at) {
        const int code = mTypes[size_t(index)];
        // Example: a code-15 piece is skipped while the orientation is 1.
        if (isRotator(code) && code - 14 == s.orientation) {
            return;
        }
        if (std::find(clickedCodes.begin(), clickedCodes.end(), code) != clickedCodes.end()) {
            return;  // a second button of the kind does the same
        }
        clickedCodes.push_back(code);
        Move m;
        m.kind = Move::CLICK;
        m.piece = index;
        m.from = at;
        m.orientation = s.orientation;
        out.push_back(m);
    };
    for (int i = 0; i < int(mTypes.size()); ++i) {
        if (!s.onBoard.test(i) || !(mFlags[size_t(i)] & GameObject::SELECTABLE) || !isClickable(mTypes[size_t(i)])) {
            continue;
        }
        // Clicks go to the start position: clickable codes are fixed blockers, so these pieces
        // stay where they began.
        addClick(i, mStartPositions[size_t(i)]);
    }
    static const int DX[4] = {0, 0, 1, -1}, DY[4] = {1, -1, 0, 0};
    for (const PieceState& ps : s.mobiles) {
        if (!ps.onBoard || !(mFlags[size_t(ps.index)] & GameObject::SELECTABLE)) {
            continue;
        }
        // Only pieces standing on the grid can be pulled; one caught between cells gets no drags.
        if (!onGrid(ps.position.x) || !onGrid(ps.position.y)) {
            continue;
        }
        const int x = int(std::lround(ps.position.x)), y = int(std::lround(ps.position.y));
        for (int d = 0; d < 4; ++d) {
            const bool alongX = DX[d] != 0;
            // With orientation 0 or 1 a ladybug is pulled only along x; with 2 or 3 only along y,
            // the axis that orientations 2 and 3 send to the screen's x.
            if (isLadybug(ps.type) && alongX != (s.orientation <= 1)) {
                continue;  // ladybugs go sideways on the screen only
            }
            const int tx = x + DX[d], ty = y + DY[d];
            if (tx < 0 || tx > 14 || ty < 0 || ty > 14) {
                continue;
            }
            if (isDraggableTile(ps.type)) {
                if (tile[tx][ty]) {
                    continue;  // tiles never go onto tiles or fixed pieces
                }
            } else {
                const int fixed = cell[tx][ty];
                if (fixed >= 0 && isFixedBlocker(mTypes[size_t(fixed)])) {
                    continue;
                }
                // A magic wall lets through only a piece whose colour equals the wall's pass
                // colour.
                if (fixed >= 0 && isMagicWall(mTypes[size_t(fixed)]) && mPassColors[size_t(fixed)] != ps.color) {
                    continue;
                }
                const PieceState* there = mobileAt[size_t(tx * 15 + ty)];
                if (there && isFixedBlocker(there->type)) {
                    continue;
                }
            }
            Move m;
            m.kind = Move::DRAG;
            m.piece = ps.index;
            m.from = ps.position;
            m.to = BoardPoint{float(tx), float(ty)};
            m.orientation = s.orientation;
            out.push_back(m);
        }
    }
    return out;
}

// Drops the node when its state has been reached at the same or a lower cost. The cost is recorded
// even when it exceeds maxMoves, so such a state is refused both now and later. Callers detect a
// refusal by an unchanged mNodes size.
void Search::addNode(Node node) {
    auto found = mBest.find(node.hash);
    if (found != mBest.end() && found->second <= node.cost) {
        return;
    }
    mBest[node.hash] = node.cost;
    if (node.cost > mOptions.maxMoves) {
        return;
    }
    // Buckets grow on demand; run() reads mBuckets.size() on each pass, so new higher-cost buckets
    // are visited.
    if (size_t(node.cost) >= mBuckets.size()) {
        mBuckets.resize(size_t(node.cost) + 1);
    }
    mNodes.push_back(std::move(node));
    mBuckets[size_t(mNodes.back().cost)].push_back(int(mNodes.size()) - 1);
    ++mStates;
}

// Writes a header line, then for each move a descriptive line and its events, such as "40 target 3
// 7", then the end frame.
std::string Search::scriptOf(int n, int endFrame, int moves) const {
    std::ostringstream out;
    out << "# " << mBoard->getKey() << ": " << moves << (moves == 1 ? " move" : " moves")
        << ", found by vantrel-board solve\n";
    for (const Node* node : path(n)) {
        if (node->parent < 0) {
            continue;
        }
        const int piece = node->move.piece;
        out << "# " << describeMove(node->move, mNames[size_t(piece)]) << "\n";
        for (const ScriptEvent& e : moveEvents(node->move, node->moveFrame)) {
            out << e.frame << " ";
            switch (e.kind) {
                case ScriptEvent::TARGET: out << "target " << formatNumber(e.x) << " " << formatNumber(e.y); break;
                case ScriptEvent::PRESS: out << "press"; break;
                case ScriptEvent::RELEASE: out << "release"; break;
                default: break;
            }
            out << "\n";
        }
    }
    out << endFrame << " end\n";
    return out.str();
}

// Replays the script in a new drawing session up to endFrame + 1. It succeeds only if the victory
// is declared and the move count matches. ticks is written only on success.
bool Search::confirm(const std::string& script, int expectedMoves, int& ticks, std::string& why) {
    Script parsed = parseScript(script);
    std::unique_ptr<BoardSession> s = newSession(true);
    s->runScript(parsed, parsed.endFrame + 1, true, nullptr);
    if (!s->board().mVictoryDeclared) {
        why = formatString("the solution did not win when replayed (%d items left)", s->board().mItemsLeft);
        return false;
    }
    if (s->board().mMoves != expectedMoves) {
        why = formatString("the solution took %d moves when replayed, not %d", s->board().mMoves, expectedMoves);
        return false;
    }
    ticks = s->board().mTicks;
    return true;
}

SolveResult Search::run() {
    SolveResult result;
    // What the board is built of.
    {
        BoardSession* s = &freshSession();
        const GameBoard& b = s->board();
        for (int x = 0; x < 15; ++x) {
            for (int y = 0; y < 15; ++y) {
                mCells[x][y] = -1;
            }
        }
        for (int i = 0; i < b.mObjectCount; ++i) {
            const GameObject* p = b.mObjects[i].get();
            // Null slots still get placeholder entries, so every vector stays indexed like
            // mObjects.
            mTypes.push_back(p ? p->mType : 0);
            mFlags.push_back(p ? p->mFlags : 0);
            mPassColors.push_back(p ? p->mPassColor : NO_PASS_COLOR);
            mStartPositions.push_back(p ? p->mPosition : BoardPoint{-100, -100});
            mNames.push_back(p ? s->pieceName(i) : std::string());
            if (p && !(p->mFlags & GameObject::MOBILE)) {
                const int x = int(std::lround(p->mPosition.x)), y = int(std::lround(p->mPosition.y));
                if (x >= 0 && x < 15 && y >= 0 && y < 15) {
                    mCells[x][y] = i;
                }
            }
        }
        // Base and offset are both 0, so absolute frames are the session's own frame indices.
        Outcome start = settle(*s, 0, 0);
        mUnsettled += start.unsettled ? 1 : 0;
        // A board won without any move gives a script with only the header and the end line, which
        // falls two frames after the win.
        if (start.won) {
            const std::string script = scriptOf(-1, start.wonFrame + 2, start.wonMoves);
            result.status = SolveResult::SOLVED;
            result.moves = start.wonMoves;
            result.ticks = start.wonTicks;
            result.shortest = true;
            result.script = script;
            result.states = 1;
            return result;
        }
        // Decision points of the start become cost-0 roots, chained by waitFrom.
        int previous = -1;
        for (Point& p : start.points) {
            Node node;
            node.waitFrom = previous;
            node.frame = p.frame;
            node.hash = p.hash;
            node.rest = p.rest;
            node.snapshot = std::move(p.snapshot);
            node.cost = 0;
            const size_t before = mNodes.size();
            addNode(std::move(node));
            if (mNodes.size() == before) {
                break;
            }
            previous = int(mNodes.size()) - 1;
        }
    }

    int bestGoal = -1;  // node whose move won
    int bestMoves = 0, bestFrame = 0, bestTicks = 0;
    bool limitHit = false;
    // Buckets are taken in order of rising move count, each in FIFO order.
    for (size_t cost = 0; cost < mBuckets.size(); ++cost) {
        // Expansion stops at buckets whose cost is not below the best win found so far.
        if (bestGoal >= 0 && int(cost) >= bestMoves) {
            break;
        }
        while (!mBuckets[cost].empty()) {
            if (bestGoal >= 0 && int(cost) >= bestMoves) {
                break;
            }
            const int n = mBuckets[cost].front();
            mBuckets[cost].pop_front();
            // A stale bucket entry: the state was later added again at a lower cost.
            if (mBest[mNodes[size_t(n)].hash] < mNodes[size_t(n)].cost) {
                continue;  // reached more cheaply since
            }
            // mStates counts nodes added, not nodes expanded, so the limit can be reached while
            // buckets still hold work.
            if (mStates >= mOptions.maxStates) {
                limitHit = true;
                break;
            }
            const std::vector<Move> candidates = moves(mNodes[size_t(n)]);
            for (const Move& m : candidates) {
                int base = 0;
                // Reached again for each candidate, because the previous candidate's run has
                // already changed the work session.
                BoardSession* s = &reach(n, base);
                // The absolute frame on which the move begins, one past the node's last frame.
                const int offset = mNodes[size_t(n)].frame + 1;
                const int movesBefore = s->board().mMoves;
                std::vector<ScriptEvent> events = moveEvents(m, s->framesRun());
                size_t next = 0;
                // Three frames cover every event of a drag and of a click.
                runFrames(*s, events, next, s->framesRun() + 3);
                // A drag that leaves the move count unchanged did not start and is dropped. Clicks
                // are settled regardless.
                if (s->board().mMoves == movesBefore && m.kind == Move::DRAG) {
                    continue;  // the pull did not start
                }
                Outcome o = settle(*s, base, offset);
                mUnsettled += o.unsettled ? 1 : 0;
                if (o.won) {
                    // Winning nodes go into neither a bucket nor mBest; only the best one is kept,
                    // as the end of the path for the script.
                    if (o.wonMoves <= mOptions.maxMoves && (bestGoal < 0 || o.wonMoves < bestMoves)) {
                        Node goal;
                        goal.parent = n;
                        goal.move = m;
                        goal.moveFrame = offset;
                        goal.cost = o.wonMoves;
                        mNodes.push_back(goal);
                        bestGoal = int(mNodes.size()) - 1;
                        bestMoves = o.wonMoves;
                        bestFrame = o.wonFrame;
                        bestTicks = o.wonTicks;
                    }
                    continue;
                }
                int previous = -1;
                // The first point of the outcome is tied to the move through parent, and each
                // later point is tied to the one before it through waitFrom.
                for (Point& p : o.points) {
                    Node node;
                    if (previous < 0) {
                        node.parent = n;
                        node.move = m;
                        node.moveFrame = offset;
                    } else {
                        node.waitFrom = previous;
                    }
                    node.frame = p.frame;
                    node.hash = p.hash;
                    node.rest = p.rest;
                    // Cost is the board's own move count, taken from the snapshot, not the
                    // parent's cost plus one.
                    node.cost = p.snapshot.moves;
                    node.snapshot = std::move(p.snapshot);
                    const size_t before = mNodes.size();
                    addNode(std::move(node));
                    if (mNodes.size() == before) {
                        break;  // known: what follows from it is known too
                    }
                    previous = int(mNodes.size()) - 1;
                }
            }
        }
        if (limitHit) {
            break;
        }
        if (mProgress) {
            *mProgress << formatString("moves %zu: %ld states (%ld rebuilt, %ld replayed, %ld not rebuilt)%s\n", cost,
                                       mStates, mRebuilds, mReplays, mRebuildFailures,
                                       mUnsettled ? formatString("; %ld moves never came to rest", mUnsettled).c_str()
                                                  : "");
        }
    }
    result.states = mStates;
    result.unsettled = mUnsettled;
    if (bestGoal < 0) {
        // Without a win, the answer is UNSOLVABLE only if neither the state limit nor any
        // unsettled move left part of the search unexplored.
        result.status = limitHit || mUnsettled ? SolveResult::GAVE_UP : SolveResult::UNSOLVABLE;
        return result;
    }
    result.moves = bestMoves;
    // The solution is claimed shortest only when the search was complete.
    result.shortest = !limitHit && !mUnsettled;
    result.script = scriptOf(bestGoal, bestFrame + 2, bestMoves);
    std::string why;
    int ticks = bestTicks;
    // A solution that fails to replay to the same result is reported as FAILED with the reason.
    if (!confirm(result.script, bestMoves, ticks, why)) {
        result.status = SolveResult::FAILED;
        result.message = why;
        return result;
    }
    result.ticks = ticks;
    result.status = SolveResult::SOLVED;
    return result;
}

}  // namespace

// Maps a board cell to screen coordinates for an orientation. For cell (3, 5), orientation 1 gives
// (11, 9), 2 gives (9, 3) and 3 gives (5, 11). Every other value, including 0, leaves the cell as
// it is.
void screenTarget(int o, float x, float y, float& tx, float& ty) {
    switch (o) {
        case 1: tx = 14.0f - x; ty = 14.0f - y; break;
        case 2: tx = 14.0f - y; ty = x; break;
        case 3: tx = y; ty = 14.0f - x; break;
        default: tx = x; ty = y; break;
    }
}

SolveResult solveBoard(RunnerEnvironment& environment, const ref<Board>& board, const SolveOptions& options,
                       std::ostream* progress) {
    // Each call builds its own Search, so no search state is kept between boards.
    Search search(environment, board, options, progress);
    return search.run();
}

}  // namespace tovak::vantrel::board_runner
