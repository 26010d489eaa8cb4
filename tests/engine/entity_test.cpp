/*
 * Tests entity groups and the video root records. RecordingVisitor walks the tree and skips a
 * hidden entity together with its subtree. It multiplies each visible transform onto a running
 * matrix and restores that matrix after each child, so every sibling starts from its parent's
 * state. Leaf draws only for this visitor, recording its id and the matrix in force, so the tests
 * can compare draw order and composed transforms.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/cpp/video.h"
#include "engine/cpp/video/entity.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video;
using geom::matrix;

namespace {

// Declared ahead because Leaf::accept casts to it and is defined after it.
class RecordingVisitor;

// A leaf that only the recording visitor draws.
class Leaf : public IEntity, public SimpleIObject {
public:
    explicit Leaf(int id) : id(id) {}
    void accept(IEntityVisitor* visitor) override;
    int id;
};

// Walks the tree as the display does and records what it draws.
class RecordingVisitor : public IEntityVisitor, public SimpleIObject {
public:
    RecordingVisitor() { current.setIdentity(); }

    void visit(EntityGroup* group) override {
        if (!enter(group)) {
            return;
        }
        matrix saved = current;
        for (const ref<IEntity>& child : group->getChildren()) {
            // Restoring after each child keeps one child's transform from reaching the next
            // sibling.
            matrix before = current;
            child->accept(this);
            current = before;
        }
        current = saved;
    }

    void drawLeaf(Leaf* leaf) {
        matrix saved = current;
        if (enter(leaf)) {
            drawn.push_back(leaf->id);
            transforms.push_back(current);
        }
        current = saved;
    }

    std::vector<int> drawn;
    std::vector<matrix> transforms;

private:
    // Returns false before touching current when the entity is hidden, so the caller's early
    // return leaves the matrix as it was.
    bool enter(IEntity* e) {
        if (!e->isVisible()) {
            return false;
        }
        if (e->hasTransform) {
            // Post-multiplies (current = current × transform), so a parent's transform acts after
            // its child's on a point.
            current.multiply(current, e->transform);
        }
        return true;
    }

    matrix current;
};

void Leaf::accept(IEntityVisitor* visitor) {
    // Any other visitor type is ignored.
    if (auto* v = dynamic_cast<RecordingVisitor*>(visitor)) {
        v->drawLeaf(this);
    }
}

matrix translation(float x, float y, float z) {
    matrix m;
    m.setTranslation({{x, y, z}});
    return m;
}

// Returns the leaf ids in draw order.
std::vector<int> draw(EntityGroup& root) {
    RecordingVisitor v;
    root.accept(&v);
    return v.drawn;
}

}  // namespace

TEST(EntityGroup, ChildrenAddRemoveClear) {
    ref<EntityGroup> root(new EntityGroup());
    ref<Leaf> a(new Leaf(1)), b(new Leaf(2));
    root->add(a);
    root->add(b);
    // The same leaf may be added twice, and it is then drawn twice.
    root->add(a);
    EXPECT_EQ(draw(*root), (std::vector<int>{1, 2, 1}));
    // remove takes out only the first occurrence, leaving {2, 1}.
    root->remove(a.get());
    EXPECT_EQ(draw(*root), (std::vector<int>{2, 1}));
    ref<Leaf> stranger(new Leaf(3));
    // Removing an entity that is not a child changes nothing.
    root->remove(stranger.get());
    EXPECT_EQ(root->getChildren().size(), 2u);
    EXPECT_THROW(root->add(ref<IEntity>()), NullPointerException);
    EXPECT_THROW(root->remove(nullptr), NullPointerException);
    // The failed null calls leave the children as they were.
    EXPECT_EQ(root->getChildren().size(), 2u);
    root->clear();
    EXPECT_TRUE(root->getChildren().empty());
    // After clear the group holds no reference, so only the local a remains.
    EXPECT_EQ(a->getRefCount__(), 1);
}

TEST(EntityGroup, VisibilityHidesTheBranch) {
    ref<EntityGroup> root(new EntityGroup());
    ref<EntityGroup> branch(new EntityGroup());
    ref<Leaf> leaf(new Leaf(7));
    branch->add(leaf);
    root->add(branch);
    root->add(ref<Leaf>(new Leaf(8)));
    // Hiding the branch hides leaf 7, though the leaf itself stays visible.
    branch->setVisible(false);
    EXPECT_EQ(draw(*root), (std::vector<int>{8}));
    branch->setVisible(true);
    EXPECT_EQ(draw(*root), (std::vector<int>{7, 8}));
    EXPECT_TRUE(leaf->isVisible());
}

TEST(EntityGroup, TransformsMultiplyDownTheTree) {
    ref<EntityGroup> root(new EntityGroup());
    ref<EntityGroup> group(new EntityGroup());
    ref<Leaf> leaf(new Leaf(1));
    ref<Leaf> sibling(new Leaf(2));
    matrix scale;
    scale.setScale({{2, 2, 2}});
    group->setTransform(scale);
    leaf->setTransform(translation(1, 0, 0));
    group->add(leaf);
    root->add(group);
    root->add(sibling);
    RecordingVisitor v;
    root->accept(&v);
    ASSERT_EQ(v.drawn, (std::vector<int>{1, 2}));
    // current x T x L: the leaf's translation is scaled by the group.
    EXPECT_EQ(v.transforms[0](0, 3), 2.0f);
    EXPECT_EQ(v.transforms[0](0, 0), 2.0f);
    // The group's transform does not leak to its sibling.
    EXPECT_EQ(v.transforms[1](0, 0), 1.0f);
    // The leaf's own transform keeps its x translation of 1 in v[3], so composing does not write
    // into it.
    EXPECT_EQ(leaf->getTransform()->v[3], 1.0f);
}

TEST(VideoRoots, DefaultsOfEntriesAndConfigurations) {
    ref<VideoRootEntry> entry(new VideoRootEntry());
    EXPECT_FALSE(entry->root);
    EXPECT_EQ(entry->width, 0);
    EXPECT_EQ(entry->height, 0);
    EXPECT_TRUE(entry->clear.clearColour);
    EXPECT_TRUE(entry->clear.clearDepth);
    EXPECT_EQ(entry->clear.colour[3], -1.0f);
    EXPECT_EQ(entry->clear.depth, 1.0f);
    ref<DisplayConfig> config(new DisplayConfig());
    EXPECT_EQ(config->width, 0);
    EXPECT_FALSE(config->showCursor);
    EXPECT_EQ(config->window, nullptr);

    struct Root : public IVideoRoot, public SimpleIObject {};
    ref<Root> root(new Root());
    // A root stays enabled until setEnabled(false) is called.
    EXPECT_TRUE(root->isEnabled());
    root->setEnabled(false);
    EXPECT_FALSE(root->isEnabled());
    entry->root = root;
    EXPECT_EQ(checked_cast<IVideoRoot>(entry->root), root.get());
}
