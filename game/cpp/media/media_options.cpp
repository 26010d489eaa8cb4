#include "game/cpp/media/media_options.h"

namespace tovak::vantrel {

void loadOptionBits(Media& media) { media.mOptionBits = 0; }

}  // namespace tovak::vantrel
