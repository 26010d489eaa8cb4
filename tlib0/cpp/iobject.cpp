#include "tlib0/cpp/iobject.h"

#include <cstdlib>
#include <cxxabi.h>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"

namespace tovak {

namespace {
void checkRange(int32_t count) {
    if (count > 1000000 || count < 0) {
        TE_LOG(WARN)("m_refcount__ out of range? (%d)", count);
    }
}
}  // namespace

SimpleIObject::~SimpleIObject() {
    if (m_refcount__.load() != 0) {
        detail::failedCheck(g_fileLogger, LogLevel::ASSERT, __LINE__, "%s", "m_refcount__ == 0");
    }
}

void SimpleIObject::addref__() {
    TE_PROFILE_SECTION("SimpleIObject::addref__()");
    int32_t count = m_refcount__.fetch_add(1) + 1;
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
