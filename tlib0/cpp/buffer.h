// Buffer: a shared, resizable byte array held by counting references.
//
// size and data are public: users read and write the bytes in place. Newly
// allocated bytes are not cleared. Every resize allocates a new array, so
// pointers into the old one are invalid afterwards.
#pragma once

#include <cstdint>

#include "tlib0/cpp/iobject.h"

namespace tovak {

class Buffer : public SimpleIObject {
public:
    Buffer() : size(0), data(nullptr) {}
    explicit Buffer(unsigned size);
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Allocates newSize bytes; keepContents copies the first
    // min(size, newSize) old bytes over.
    void resize(unsigned newSize, bool keepContents);

    // Bounds tests for an access of 1, 2, 4 or 8 bytes at byte offset i,
    // compared unsigned (a negative offset is far out of range). A misfit
    // throws ArrayIndexOutOfBoundsException with i as its message ("%d").
    void checkIndex1(int i) const { checkIndex(i, 1); }
    void checkIndex2(int i) const { checkIndex(i, 2); }
    void checkIndex4(int i) const { checkIndex(i, 4); }
    void checkIndex8(int i) const { checkIndex(i, 8); }

    uint32_t size;
    uint8_t* data;

private:
    void checkIndex(int i, unsigned width) const;
};

}  // namespace tovak
