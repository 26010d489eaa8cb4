// Guid: a 128-bit identifier value, random or parsed, printed in the dashed
// hexadecimal form. The bytes are stored in printed order.
#pragma once

#include <cstdint>
#include <string>

namespace tovak {

class Guid {
public:
    // All zero.
    Guid();
    // Bytes 0-3 are d1, 4-5 d2, 6-7 d3 (most significant first), 8-15 b.
    Guid(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
         uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7);
    Guid(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t b[8]);
    // 32 hex digits, optionally in braces or parentheses, or the dashed
    // 36-character form, optionally in braces or parentheses. Anything else
    // throws InvalidArgumentException "bad string for guid".
    explicit Guid(const std::string& text);

    // 16 bytes from the process-wide generator.
    static Guid random();

    // 'd' or 'D': "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case. Other
    // characters throw InvalidArgumentException "bad fmt spec".
    std::string toString(char format = 'd') const;

    const uint8_t* getBytes() const { return mBytes; }

    friend bool operator==(const Guid& a, const Guid& b);
    friend bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }
    friend bool operator<(const Guid& a, const Guid& b);

private:
    uint8_t mBytes[16];
};

}  // namespace tovak
