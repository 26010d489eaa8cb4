/*
 * Builds the elevator block from BouncerBlock, passing false, north and south headings and the
 * message used when a heading is neither. Its back shader is the catalogue's south bouncer shader,
 * and its help text is fixed.
 */
#include "game/cpp/gameobjects/nsbouncer.h"

#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

NSBouncer::NSBouncer()
    : BouncerBlock(false, orientation::north, orientation::south,
                   "NSBouncer not going NORTH or SOUTH in setShaderForOrientation") {}

NSBouncer::~NSBouncer() {}

const ref<engine::video::shader::IndirectShader>& NSBouncer::backShader() const {
    return g_media->mBouncerSouthShader;
}

void NSBouncer::getHelpText() {
    mHelpText =
        "     Elevator Block  \n                     \n     Up and down,    \n     up and down,    \n"
        "this block will keep \nbouncing up and down.\nIt's strong enough to\nlift pests or push   \n"
        "them down, which may \nbe useful.           \n                     \nThis particular one  \n"
        "is usually vertical  \nbut it could end up  \ngoing side-to-side if\nthe board rotates.   ";
}

}  // namespace tovak::vantrel
