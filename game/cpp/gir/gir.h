// The record of the game's process-wide services: the file system, the
// engine, the three drivers, the video display, the game component and the
// media catalogue. The start-up fills it, the whole game reads it,
// and it is emptied when the process exits (the references are released in
// the reverse of their order here). Main thread only; no lock, no checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cpp/engine.h"
#include "engine/cpp/input.h"
#include "engine/cpp/sound.h"
#include "engine/cpp/video/display.h"
#include "tlib0/cpp/io/std_filesystem.h"

namespace tovak {
namespace vantrel {

class Game;
struct Media;

// A counting reference to a class that is only declared where the reference
// is kept. The counted object is held through its IObject side, so keeping
// and releasing need no more than the declaration; storing needs the complete
// class, and so does whatever reads through the reference.
template <class T>
class LateRef {
public:
    LateRef() : mObject(nullptr), mCounted(nullptr) {}
    LateRef(const LateRef&) = delete;
    LateRef& operator=(const LateRef&) = delete;
    ~LateRef() { reset(); }

    template <class U>
    LateRef& operator=(U* object) {
        T* typed = object;
        IObject* counted = typed;
        if (counted) {
            counted->addref__();
        }
        IObject* old = mCounted;
        mObject = typed;
        mCounted = counted;
        if (old) {
            old->releaseref__();
        }
        return *this;
    }
    LateRef& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    template <class U>
    LateRef& operator=(const ref<U>& object) {
        return *this = object.get();
    }

    void reset() {
        IObject* old = mCounted;
        mObject = nullptr;
        mCounted = nullptr;
        if (old) {
            old->releaseref__();
        }
    }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    // A counting reference of the complete class (or of one of its bases).
    template <class U>
    ref<U> as() const {
        return ref<U>(mObject);
    }

private:
    T* mObject;
    IObject* mCounted;
};

struct GlobalRecord {
    ref<io::IFileSystem> g_fileSystem;
    ref<engine::IEngine> g_engine;
    ref<engine::input::IInputDriver> g_inputDriver;
    ref<engine::sound::ISoundDriver> g_soundDriver;
    ref<engine::video::IVideoDriver> g_videoDriver;
    ref<engine::video::IVideoDisplay> g_display;
    LateRef<Game> g_game;
    LateRef<Media> g_media;
};

// The one record, with static storage duration.
extern GlobalRecord g_globalRecord;

// The record's members under their own names.
inline ref<io::IFileSystem>& g_fileSystem = g_globalRecord.g_fileSystem;
inline ref<engine::IEngine>& g_engine = g_globalRecord.g_engine;
inline ref<engine::input::IInputDriver>& g_inputDriver = g_globalRecord.g_inputDriver;
inline ref<engine::sound::ISoundDriver>& g_soundDriver = g_globalRecord.g_soundDriver;
inline ref<engine::video::IVideoDriver>& g_videoDriver = g_globalRecord.g_videoDriver;
inline ref<engine::video::IVideoDisplay>& g_display = g_globalRecord.g_display;
inline LateRef<Game>& g_game = g_globalRecord.g_game;
inline LateRef<Media>& g_media = g_globalRecord.g_media;

// Kept by the start-up beside the record: the game's version hash (the data
// archive's identifier, all zero without an archive), read by the version
// check; and the flag that the start-up's close handler sets for a close
// request of the window before the menu takes them: during the intro movie
// it ends the game, after it the game opens the quit dialog.
extern uint8_t g_versionHash[16];
extern bool g_closeRequested;

}  // namespace vantrel
}  // namespace tovak
