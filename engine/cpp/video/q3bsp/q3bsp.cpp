/*
 * Gives a material's name from its fixed char field, stopping at the first zero or the field's
 * end; load always throws.
 */
#include "engine/cpp/video/q3bsp/q3bsp.h"

#include <cstring>

#include "tlib0/cpp/exception.h"

namespace tovak::engine::video::q3bsp {

void q3bsp::load(ref<io::IStream>) { throw NotImplementedException(); }

std::string q3bsp::materialName(const Material& material) {
    return std::string(material.name, strnlen(material.name, sizeof(material.name)));
}

}  // namespace tovak::engine::video::q3bsp
