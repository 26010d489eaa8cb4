// vantrel-board: runs a board headless. See board_command.cpp for the
// command line.
#include <iostream>
#include <string>
#include <vector>

#include "tools/board/board_runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ios::sync_with_stdio(false);
    const int status = tovak::vantrel::board_runner::runCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
