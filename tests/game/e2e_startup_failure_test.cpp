// The game started under X with a data archive that cannot be used and no
// plain files: its one line on the error stream names the archive and why,
// and the log holds the warning.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_process.h"
#include "tests/tlib0/temp_dir.h"
#include "tests/x_test_needs.h"

namespace {

// The line that begins with the prefix; empty when there is none. (A
// sanitizer's report may follow the program's own last line.)
std::string lineStartingWith(const std::string& text, const std::string& prefix) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, prefix.size(), prefix) == 0) {
            return text.substr(at, end - at);
        }
        at = end;
    }
    return std::string();
}

}  // namespace

TEST(E2eStartupFailure, AMissingFileNamesTheDataArchiveThatCouldNotBeUsed) {
    VANTREL_NEED_DISPLAY();

    TempDir dir;
    // The game's registry makes the base directory this one too, so that the
    // build's archive is not found there.
    dir.write("registry", "[SOFTWARE\\TovakStudios]\n\"tovak_basedir\"=\"" + dir.path() + "\"\n");
    dir.write("vantrel-data.tdist", std::string(5000, 'x'));
    vantrel_test::GameProcess game(dir.path());
    ASSERT_TRUE(game.started());
    EXPECT_NE(game.exitStatus(), 0);

    const std::string archive = dir / "vantrel-data.tdist";
    const std::string errors = dir.read("stderr.txt");
    const std::string line = lineStartingWith(errors, "vantrel: the game could not start: ");
    EXPECT_EQ(line.rfind("vantrel: the game could not start: tovak::io::FileNotFoundException: distdata/", 0), 0u)
        << errors;
    const std::string note = " (the data archive " + archive + " cannot be used: not an archive)";
    EXPECT_NE(line.find(note + " (the log is vantrel.0.log)\n"), std::string::npos) << line;
    const std::string log = dir.read("vantrel.0.log");
    EXPECT_NE(log.find("[WARN] the data archive " + archive + " cannot be used: not an archive ("), std::string::npos)
        << log;
}
