// The program's entry and the game's main function.
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tlib0_app.h"

namespace tovak {
namespace vantrel {

namespace {

int realMain(AppArgs* /*args*/) {
    TE_LOG(INFO)("vantrel is starting");
    return 0;
}

}  // namespace

// Hands the game to the application runner; the process exits with the
// runner's result.
int main(int argc, char** argv) {
    AppInfo info;
    info.name = "vantrel";
    info.version = Version(1, 0, 0);
    return runApplication(argc, argv, &info, &realMain);
}

}  // namespace vantrel
}  // namespace tovak

int main(int argc, char** argv) { return tovak::vantrel::main(argc, argv); }
