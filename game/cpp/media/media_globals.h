// The process-wide services the media code reaches, from the global record.
#pragma once

#include "game/cpp/gir/gir.h"
#include "game/cpp/media/media.h"
