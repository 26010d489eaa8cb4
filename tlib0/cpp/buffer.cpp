#include "tlib0/cpp/buffer.h"

#include <algorithm>
#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak {

Buffer::Buffer(unsigned n) : size(n), data(new uint8_t[n]) {}

Buffer::~Buffer() { delete[] data; }

void Buffer::resize(unsigned newSize, bool keepContents) {
    uint8_t* fresh = new uint8_t[newSize];
    if (keepContents && data) {
        std::memcpy(fresh, data, std::min(size, uint32_t(newSize)));
    }
    delete[] data;
    data = fresh;
    size = newSize;
}

void Buffer::checkIndex(int i, unsigned width) const {
    // 64-bit sums, so that an offset near the top of the range cannot wrap
    // back into it.
    uint64_t first = uint32_t(i);
    if (first < size && first + width - 1 < size) {
        return;
    }
    throw ArrayIndexOutOfBoundsException(formatString("%d", i));
}

}  // namespace tovak
