// The level set's authoring tools: the level sources of data/levels turned
// into the level text the game reads, the authoring check of a level text,
// and the gold records made from the recorded solutions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/exception.h"

namespace tovak::vantrel::board_runner {

// A level source that cannot be read; the message names the file and line.
TE_DEFINE_EXCEPTION(LevelSourceException, InvalidArgumentException,
                    "tovak::vantrel::board_runner::LevelSourceException");

// The level text ("distdata/leveldata.txt") of the level sources in a
// directory: "legend.txt", the symbols shared by every level, and one
// ".level" file per level, read in name order (data/levels/README.md
// describes the form).
std::string compileLevelSources(const std::string& directory);

// One fault the authoring check finds.
struct LevelProblem {
    int line = 0;      // the line of the level text it stands on (from 1), 0 for none
    std::string what;  // names the level, the board and the cell where it has one

    // "FILE:LINE: what", or "FILE: what" for a fault of no one line.
    std::string in(const std::string& file) const;
};

// What the authoring check finds wrong with a level text, one problem a
// fault. picturesRoot: the directory holding "distdata/levels/%s.png", or
// none to leave the pictures out.
std::vector<LevelProblem> checkLevelText(const std::string& text, const std::optional<std::string>& picturesRoot);

// The largest text a description box shows, in lines and characters a line.
constexpr int TEXT_LINES_MAX = 5;
constexpr int TEXT_LINE_LENGTH_MAX = 66;

}  // namespace tovak::vantrel::board_runner
