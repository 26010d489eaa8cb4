// Class objects: the factories a display registers, one per drawable kind,
// under the full name of the kind's factory interface.
#pragma once

#include <string>

#include "tlib0/cpp/iobject.h"

namespace tovak {

// The common base of every factory a display hands out; no operations of its
// own. Callers turn it into the kind's interface with checked_cast.
class IClassObject : public virtual IObject {};

}  // namespace tovak

namespace tovak::engine::video {

using tovak::IClassObject;

extern const std::string SIMPLE3D_CLASS_OBJECT_ID;
extern const std::string STATIC_IMAGE_CLASS_OBJECT_ID;
extern const std::string BSP_CLASS_OBJECT_ID;

}  // namespace tovak::engine::video
