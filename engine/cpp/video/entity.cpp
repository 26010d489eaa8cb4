/*
 * EntityGroup holds its children as counted references. accept hands the group itself to the
 * visitor, and the visitor reaches the children through getChildren.
 */
#include "engine/cpp/video/entity.h"

#include "tlib0/cpp/exception.h"

namespace tovak::engine::video {

EntityGroup::EntityGroup() {}

EntityGroup::EntityGroup(const EntityList& children) : mChildren(children) {}

EntityGroup::~EntityGroup() {}

void EntityGroup::accept(IEntityVisitor* visitor) { visitor->visit(this); }

void EntityGroup::add(ref<IEntity> entity) {
    if (!entity) {
        throw NullPointerException();
    }
    mChildren.push_back(entity);
}

void EntityGroup::remove(IEntity* entity) {
    if (!entity) {
        throw NullPointerException();
    }
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == entity) {
            // Keep the child alive until it is out of the list.
            ref<IEntity> keep = *it;
            mChildren.erase(it);
            return;
        }
    }
}

void EntityGroup::clear() {
    EntityList old;
    // After the swap mChildren is already empty, and the children are released only when old goes
    // out of scope.
    old.swap(mChildren);
}

}  // namespace tovak::engine::video
