/*
 * Tests the intrusive reference counting of ref and SimpleIObject, and checked_cast between
 * IObject interfaces. Counted and CountedShape add one to a caller-owned integer in their
 * destructors, so each test can tell exactly when an object died and how often. IShape with Square
 * and GameObject gives one cast that succeeds and one that must fail. LogCapture reads back the
 * warnings and assertions the counting writes to the log.
 */
#include <gtest/gtest.h>

#include <map>

#include "log_capture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/iobject.h"

using namespace tovak;

namespace tovak::testing_ns {

// The destructor writes through mDestroyed, so the integer it points at must outlive every
// instance.
class Counted : public SimpleIObject {
public:
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++*mDestroyed; }
    int* mDestroyed;
};

class IShape : public virtual IObject {
public:
    virtual int sides() = 0;
};

class Square : public IShape, public SimpleIObject {
public:
    int sides() override { return 4; }
};

class GameObject : public SimpleIObject {};

}  // namespace tovak::testing_ns

using namespace tovak::testing_ns;

TEST(Ref, CountsAndDestroysOnce) {
    int destroyed = 0;
    auto* obj = new Counted(&destroyed);
    // A new object starts at count 0; nothing owns it until a ref takes it.
    EXPECT_EQ(obj->getRefCount__(), 0);
    {
        ref<Counted> a(obj);
        EXPECT_EQ(obj->getRefCount__(), 1);
        ref<Counted> b = a;
        EXPECT_EQ(obj->getRefCount__(), 2);
        b = a;  // same object: count unchanged
        ref<Counted>& self = a;
        a = self;  // self-assignment keeps it alive
        EXPECT_EQ(obj->getRefCount__(), 2);
        obj->addref__();
        // The manual addref__ raised the count to 3, and the false argument makes adopted take
        // over that reference without adding another. Leaving the block then releases three
        // references, from 3 to 0.
        ref<Counted> adopted(obj, false);
        EXPECT_EQ(obj->getRefCount__(), 3);
    }
    // The three releases at scope exit reach 0 once, so the destructor ran exactly once.
    EXPECT_EQ(destroyed, 1);
    ref<Counted> null;
    // Assigning nullptr to a ref that is already empty must not touch any object.
    null = nullptr;
    EXPECT_FALSE(null);
}

TEST(Ref, SelfAssignmentWithCountOne) {
    int destroyed = 0;
    ref<Counted> a(new Counted(&destroyed));
    ref<Counted> b = a;
    b = nullptr;
    // a is the only holder after b let go. Assigning its own raw pointer must add the new
    // reference before releasing the old one, or the count would pass through 0 and delete the
    // object.
    a = a.get();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a->getRefCount__(), 1);
}

TEST(Ref, OutOfRangeCountWarns) {
    LogCapture capture;
    int destroyed = 0;
    auto* obj = new Counted(&destroyed);
    // Up to a count of 1000000 no warning is expected; the next addref__ logs one that includes
    // the count.
    for (int i = 0; i < 1000000; ++i) {
        obj->addref__();
    }
    EXPECT_EQ(capture.text().find("out of range"), std::string::npos);
    obj->addref__();
    EXPECT_NE(capture.text().find("[WARN] m_refcount__ out of range? (1000001)"), std::string::npos);
    // Releasing back down to 1 leaves the object alive; the last release reaches 0 and deletes it.
    for (int i = 0; i < 1000000; ++i) {
        obj->releaseref__();
    }
    EXPECT_EQ(destroyed, 0);
    obj->releaseref__();
    EXPECT_EQ(destroyed, 1);

    // A stack object never owned by a ref. The release takes its count below zero, which is logged
    // but does not delete it. The addref__ restores 0 before its destructor runs.
    Counted local(&destroyed);
    local.releaseref__();  // goes to -1: warned, not destroyed
    EXPECT_NE(capture.text().find("m_refcount__ out of range? (-1)"), std::string::npos);
    local.addref__();
}

TEST(Ref, DestroyingAReferencedObjectAsserts) {
    LogCapture capture;
    int destroyed = 0;
    auto* obj = new Counted(&destroyed);
    obj->addref__();
    // Deleting an object with count 1 still runs the destructor, but logs a failed assertion
    // instead of stopping.
    delete obj;
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(capture.text().find("[ASSERT] m_refcount__ == 0"), std::string::npos);
}

TEST(Ref, OrdersByAddressAsMapKeys) {
    int destroyed = 0;
    ref<Counted> a(new Counted(&destroyed)), b(new Counted(&destroyed));
    std::map<ref<Counted>, int> m;
    m[a] = 1;
    m[b] = 2;
    // A copy of a orders equal to a, so it overwrites a's entry instead of adding a third one.
    m[ref<Counted>(a)] = 3;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m[a], 3);
    // The ordering is that of the raw pointer values.
    EXPECT_EQ(a < b, reinterpret_cast<uintptr_t>(a.get()) < reinterpret_cast<uintptr_t>(b.get()));
}

TEST(CheckedCast, ConvertsOrThrowsWithUnqualifiedName) {
    ref<IShape> shape(new Square);
    // The Square is reached only through ref<IObject>, so checked_cast must convert down from the
    // common base.
    ref<IObject> any(shape);
    EXPECT_EQ(checked_cast<Square>(any)->sides(), 4);
    try {
        // A failed cast throws with the target's unqualified class name as the message, while
        // describe() names the exception's fully qualified type.
        checked_cast<GameObject>(any);
        FAIL();
    } catch (const ClassCastException& e) {
        EXPECT_EQ(e.getMessage(), "GameObject");
        EXPECT_EQ(e.describe().front(), "Exception tovak::ClassCastException: GameObject");
    }
    ref<IObject> null;
    try {
        // A null ref also throws; it does not yield a null result.
        checked_cast<Square>(null);
        FAIL();
    } catch (const ClassCastException& e) {
        EXPECT_EQ(e.getMessage(), "Square");
    }
}

namespace {
class CountedShape : public IShape, public SimpleIObject {
public:
    explicit CountedShape(int* destroyed) : mDestroyed(destroyed) {}
    ~CountedShape() override { ++*mDestroyed; }
    int sides() override { return 3; }
    int* mDestroyed;
};

// Returns the only reference by value, so the caller gets a temporary that dies at the end of the
// full expression.
ref<IShape> makeOnlyReference(int* destroyed) { return ref<IShape>(new CountedShape(destroyed)); }
}  // namespace

TEST(CheckedCast, AReferenceHandedOverByValueKeepsItsObjectAlive) {
    // The temporary holds the object's only reference: the result must hold
    // one of its own rather than point at an object the temporary took along.
    int destroyed = 0;
    ref<CountedShape> shape = checked_cast<CountedShape>(makeOnlyReference(&destroyed));
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(shape);
    // A count of 1 shows the result took its own reference and the temporary released its one.
    EXPECT_EQ(shape->getRefCount__(), 1);
    EXPECT_EQ(shape->sides(), 3);
    shape = nullptr;
    EXPECT_EQ(destroyed, 1);
    // A failed conversion releases the handed-over reference.
    EXPECT_THROW(checked_cast<Square>(makeOnlyReference(&destroyed)), ClassCastException);
    EXPECT_EQ(destroyed, 2);
}
