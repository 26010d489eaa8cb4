/*
 * Runs the single process-wide audio output, which pulls mixed stereo 16-bit frames from mixInto.
 * With AUTO, openOutput tries an SDL device. Otherwise, or when that fails, it starts a silent
 * thread that calls mixInto and discards the result. That thread is paced by the steady clock or,
 * in stepped mode, only as far as stepSilentOutput grants. All state sits in one Output guarded by
 * its mutex, with a condition variable that wakes the silent thread and any stepping caller.
 * closeOutput must run between two opens, because openOutput assigns the thread.
 */
#include "platform/sound/sound_output.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::sound {

namespace {

// Frames a block of the silent output.
constexpr int SILENT_BLOCK = 512;
// When the silent output falls this far behind the clock (a stopped
// process, a slow machine) it starts counting again from now instead of
// catching up in a burst.
constexpr std::chrono::milliseconds SILENT_MAX_LAG(250);

// In stepped mode, granted and done count frames: stepSilentOutput raises granted, and the thread
// raises done as it mixes. stopping ends the thread. sdlAudio tells closeOutput to quit the SDL
// audio subsystem.
struct Output {
    std::mutex lock;
    std::condition_variable changed;
    OutputKind kind = OutputKind::NONE;
    std::string description = "closed";
    int rate = 0;
    // SDL device.
    bool sdlAudio = false;
    SDL_AudioDeviceID device = 0;
    // Silent output.
    std::thread thread;
    bool stopping = false;
    bool stepped = false;
    uint64_t granted = 0;
    uint64_t done = 0;
};

Output& output() {
    // Allocated once and never freed, so it outlives static destruction and any audio thread still
    // using it.
    static Output* o = new Output();
    return *o;
}

// Each stereo 16-bit frame is 4 bytes, so len bytes hold len / 4 frames. With no allowed changes,
// SDL delivers the requested AUDIO_S16SYS stereo layout.
void sdlCallback(void*, Uint8* stream, int len) { mixInto(reinterpret_cast<int16_t*>(stream), len / 4); }

// The silent output's audio thread.
void runSilent(int rate, bool stepped) {
    // Uses a block of two int16 per frame, for stereo.
    Output& o = output();
    std::vector<int16_t> block(size_t(SILENT_BLOCK) * 2);
    using clock = std::chrono::steady_clock;
    clock::time_point start = clock::now();
    uint64_t frames = 0;
    for (;;) {
        int n = SILENT_BLOCK;
        {
            std::unique_lock<std::mutex> guard(o.lock);
            if (stepped) {
                // Sleeps until frames are granted beyond those done, then mixes at most one block
                // of them; granted 1300 and done 1024 give n = 276.
                o.changed.wait(guard, [&] { return o.stopping || o.granted > o.done; });
                if (o.stopping) {
                    return;
                }
                uint64_t want = o.granted - o.done;
                n = want < uint64_t(SILENT_BLOCK) ? int(want) : SILENT_BLOCK;
            } else if (o.stopping) {
                return;
            }
        }
        // Mixing happens outside the lock, so stepSilentOutput and closeOutput are not held up by
        // the mixer.
        mixInto(block.data(), n);
        frames += uint64_t(n);
        std::unique_lock<std::mutex> guard(o.lock);
        if (stepped) {
            o.done += uint64_t(n);
            // Wakes stepSilentOutput, which waits for done to reach its target.
            o.changed.notify_all();
            continue;
        }
        // The deadline comes from the total frames since start. At 48000 Hz, 512 frames are due
        // about 10.7 ms after start and 1024 frames about 21.3 ms.
        clock::time_point due =
            start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(double(frames) / rate));
        clock::time_point now = clock::now();
        // Moving start keeps the elapsed frame time but makes this block due now, so a long stall
        // is followed by normal pacing rather than a burst.
        if (now > due + SILENT_MAX_LAG) {
            start = now - (due - start);
            due = now;
        }
        // Waiting on the condition variable instead of sleeping lets closeOutput end the thread
        // before the deadline.
        o.changed.wait_until(guard, due, [&] { return o.stopping; });
        if (o.stopping) {
            return;
        }
    }
}

// Opens the default device of whichever SDL driver works; its audio thread
// may call the mixer at once.
bool openDevice(int rate, SDL_AudioDeviceID& opened, std::string& text) {
    // SDL would otherwise take SIGINT and SIGTERM for its own quit event,
    // which nothing here reads: the program handles them itself
    // (platform/sys/quit_signals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A successful open leaves the subsystem initialised, and closeOutput quits it through
    // sdlAudio. A failed device open quits it right here.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        text = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // Asks for 1024 frames per callback.
    want.samples = 1024;
    want.callback = &sdlCallback;
    SDL_AudioSpec have;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        text = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    text = std::string("SDL audio driver '") + (driver ? driver : "?") + "', " + std::to_string(rate) + " Hz stereo";
    opened = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

}  // namespace

// Resets stopping and the step counters before anything starts. The lock is dropped during
// openDevice, so the SDL open and the callbacks it may start run without it. With AUTO, SDL's
// error text becomes the reason shown in the silent output's description. If the thread cannot
// start, kind goes back to NONE.
bool openOutput(OutputChoice choice, int rate) {
    Output& o = output();
    std::unique_lock<std::mutex> guard(o.lock);
    o.rate = rate;
    o.stopping = false;
    o.granted = 0;
    o.done = 0;
    std::string why = "chosen";
    if (choice == OutputChoice::AUTO) {
        guard.unlock();
        SDL_AudioDeviceID device = 0;
        std::string text;
        bool opened = openDevice(rate, device, text);
        guard.lock();
        if (opened) {
            o.sdlAudio = true;
            o.device = device;
            o.kind = OutputKind::DEVICE;
            o.description = text;
            return true;
        }
        why = text;
    }
    o.stepped = choice == OutputChoice::SILENT_STEPPED;
    try {
        // Assigning needs o.thread not joinable; closeOutput ensures this by swapping the thread
        // out.
        o.thread = std::thread(&runSilent, rate, o.stepped);
    } catch (const std::system_error&) {
        o.kind = OutputKind::NONE;
        o.description = "closed";
        return false;
    }
    o.kind = OutputKind::SILENT;
    o.description = std::string("silent output") + (o.stepped ? " in steps" : "") + ", " + std::to_string(rate) +
                    " Hz stereo (no audio device: " + why + ")";
    return true;
}

// Sets stopping and takes the thread and device out under the lock, then joins and closes outside
// it. The silent thread needs the lock to see stopping and finish, so joining while holding it
// would deadlock.
void closeOutput() {
    Output& o = output();
    std::thread thread;
    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        o.stopping = true;
        o.changed.notify_all();
        thread.swap(o.thread);
        device = o.device;
        sdlAudio = o.sdlAudio;
        o.device = 0;
        o.sdlAudio = false;
        o.kind = OutputKind::NONE;
        o.description = "closed";
    }
    if (thread.joinable()) {
        thread.join();
    }
    if (device != 0) {
        // Waits for SDL's audio thread to leave the callback.
        SDL_CloseAudioDevice(device);
    }
    if (sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Read under the lock, so it agrees with openOutput and closeOutput running on other threads.
OutputKind FSOUND_GetOutput() {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.kind;
}

std::string describeOutput() {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.description;
}

// Grants frames more frames to the stepped silent thread and blocks until it has mixed them all.
// Returns false outside stepped silent mode, for negative frames, or when closeOutput stops the
// thread during the wait.
bool stepSilentOutput(int frames) {
    Output& o = output();
    std::unique_lock<std::mutex> guard(o.lock);
    if (o.kind != OutputKind::SILENT || !o.stepped || frames < 0) {
        return false;
    }
    o.granted += uint64_t(frames);
    o.changed.notify_all();
    uint64_t target = o.granted;
    o.changed.wait(guard, [&] { return o.stopping || o.done >= target; });
    return !o.stopping;
}

}  // namespace platform::sound
