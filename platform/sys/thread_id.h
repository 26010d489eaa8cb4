// The calling thread's system-wide identifier, as printed in log lines.
#pragma once

namespace platform::sys {

int currentThreadId();

}  // namespace platform::sys
