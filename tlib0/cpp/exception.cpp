/*
 * Builds the shared payloads of exceptions and the text that describes them. A constructor with a
 * type name or a message goes through init, which allocates a new ExceptionInfo, links to the
 * cause's payload and captures the current stack. The default constructor instead shares one
 * "<uninitialized>" payload, made during static initialisation. describe and describeLine follow
 * the cause links from the outermost exception inward. Boost's throw_exception hooks are sent
 * here, so Boost errors arrive as BoostException.
 */
#include "tlib0/cpp/exception.h"

#include <boost/throw_exception.hpp>
#include <exception>

#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {

namespace {

ExceptionInfo* makeUninitialized() {
    auto* info = new ExceptionInfo;
    info->message = "<uninitialized>";
    info->typeName = "<uninitialized>";
    info->addref__();  // the base library's own reference, held until exit
    return info;
}

ExceptionInfo* uninitializedInfo() {
    // Made once, on the first call, whichever caller comes first.
    static ExceptionInfo* info = makeUninitialized();
    return info;
}

// Made during static initialisation, as every default exception shares it.
[[maybe_unused]] ExceptionInfo* const g_uninitialized = uninitializedInfo();

}  // namespace

Exception::Exception() : mInfo(uninitializedInfo()) {}

Exception::Exception(const std::string& message) { init("tovak::Exception", message, nullptr); }

Exception::Exception(const std::string& message, const Exception& cause) {
    init("tovak::Exception", message, cause.mInfo.get());
}

Exception::Exception(TypeNameTag, const char* typeName) { init(typeName, std::string(), nullptr); }

Exception::Exception(TypeNameTag, const char* typeName, const std::string& message) {
    init(typeName, message, nullptr);
}

Exception::Exception(TypeNameTag, const char* typeName, const std::string& message, const Exception& cause) {
    init(typeName, message, cause.mInfo.get());
}

void Exception::init(const char* typeName, const std::string& message, const ExceptionInfo* cause) {
    auto* info = new ExceptionInfo;
    info->typeName = typeName;
    info->message = message;
    // The cause's payload is shared, not copied, so this exception keeps it alive.
    info->cause = const_cast<ExceptionInfo*>(cause);
    mInfo = info;
    // The stack is taken where the exception object is built, not where it is thrown.
    captureStackTrace();
}

Exception Exception::getCause() const {
    if (!mInfo->cause) {
        throw InstantiationException("exception has no cause");
    }
    // The returned value is a plain Exception, but its getTypeName still gives the cause's own
    // type name.
    return Exception(mInfo->cause);
}

void Exception::captureStackTrace() {
    uintptr_t addresses[EXCEPTION_STACK_MAX];
    int count = captureCurrentStack(addresses, EXCEPTION_STACK_MAX);
    setStackTrace(addresses, count);
}

void Exception::setStackTrace(const uintptr_t* addresses, int count) {
    mInfo->stack.clear();
    if (count > 0) {
        mInfo->stack.assign(addresses, addresses + count);
    }
}

std::vector<std::string> Exception::describe() const {
    std::vector<std::string> lines;
    bool first = true;
    for (const ExceptionInfo* info = mInfo.get(); info; info = info->cause.get()) {
        lines.push_back(formatString(first ? "Exception %s: %s" : "Caused by %s: %s", info->typeName,
                                     info->message.c_str()));
        first = false;
        // Counting down from size() stops at 0 without wrapping when the stack is empty. Because
        // the stack is stored innermost first, the frames are printed outermost first.
        for (size_t i = info->stack.size(); i-- > 0;) {
            lines.push_back(formatString("    at %s", formatFrame(lookupFrame(info->stack[i])).c_str()));
        }
    }
    return lines;
}

std::string Exception::describeLine(ExceptionLine::t form) const {
    std::string text;
    bool first = true;
    for (const ExceptionInfo* info = mInfo.get(); info; info = info->cause.get()) {
        if (!first) {
            text += "; caused by ";
        }
        first = false;
        if (form == ExceptionLine::WITH_TYPES) {
            text += std::string(info->typeName) + ": " + info->message;
        } else {
            // For example, "A" caused by an IOException with an empty message gives "A; caused by
            // tovak::io::IOException".
            text += info->message.empty() ? std::string(info->typeName) : info->message;
        }
    }
    return text;
}

void Exception::printStackTrace() const {
    for (const std::string& line : describe()) {
        TE_LOG(INFO)("%s", line.c_str());
    }
}

void throwClassCastException(const char* targetClassName) {
    // Passing the name as a "%s" argument keeps any '%' in it from being read as a format
    // directive.
    throw ClassCastException(formatString("%s", targetClassName));
}

void rethrowAsBoostException(const std::exception& e) {
    throw BoostException(formatString("%s", e.what()));
}

}  // namespace tovak

// Boost reports its errors here (BOOST_NO_EXCEPTIONS): an empty function
// object called, a bad lexical cast, and so on.
namespace boost {

// Both overloads discard Boost's details and throw through the same function.
void throw_exception(std::exception const& e) { tovak::rethrowAsBoostException(e); }

void throw_exception(std::exception const& e, boost::source_location const&) {
    tovak::rethrowAsBoostException(e);
}

}  // namespace boost
