// The board solver: a search over the player's moves on the real board.
//
// A move is what a player does with the mouse on a board at rest: a pull of
// a draggable piece by one cell (ladybugs along the screen's horizontal only,
// ants, snails and draggable tiles along both axes), or a click on a hive
// button or a board rotator. Each move is played through the same scripted
// input as `vantrel-board play` and `verify` (press on the piece, move the
// pointer one cell, release; or press and release), on a GameBoard of the
// board library over the null display, and the board then runs until it is
// at rest again: every moving piece has stopped on the grid, no drag is
// under way, nothing dies, flies through a teleporter or turns. Boards that
// never come to rest (bouncers, walking caterpillars) offer a decision point
// every few ticks instead, while the board's state is new.
//
// The search is best-first by the board's own move count (turn buttons and
// waiting cost nothing), so the first solution found is a shortest one among
// the moves above. Board states are told apart by a hash of every piece
// (type, position, velocity, heading, life state, the flags that matter and
// the kind's own reported fields) and of the board's orientation and drag
// keys; a move that leads to a known state, or changes nothing, is pruned.
// A state at rest is saved as the position, colour and heading of its mobile
// pieces and rebuilt for each move from a fresh reset of the board (checked
// against its hash after one tick); states that cannot be rebuilt that way
// are reached by replaying their moves from the start. The solution is
// replayed once more from the start before it is reported.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/board/board_runner.h"

namespace tovak::vantrel::board_runner {

struct SolveOptions {
    int maxMoves = 40;            // no solution of more moves is looked for
    long maxStates = 200000;      // the search gives up after this many board states
    int waitTicks = 4;            // ticks between decision points on a board that never rests
    int settleFrames = 4000;      // frames a move may take to come to rest
    bool rebuildStates = true;    // rebuild states at rest from a reset (else replay every one)
};

struct SolveResult {
    enum Status {
        SOLVED,      // script holds a solution of `moves` moves
        UNSOLVABLE,  // no solution of at most maxMoves moves exists
        GAVE_UP,     // maxStates were searched without a solution, or some move never
                     // came to rest (what follows it is unknown)
        FAILED,      // the solution found did not win when replayed
    };
    Status status = GAVE_UP;
    int moves = 0;           // the board's move count at the victory
    int ticks = 0;           // its tick count then
    bool shortest = false;   // no solution with fewer moves exists
    long states = 0;         // board states searched
    long unsettled = 0;      // moves that never came to rest within settleFrames
    std::string script;      // the solution as a vantrel-board script
    std::string message;     // what went wrong, for FAILED
};

// Searches a solution of the board. progress, when given, receives a line
// now and then.
SolveResult solveBoard(RunnerEnvironment& environment, const ref<Board>& board, const SolveOptions& options,
                       std::ostream* progress = nullptr);

// The orientation-0 screen coordinates of the pointer over board cell (x, y)
// while the board shows orientation o (what a script's "target" takes).
void screenTarget(int orientation, float x, float y, float& targetX, float& targetY);

}  // namespace tovak::vantrel::board_runner
