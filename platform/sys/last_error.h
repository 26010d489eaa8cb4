// The calling thread's last system error code (errno) and its text.
#pragma once

#include <cerrno>
#include <string>

namespace platform::sys {

// Inline: the mutexes leave their result here on every lock and unlock.
inline int lastError() { return errno; }
inline void setLastError(int code) { errno = code; }
// The system's text for an error code; empty when it has none.
std::string errorText(int code);

}  // namespace platform::sys
