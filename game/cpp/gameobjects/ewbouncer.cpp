/*
 * Makes a bouncer block for board x. Its constructor fixes the two headings and the message
 * reported when a heading is neither, and its back picture comes from the media catalogue.
 */
#include "game/cpp/gameobjects/ewbouncer.h"

#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

// The first argument is passed to BouncerBlock as given, and the two headings are east, then west.
EWBouncer::EWBouncer()
    : BouncerBlock(true, orientation::east, orientation::west,
                   "EWBouncer not going EAST or WEST in setNextHeading") {}

EWBouncer::~EWBouncer() {}

// The returned reference points into g_media, so g_media must exist when this is called.
const ref<engine::video::shader::IndirectShader>& EWBouncer::backShader() const {
    return g_media->mBouncerWestShader;
}

void EWBouncer::getHelpText() {
    mHelpText =
        "     Bouncer Block   \n                     \n     Back and forth, \n     back and forth, \n"
        "this block will keep \nbouncing to and fro. \nIt's strong enough to\npush pests out of its\n"
        "way, which may turn  \nout to be useful.    \n                     \nThis particular one  \n"
        "usually goes left and\nright but it could   \nend up going up/down \nif the board rotates.";
}

}  // namespace tovak::vantrel
