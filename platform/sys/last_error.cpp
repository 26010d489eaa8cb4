#include "platform/sys/last_error.h"

#include <cstring>

namespace platform::sys {

std::string errorText(int code) {
    char buf[1024];
    buf[0] = 0;
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    if (!text || !*text) {
        return std::string();
    }
    return std::string(text);
}

}  // namespace platform::sys
