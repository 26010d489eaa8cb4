/*
 * Tests the 16-byte identifier type. Building it from parts stores each field most significant
 * byte first. The tests also cover the text forms it prints and parses, the rejection of malformed
 * text, ordering, and random generation, including generation during static initialisation.
 * stepGuid builds the identifier whose byte i is 17 times i, and kStepText is its dashed text, so
 * several tests compare against both.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/guid.h"

using tovak::Guid;
using tovak::InvalidArgumentException;

namespace {

// Bytes 8 to 15 of the stepped identifier, each 17 times its index.
const uint8_t kStepBytes[8] = {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const char* const kStepText = "00112233-4455-6677-8899-aabbccddeeff";

Guid stepGuid() { return Guid(0x00112233u, 0x4455, 0x6677, kStepBytes); }

TEST(Guid, DefaultIsAllZero) {
    Guid g;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(g.getBytes()[i], 0);
    }
    EXPECT_EQ(g.toString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, FromPartsMostSignificantFirst) {
    // Multi-byte fields are stored big-endian, so 0x01020304 becomes bytes 1, 2, 3, 4 and the
    // whole identifier reads 1 to 16.
    Guid g(0x01020304u, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(g.getBytes()[i], i + 1) << i;
    }
    const uint8_t tail[8] = {9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Guid(0x01020304u, 0x0506, 0x0708, tail), g);
}

TEST(Guid, TextFormOfSteppedBytes) {
    Guid g = stepGuid();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(g.getBytes()[i], 17 * i);
    }
    EXPECT_EQ(g.toString(), kStepText);
    // "d", "D" and the default all give the dashed lowercase form.
    EXPECT_EQ(g.toString('d'), kStepText);
    EXPECT_EQ(g.toString('D'), kStepText);
}

TEST(Guid, EveryTextFormParsesToTheSameBytes) {
    const char* forms[] = {
        "00112233445566778899aabbccddeeff",
        "{00112233445566778899aabbccddeeff}",
        "(00112233445566778899aabbccddeeff)",
        "00112233-4455-6677-8899-aabbccddeeff",
        "{00112233-4455-6677-8899-aabbccddeeff}",
        "(00112233-4455-6677-8899-aabbccddeeff)",
        "00112233-4455-6677-8899-AABBCCDDEEFF",
        "{00112233445566778899AaBbCcDdEeFf}",
    };
    for (const char* text : forms) {
        // Parsing accepts 32 hex digits with or without dashes, bare or in matching braces or
        // parentheses, in either letter case.
        EXPECT_EQ(Guid(std::string(text)), stepGuid()) << text;
    }
}

TEST(Guid, BadTextsAreRejected) {
    const char* bad[] = {
        "00112233-4455x6677-8899-aabbccddeeff",   // dash missing at 13
        "{00112233445566778899aabbccddeeff)",     // mismatched brackets
        "[00112233445566778899aabbccddeeff]",     // wrong brackets
        "00112233-4455-6677-8899-aabbccddeef",    // 35 characters
        "",
        "0011223344556677gg99aabbccddeeff",       // not hexadecimal
        "00112233-4455-6677-8899-aabbccddee f",   // space inside a pair
        "{00112233-4455-6677-8899-aabbccddeeff",  // 37 characters
        "00112233-+455-6677-8899-aabbccddeeff",   // sign where a digit belongs
    };
    for (const char* text : bad) {
        try {
            Guid g{std::string(text)};
            ADD_FAILURE() << "accepted '" << text << "' as " << g.toString();
        } catch (const InvalidArgumentException& e) {
            // Every bad text gives the same message, whichever rule it breaks.
            EXPECT_EQ(e.getMessage(), "bad string for guid") << text;
        }
    }
}

TEST(Guid, BadFormatCharacter) {
    try {
        // A format character other than those shown above, such as "x", is rejected with its own
        // message.
        stepGuid().toString('x');
        ADD_FAILURE() << "accepted 'x'";
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "bad fmt spec");
    }
}

TEST(Guid, ComparisonIsBytewiseUnsigned) {
    // low has only its last byte set and high only the top bit of its first byte. high sorting
    // after low shows that bytes are compared from the first as unsigned values, with 0x80 above
    // 0x00.
    Guid low(0x00000000u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01);
    Guid high(0x80000000u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(low != high);
    EXPECT_FALSE(low < low);
    // The map orders by the same comparison, so begin holds low's value.
    std::map<Guid, int> byId{{high, 2}, {low, 1}};
    EXPECT_EQ(byId.begin()->second, 1);
    Guid copy = high;
    EXPECT_EQ(copy, high);
}

// Made by this file's static initialiser, which the linker runs before the
// base library's own.
const Guid gMadeDuringStaticInitialisation[2] = {Guid::random(), Guid::random()};

TEST(Guid, IdentifiersMadeDuringStaticInitialisationAreRandom) {
    // Identifiers made before main must be nonzero and distinct, so random must already work at
    // that point.
    EXPECT_NE(gMadeDuringStaticInitialisation[0], Guid());
    EXPECT_NE(gMadeDuringStaticInitialisation[1], Guid());
    EXPECT_NE(gMadeDuringStaticInitialisation[0], gMadeDuringStaticInitialisation[1]);
}

TEST(Guid, RandomIdentifiersDiffer) {
    Guid a = Guid::random();
    Guid b = Guid::random();
    EXPECT_NE(a, b);
    EXPECT_NE(a, Guid());
    // The text form parses back to the same identifier.
    EXPECT_EQ(Guid(a.toString()), a);
}

}  // namespace
