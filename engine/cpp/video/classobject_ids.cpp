/*
 * Defines the names that display factories are registered and looked up under, one for each
 * drawable kind.
 */
#include "engine/cpp/video/classobject_ids.h"

namespace tovak::engine::video {

const std::string SIMPLE3D_CLASS_OBJECT_ID = "tovak::engine::video::ISimple3DClassObject";
const std::string STATIC_IMAGE_CLASS_OBJECT_ID = "tovak::engine::video::IStaticImageClassObject";
const std::string BSP_CLASS_OBJECT_ID = "tovak::engine::video::IBSPClassObject";

}  // namespace tovak::engine::video
