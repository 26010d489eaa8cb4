/*
 * Decides each box's answer in a fixed order: first an answerer set through setMessageBoxAnswerer,
 * then the VANTREL_MESSAGE_BOX_ANSWER variable, then a real box from SDL_ShowMessageBox, which is
 * found with dlopen and dlsym on first use. The answerer sits behind its own mutex and is copied
 * out before it runs. A second mutex keeps to one SDL box at a time. Without a display or without
 * SDL the answer is false.
 */
#include "platform/sys/message_box.h"

#include <SDL_hints.h>
#include <SDL_messagebox.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::sys {

namespace {

typedef int (*ShowMessageBoxFunction)(const SDL_MessageBoxData* data, int* buttonId);
typedef SDL_bool (*SetHintFunction)(const char* name, const char* value);

constexpr int ANSWER_NO = 0;
constexpr int ANSWER_YES = 1;

// Allocated on first use and never destroyed, so the lock and the answerer stay usable from code
// that runs during static destruction.
std::mutex& answererLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer* a = new MessageBoxAnswerer;
    return *a;
}

// SDL's entry point, from the copy of SDL the process already has loaded or
// from the shared library; null when there is none.
// SDL is told first to leave the signal handlers alone: the program handles
// SIGINT and SIGTERM itself (platform/sys/quit_signals).
ShowMessageBoxFunction sdlShowMessageBox() {
    // A function-local static: the lookup runs once, thread-safely, and its result is kept for
    // every later call, null included. The library handle is never closed, so the pointer stays
    // valid.
    static ShowMessageBoxFunction function = [] {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return ShowMessageBoxFunction(nullptr);
        }
        SetHintFunction setHint = reinterpret_cast<SetHintFunction>(::dlsym(library, "SDL_SetHint"));
        if (!setHint) {
            return ShowMessageBoxFunction(nullptr);
        }
        setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        return reinterpret_cast<ShowMessageBoxFunction>(::dlsym(library, "SDL_ShowMessageBox"));
    }();
    return function;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool showWithSdl(const std::string& title, const std::string& text, MessageBoxKind::t kind) {
    if (!hasDisplay()) {
        return false;
    }
    ShowMessageBoxFunction show = sdlShowMessageBox();
    if (!show) {
        return false;
    }
    SDL_MessageBoxButtonData yesNo[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"},
    };
    SDL_MessageBoxButtonData ok[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_YES, "OK"},
    };
    SDL_MessageBoxData data;
    std::memset(&data, 0, sizeof data);
    // The OK box has one button that is the default for both Return and Escape, so dismissing it
    // with Escape also gives ANSWER_YES and true.
    data.flags = (kind == MessageBoxKind::YES_NO ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_WARNING) |
                 SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = kind == MessageBoxKind::YES_NO ? 2 : 1;
    data.buttons = kind == MessageBoxKind::YES_NO ? yesNo : ok;
    data.colorScheme = nullptr;

    // SDL keeps process-wide state while a box is up: one box at a time.
    static std::mutex* showing = new std::mutex;
    std::lock_guard<std::mutex> guard(*showing);
    // Stays -1 when the box is closed without a button, which differs from ANSWER_YES and so gives
    // false.
    int button = -1;
    if (show(&data, &button) != 0) {
        return false;
    }
    return button == ANSWER_YES;
}

}  // namespace

bool showMessageBox(const std::string& title, const std::string& text, MessageBoxKind::t kind) {
    // Copied out under the lock and called outside it, so an answerer may itself call
    // setMessageBoxAnswerer without a deadlock.
    MessageBoxAnswerer answer;
    {
        std::lock_guard<std::mutex> guard(answererLock());
        answer = answerer();
    }
    if (answer) {
        return answer(title, text, kind);
    }
    const char* scripted = std::getenv("VANTREL_MESSAGE_BOX_ANSWER");
    if (scripted && *scripted) {
        // The comparison is exact: "yes" gives true, and any other non-empty value, "Yes" or "no"
        // alike, gives false.
        return std::strcmp(scripted, "yes") == 0;
    }
    return showWithSdl(title, text, kind);
}

void setMessageBoxAnswerer(MessageBoxAnswerer newAnswerer) {
    std::lock_guard<std::mutex> guard(answererLock());
    answerer() = std::move(newAnswerer);
}

}  // namespace platform::sys
