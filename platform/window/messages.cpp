/*
 * Keeps the receipt time of the message being handled, one value per thread.
 */
#include "platform/window/messages.h"

namespace platform::window {

namespace {
thread_local uint32_t tMessageTime = 0;
}  // namespace

uint32_t currentMessageTime() { return tMessageTime; }

void setCurrentMessageTime(uint32_t time) { tMessageTime = time; }

}  // namespace platform::window
