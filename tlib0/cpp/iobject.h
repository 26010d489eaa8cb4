// Intrusively counted objects and the counting reference ref<T>.
//
// Every shared object derives virtually from IObject; SimpleIObject holds the
// count. A new object has count 0 until the first ref<T> takes it, and deletes
// itself when the last reference is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace tovak {

class IObject {
public:
    virtual ~IObject() {}
    virtual void addref__() = 0;
    virtual void releaseref__() = 0;
};

class SimpleIObject : public virtual IObject {
public:
    SimpleIObject() : m_refcount__(0) {}
    SimpleIObject(const SimpleIObject&) : IObject(), m_refcount__(0) {}
    SimpleIObject& operator=(const SimpleIObject&) { return *this; }
    ~SimpleIObject() override;

    void addref__() override;
    void releaseref__() override;

    int32_t getRefCount__() const { return m_refcount__.load(); }

private:
    // Atomic, so that references to one object may be copied and dropped on
    // several threads.
    std::atomic<int32_t> m_refcount__;
};

template <class T>
class ref {
public:
    ref() : mPtr(nullptr) {}
    ref(T* p, bool addRef = true) : mPtr(p) {
        if (mPtr && addRef) {
            mPtr->addref__();
        }
    }
    ref(const ref& other) : mPtr(other.mPtr) {
        if (mPtr) {
            mPtr->addref__();
        }
    }
    template <class U>
    ref(const ref<U>& other) : mPtr(other.get()) {
        if (mPtr) {
            mPtr->addref__();
        }
    }
    ~ref() {
        if (mPtr) {
            mPtr->releaseref__();
        }
    }

    ref& operator=(T* p) {
        if (p) {
            p->addref__();
        }
        T* old = mPtr;
        mPtr = p;
        if (old) {
            old->releaseref__();
        }
        return *this;
    }
    ref& operator=(const ref& other) { return *this = other.mPtr; }
    template <class U>
    ref& operator=(const ref<U>& other) {
        return *this = static_cast<T*>(other.get());
    }

    T* get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    bool isNull() const { return mPtr == nullptr; }

    friend bool operator<(const ref& a, const ref& b) {
        return reinterpret_cast<uintptr_t>(a.mPtr) < reinterpret_cast<uintptr_t>(b.mPtr);
    }
    friend bool operator==(const ref& a, const ref& b) { return a.mPtr == b.mPtr; }
    friend bool operator!=(const ref& a, const ref& b) { return a.mPtr != b.mPtr; }

private:
    T* mPtr;
};

// The class name of a type without namespaces or template arguments.
std::string unqualifiedClassName(const std::type_info& type);

// Throws ClassCastException with the name as its message.
[[noreturn]] void throwClassCastException(const char* targetClassName);

// Converts to T with a run-time type test; a failure or a null source throws
// ClassCastException whose message is T's unqualified class name.
template <class T, class U>
T* checked_cast(U* source) {
    T* result = source ? dynamic_cast<T*>(source) : nullptr;
    if (!result) {
        throwClassCastException(unqualifiedClassName(typeid(T)).c_str());
    }
    return result;
}

template <class T, class U>
T* checked_cast(const ref<U>& source) {
    return checked_cast<T>(source.get());
}

// The form for a reference handed over by value (a temporary, or one the
// caller moves in). That reference may be the object's last, so the result
// is a counting reference to the converted object, never a plain pointer
// that would outlive it; a failure releases the source as it leaves.
template <class T, class U>
ref<T> checked_cast(ref<U>&& source) {
    return ref<T>(checked_cast<T>(source.get()));
}

}  // namespace tovak
