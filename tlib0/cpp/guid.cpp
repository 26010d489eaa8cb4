#include "tlib0/cpp/guid.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sys/clock.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak {

namespace {

// The identifiers' generator with its distribution and lock, made and seeded
// at its first use, so that a Guid made from another file's static
// initialiser finds it ready whatever the order in which files initialise.
struct GuidGenerator {
    boost::random::mt19937 engine;  // Boost's default seed, then reseeded
    boost::random::uniform_int_distribution<int> byte{0, 255};
    // Tasks are made on several threads; the generator's state is kept whole.
    std::mutex lock;

    GuidGenerator() {
        // The raw counter, not ticksSinceStart: the clock's calibration may
        // not have run yet. Only differences and low bits are used.
        uint64_t t0 = platform::sys::readTimeStampCounter();
        thread::sleep(7);
        uint64_t t1 = platform::sys::readTimeStampCounter();
        thread::sleep(13);
        uint64_t t2 = platform::sys::readTimeStampCounter();
        uint32_t seed = uint32_t(t2) ^ uint32_t(t1 - t0);
        engine.seed(seed);
    }
};

GuidGenerator& guidGenerator() {
    // Never destroyed: identifiers may be made during static destruction.
    static GuidGenerator* generator = new GuidGenerator;
    return *generator;
}

// Seeds the generator during static initialisation at the latest.
[[maybe_unused]] const bool gGuidGeneratorSeeded = (guidGenerator(), true);

bool parseHexPair(const std::string& text, size_t pos, uint8_t& out) {
    if (pos + 2 > text.size() || !std::isxdigit(uint8_t(text[pos])) ||
        !std::isxdigit(uint8_t(text[pos + 1]))) {
        return false;
    }
    char pair[3] = {text[pos], text[pos + 1], 0};
    unsigned value = 0;
    if (std::sscanf(pair, "%02x", &value) != 1) {
        return false;
    }
    out = uint8_t(value);
    return true;
}

bool bracketsMatch(char open, char close) {
    return (open == '{' && close == '}') || (open == '(' && close == ')');
}

[[noreturn]] void badGuidString() { throw InvalidArgumentException("bad string for guid"); }

}  // namespace

Guid::Guid() { std::memset(mBytes, 0, sizeof mBytes); }

Guid::Guid(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
           uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7) {
    const uint8_t b[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    *this = Guid(d1, d2, d3, b);
}

Guid::Guid(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t b[8]) {
    mBytes[0] = uint8_t(d1 >> 24);
    mBytes[1] = uint8_t(d1 >> 16);
    mBytes[2] = uint8_t(d1 >> 8);
    mBytes[3] = uint8_t(d1);
    mBytes[4] = uint8_t(d2 >> 8);
    mBytes[5] = uint8_t(d2);
    mBytes[6] = uint8_t(d3 >> 8);
    mBytes[7] = uint8_t(d3);
    std::memcpy(mBytes + 8, b, 8);
}

Guid::Guid(const std::string& text) {
    std::memset(mBytes, 0, sizeof mBytes);
    std::string body = text;
    if (text.size() == 34 || text.size() == 38) {
        if (!bracketsMatch(text.front(), text.back())) {
            badGuidString();
        }
        body = text.substr(1, text.size() - 2);
    }
    if (body.size() == 32) {
        for (int i = 0; i < 16; ++i) {
            if (!parseHexPair(body, size_t(2 * i), mBytes[i])) {
                badGuidString();
            }
        }
        return;
    }
    if (body.size() == 36) {
        if (body[8] != '-' || body[13] != '-' || body[18] != '-' || body[23] != '-') {
            badGuidString();
        }
        static const int positions[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
        for (int i = 0; i < 16; ++i) {
            if (!parseHexPair(body, size_t(positions[i]), mBytes[i])) {
                badGuidString();
            }
        }
        return;
    }
    badGuidString();
}

Guid Guid::random() {
    Guid g;
    GuidGenerator& generator = guidGenerator();
    std::lock_guard<std::mutex> lock(generator.lock);
    for (int i = 0; i < 16; ++i) {
        g.mBytes[i] = uint8_t(generator.byte(generator.engine));
    }
    return g;
}

std::string Guid::toString(char format) const {
    if (format != 'd' && format != 'D') {
        throw InvalidArgumentException("bad fmt spec");
    }
    const uint8_t* b = mBytes;
    return formatString("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                        b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                        b[13], b[14], b[15]);
}

bool operator==(const Guid& a, const Guid& b) { return std::memcmp(a.mBytes, b.mBytes, 16) == 0; }

bool operator<(const Guid& a, const Guid& b) { return std::memcmp(a.mBytes, b.mBytes, 16) < 0; }

}  // namespace tovak
