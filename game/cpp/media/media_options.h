// The option bits the catalogue reads at start.
#pragma once

#include "game/cpp/media/media.h"

namespace tovak::vantrel {

// Reads "options.dat" into mOptionBits; when it is missing or cannot be read,
// writes the defaults (every switch off) and leaves the bits 0. A file that
// exists but cannot be read or is invalid is one warning that says so and
// why. Defaults that cannot be written are logged; the game starts with them
// in memory.
void loadOptionBits(Media& media);

}  // namespace tovak::vantrel
