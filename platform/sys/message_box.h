// Message boxes without an owner window, shown with SDL's message box (SDL
// shows one without being initialised) and waited for on the calling thread.
// SDL is looked up at run time, so that programs which never show a box need
// not link it. A process without a display answers "no" at once.
//
// Tests and scripted runs answer for the player: through an answerer set
// here, or through the environment variable VANTREL_MESSAGE_BOX_ANSWER
// ("yes" or "no"), in which case no box is shown.
#pragma once

#include <functional>
#include <string>

namespace platform::sys {

struct MessageBoxKind {
    enum t {
        OK,      // a notice with one "OK" button
        YES_NO,  // a question with "Yes" and "No"
    };
};

// Shows the box and waits for it. True when the player chose "Yes" (or
// "OK"); false for "No", for a box closed without an answer, and when no box
// could be shown.
bool showMessageBox(const std::string& title, const std::string& text, MessageBoxKind::t kind);

// Answers in place of the player: gets the title, the text and the kind, and
// returns the answer. An empty answerer shows the boxes again.
typedef std::function<bool(const std::string& title, const std::string& text, MessageBoxKind::t kind)>
    MessageBoxAnswerer;
void setMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace platform::sys
