// Scene entities: groups that hold children and drawable leaves, each with a
// visible flag and an optional transform. A visitor walks the tree: an
// invisible entity hides everything below it; transforms multiply down the
// tree (current x entity transform).
#pragma once

#include <vector>

#include "engine/cpp/geom/matrix.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video {

class IEntityVisitor;
class EntityGroup;

class IEntity : public virtual IObject {
public:
    IEntity() : hasTransform(false), visible(true) { transform.setIdentity(); }

    virtual void accept(IEntityVisitor* visitor) = 0;

    void setVisible(bool v) { visible = v; }
    bool isVisible() const { return visible; }
    // Copies the matrix; the transform applies from now on.
    void setTransform(const geom::matrix& m) {
        transform = m;
        hasTransform = true;
    }
    geom::matrix* getTransform() { return &transform; }

    bool hasTransform;
    geom::matrix transform;
    bool visible;
};

// Leaves recognise the display's own visitor by its concrete type.
class IEntityVisitor : public virtual IObject {
public:
    virtual void visit(EntityGroup* group) = 0;
};

typedef std::vector<ref<IEntity>> EntityList;

class EntityGroup : public IEntity, public SimpleIObject {
public:
    EntityGroup();
    explicit EntityGroup(const EntityList& children);
    ~EntityGroup() override;

    void accept(IEntityVisitor* visitor) override;

    // A null entity throws NullPointerException.
    void add(ref<IEntity> entity);
    // Removes the first occurrence; an entity that is not a child is
    // ignored; null throws NullPointerException.
    void remove(IEntity* entity);
    void clear();

    const EntityList& getChildren() const { return mChildren; }
    void setChildren(const EntityList& children) { mChildren = children; }

private:
    EntityList mChildren;
};

}  // namespace tovak::engine::video
