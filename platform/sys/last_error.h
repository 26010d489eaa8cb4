// The calling thread's last system error code (errno) and its text.
#pragma once

#include <string>

namespace platform::sys {

int lastError();
void setLastError(int code);
// The system's text for an error code; empty when it has none.
std::string errorText(int code);

}  // namespace platform::sys
