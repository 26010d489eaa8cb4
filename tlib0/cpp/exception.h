// The exception family. An exception is a small value sharing a counted
// payload (message, class name, cause, captured stack); copies share it.
// Exceptions are thrown by value and caught by reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tlib0/cpp/iobject.h"

namespace tovak {

constexpr int EXCEPTION_STACK_MAX = 1024;

class ExceptionInfo : public SimpleIObject {
public:
    std::string message;
    std::vector<uintptr_t> stack;  // return addresses, innermost first
    ref<ExceptionInfo> cause;
    const char* typeName = "tovak::Exception";  // static storage, never copied
};

// Selects the constructors that take the class's type-name literal.
struct TypeNameTag {};

// How Exception::describeLine names each exception of the chain.
struct ExceptionLine {
    enum t {
        MESSAGES,    // its message; its type name when the message is empty
        WITH_TYPES,  // "type: message"
    };
};

class Exception {
public:
    // Shares the process-wide "<uninitialized>" payload; captures no stack.
    Exception();
    explicit Exception(const std::string& message);
    Exception(const std::string& message, const Exception& cause);
    Exception(TypeNameTag, const char* typeName);
    Exception(TypeNameTag, const char* typeName, const std::string& message);
    Exception(TypeNameTag, const char* typeName, const std::string& message, const Exception& cause);

    const char* getTypeName() const { return mInfo->typeName; }
    const std::string& getMessage() const { return mInfo->message; }
    bool hasCause() const { return bool(mInfo->cause); }
    // Throws InstantiationException "exception has no cause" without one.
    Exception getCause() const;
    const std::vector<uintptr_t>& getStackTrace() const { return mInfo->stack; }

    void captureStackTrace();
    // Replaces the stack; a count of zero or less leaves it empty.
    void setStackTrace(const uintptr_t* addresses, int count);
    // Logs the exception, its causes and their stacks at INFO.
    void printStackTrace() const;
    // The lines printStackTrace logs, without the log prefix.
    std::vector<std::string> describe() const;
    // The exception and its causes in one line, outermost first, joined by
    // "; caused by ". No stacks.
    std::string describeLine(ExceptionLine::t form) const;

private:
    explicit Exception(const ref<ExceptionInfo>& info) : mInfo(info) {}
    void init(const char* typeName, const std::string& message, const ExceptionInfo* cause);

    ref<ExceptionInfo> mInfo;
};

#define TE_DEFINE_EXCEPTION(Class, Base, Literal)                                            \
    class Class : public Base {                                                              \
    public:                                                                                  \
        Class() : Base(::tovak::TypeNameTag{}, Literal) {}                                   \
        explicit Class(const std::string& message) : Base(::tovak::TypeNameTag{}, Literal, message) {} \
        Class(const std::string& message, const ::tovak::Exception& cause)                   \
            : Base(::tovak::TypeNameTag{}, Literal, message, cause) {}                       \
        Class(::tovak::TypeNameTag tag, const char* typeName) : Base(tag, typeName) {}       \
        Class(::tovak::TypeNameTag tag, const char* typeName, const std::string& message)    \
            : Base(tag, typeName, message) {}                                                \
        Class(::tovak::TypeNameTag tag, const char* typeName, const std::string& message,    \
              const ::tovak::Exception& cause)                                               \
            : Base(tag, typeName, message, cause) {}                                         \
    }

TE_DEFINE_EXCEPTION(InvalidArgumentException, Exception, "tovak::InvalidArgumentException");
TE_DEFINE_EXCEPTION(InvalidStateException, Exception, "tovak::InvalidStateException");
TE_DEFINE_EXCEPTION(KeyException, Exception, "tovak::KeyException");
TE_DEFINE_EXCEPTION(NullPointerException, Exception, "tovak::NullPointerException");
TE_DEFINE_EXCEPTION(ArrayIndexOutOfBoundsException, Exception, "tovak::ArrayIndexOutOfBoundsException");
TE_DEFINE_EXCEPTION(ClassCastException, Exception, "tovak::ClassCastException");
TE_DEFINE_EXCEPTION(InstantiationException, Exception, "tovak::InstantiationException");
TE_DEFINE_EXCEPTION(InitializationException, Exception, "tovak::InitializationException");
TE_DEFINE_EXCEPTION(ConfigurationException, Exception, "tovak::ConfigurationException");
TE_DEFINE_EXCEPTION(NotImplementedException, Exception, "tovak::NotImplementedException");
TE_DEFINE_EXCEPTION(UnsupportedOperationException, Exception, "tovak::UnsupportedOperationException");
TE_DEFINE_EXCEPTION(ParseException, Exception, "tovak::ParseException");
TE_DEFINE_EXCEPTION(PosixException, Exception, "tovak::PosixException");
TE_DEFINE_EXCEPTION(SystemException, Exception, "tovak::SystemException");
TE_DEFINE_EXCEPTION(BoostException, SystemException, "tovak::BoostException");
TE_DEFINE_EXCEPTION(Win32Exception, Exception, "tovak::Win32Exception");
TE_DEFINE_EXCEPTION(Win32COMException, Win32Exception, "tovak::Win32COMException");
TE_DEFINE_EXCEPTION(Win32SEHException, Win32Exception, "tovak::Win32SEHException");
TE_DEFINE_EXCEPTION(Win32ConsoleException, Win32Exception, "tovak::Win32ConsoleException");

namespace io {
TE_DEFINE_EXCEPTION(IOException, Exception, "tovak::io::IOException");
TE_DEFINE_EXCEPTION(InvalidPathException, IOException, "tovak::io::InvalidPathException");
TE_DEFINE_EXCEPTION(StreamClosedException, IOException, "tovak::io::StreamClosedException");
TE_DEFINE_EXCEPTION(StreamAccessException, IOException, "tovak::io::StreamAccessException");
TE_DEFINE_EXCEPTION(EOFException, IOException, "tovak::io::EOFException");
TE_DEFINE_EXCEPTION(FileNotFoundException, IOException, "tovak::io::FileNotFoundException");
namespace net {
TE_DEFINE_EXCEPTION(SocketException, IOException, "tovak::io::net::SocketException");
TE_DEFINE_EXCEPTION(AddressInUseException, SocketException, "tovak::io::net::AddressInUseException");
}  // namespace net
}  // namespace io

namespace engine {
TE_DEFINE_EXCEPTION(NormalComponentShutdown, Exception, "tovak::engine::NormalComponentShutdown");
TE_DEFINE_EXCEPTION(UnmetDependencyException, Exception, "tovak::engine::UnmetDependencyException");
}  // namespace engine

// Throws BoostException with the standard exception's text as its message.
[[noreturn]] void rethrowAsBoostException(const std::exception& e);

}  // namespace tovak
