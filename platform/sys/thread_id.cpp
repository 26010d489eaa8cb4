#include "platform/sys/thread_id.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform::sys {

int currentThreadId() {
    static thread_local int id = int(syscall(SYS_gettid));
    return id;
}

}  // namespace platform::sys
