// The outputs the sound layer mixes into: an SDL2 audio device, or the
// silent output, a thread of our own that takes the mix in real time (or in
// the steps a test allows) and drops it.
#pragma once

#include <cstdint>

#include "platform/sound/fsound.h"

namespace platform::sound {

// Opens the output chosen at rate Hz, stereo 16-bit; false when not even
// the silent output could be started. Called without the mixer's lock.
bool openOutput(OutputChoice choice, int rate);
// Stops the audio thread and closes the output; harmless when none is
// open. Called without the mixer's lock.
void closeOutput();

// Mixes frames stereo frames into out (defined with the mixer); called on
// the audio thread.
void mixInto(int16_t* out, int frames);

}  // namespace platform::sound
