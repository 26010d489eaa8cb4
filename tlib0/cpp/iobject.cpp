#include "tlib0/cpp/iobject.h"

#include <cstdlib>
#include <cxxabi.h>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"

namespace tovak {

namespace {
// Out of line and cold: the counting path keeps nothing of the log call, so
// that it needs no registers or stack of its own for it.
[[gnu::cold, gnu::noinline]] void warnOutOfRange(int32_t count) {
    TE_LOG(WARN)("m_refcount__ out of range? (%d)", count);
}

inline void checkRange(int32_t count) {
    // One unsigned compare for both ends: a negative count is above the
    // limit too.
    if (__builtin_expect(uint32_t(count) > 1000000u, 0)) {
        warnOutOfRange(count);
    }
}
}  // namespace

SimpleIObject::~SimpleIObject() {
    if (m_refcount__.load() != 0) {
        detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "m_refcount__ == 0");
    }
}

// The range check follows the section: the section's time is then the
// count's change alone, with no call in it, so that its start and its node
// stay in registers.
void SimpleIObject::addref__() {
    int32_t count;
    {
        TE_PROFILE_SECTION("SimpleIObject::addref__()");
        count = m_refcount__.fetch_add(1) + 1;
    }
    checkRange(count);
}

void SimpleIObject::releaseref__() {
    TE_PROFILE_SECTION("SimpleIObject::releaseref__()");
    int32_t count = m_refcount__.fetch_sub(1) - 1;
    checkRange(count);
    if (count == 0) {
        delete this;
    }
}

std::string unqualifiedClassName(const std::type_info& type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && text) ? text : type.name();
    std::free(text);
    // Drop template arguments, then everything up to the last "::".
    size_t angle = name.find('<');
    if (angle != std::string::npos) {
        name.erase(angle);
    }
    size_t colons = name.rfind("::");
    if (colons != std::string::npos) {
        name.erase(0, colons + 2);
    }
    return name;
}

}  // namespace tovak
