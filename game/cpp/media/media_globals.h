// The process-wide services the media code reaches.
#pragma once

#include "engine/cpp/input.h"
#include "engine/cpp/sound.h"
#include "engine/cpp/video/display.h"
#include "game/cpp/media/media.h"
#include "tlib0/cpp/io/std_filesystem.h"

namespace tovak::vantrel {

extern ref<io::IFileSystem> g_fileSystem;
extern ref<engine::input::IInputDriver> g_inputDriver;
extern ref<engine::sound::ISoundDriver> g_soundDriver;
extern ref<engine::video::IVideoDisplay> g_display;
extern ref<Media> g_media;

}  // namespace tovak::vantrel
