/*
 * Defines the shared file system, input driver, sound driver, display and media references that
 * the media loaders read through.
 */
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

ref<io::IFileSystem> g_fileSystem;
ref<engine::input::IInputDriver> g_inputDriver;
ref<engine::sound::ISoundDriver> g_soundDriver;
ref<engine::video::IVideoDisplay> g_display;
ref<Media> g_media;

}  // namespace tovak::vantrel
