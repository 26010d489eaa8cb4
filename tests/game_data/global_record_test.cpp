/*
 * Tests the global record: the g_ names refer to members of g_globalRecord, every one starts
 * empty, and LateRef counts and releases references.
 */
#include "game/cpp/gir/gir.h"

#include <gtest/gtest.h>

using namespace tovak;
using namespace tovak::vantrel;

namespace {

// Sets the caller's flag when destroyed, letting the test see the last reference go.
struct Counted : public SimpleIObject {
    explicit Counted(bool* destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { *mDestroyed = true; }
    bool* mDestroyed;
};

}  // namespace

TEST(GlobalRecord, StartsEmpty) {
    EXPECT_FALSE(g_fileSystem);
    EXPECT_FALSE(g_engine);
    EXPECT_FALSE(g_inputDriver);
    EXPECT_FALSE(g_soundDriver);
    EXPECT_FALSE(g_videoDriver);
    EXPECT_FALSE(g_display);
    EXPECT_FALSE(g_game);
    EXPECT_FALSE(g_media);
    // Every byte of the version hash starts at zero.
    for (uint8_t byte : g_versionHash) {
        EXPECT_EQ(0, byte);
    }
    EXPECT_FALSE(g_closeRequested);
}

TEST(GlobalRecord, NamesAreTheRecordsMembers) {
    ref<io::IFileSystem> fs(new io::StdFileSystem());
    g_fileSystem = fs;
    EXPECT_EQ(fs.get(), g_globalRecord.g_fileSystem.get());
    g_fileSystem = nullptr;
    EXPECT_FALSE(g_globalRecord.g_fileSystem);
}

TEST(GlobalRecord, LateRefCountsAndReleases) {
    bool destroyed = false;
    {
        LateRef<Counted> late;
        ref<Counted> held(new Counted(&destroyed));
        late = held;
        // held and late each count once.
        EXPECT_EQ(2, held->getRefCount__());
        EXPECT_EQ(held.get(), late.get());
        // as<IObject> returns another counted reference.
        ref<IObject> asBase = late.as<IObject>();
        EXPECT_EQ(3, held->getRefCount__());
        late = held;  // the same object again
        EXPECT_EQ(3, held->getRefCount__());
        // reset drops only late's reference; asBase and held remain.
        late.reset();
        EXPECT_FALSE(late);
        EXPECT_EQ(2, held->getRefCount__());
        // Assigning a raw pointer also counts a reference, which assigning nullptr gives back.
        late = held.get();
        late = nullptr;
        EXPECT_EQ(2, held->getRefCount__());
        // Left holding the object; leaving the scope releases late, asBase and held, and the
        // destructor sets the flag.
        late = held.get();
    }
    EXPECT_TRUE(destroyed);
}
