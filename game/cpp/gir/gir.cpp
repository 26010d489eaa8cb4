#include "game/cpp/gir/gir.h"

namespace tovak {
namespace vantrel {

GlobalRecord g_globalRecord;

uint8_t g_versionHash[16] = {};
bool g_closeRequested = false;

}  // namespace vantrel
}  // namespace tovak
