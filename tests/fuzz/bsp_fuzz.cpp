// The BSP video root's checks of a level held in memory (no BSP file reader
// exists): a level made from the input, handed to setLevel and traced
// through. The input is a count of each array (one byte each: materials,
// vertices, mesh vertices, faces, planes, brush sides, brushes) followed by
// the arrays' records as they lie in memory, and then the entity text; what
// the input does not hold stays zero.
#include <cstring>

#include "engine/cpp/video/generic/generic_bsp.h"
#include "engine/cpp/video/null/null_display.h"
#include "engine/cpp/video/q3bsp/q3bsp.h"
#include "engine/cpp/video/shader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video;
namespace q3 = tovak::engine::video::q3bsp;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T>
    void fill(std::vector<T>& records, size_t count) {
        records.resize(count);
        for (T& r : records) {
            size_t n = std::min(sizeof(T), size - std::min(at, size));
            if (n) {
                std::memcpy(&r, data + at, n);
            }
            at += sizeof(T);
        }
    }
};

ref<q3::q3bsp> levelOf(const uint8_t* data, size_t size) {
    ref<q3::q3bsp> level(new q3::q3bsp());
    if (size < 7) {
        return level;
    }
    Reader in{data, size, 7};
    in.fill(level->mMaterials, data[0] % 9);
    in.fill(level->mVertices, data[1]);
    in.fill(level->mMeshVertices, data[2]);
    in.fill(level->mFaces, data[3] % 33);
    in.fill(level->mPlanes, data[4] % 33);
    in.fill(level->mBrushSides, data[5] % 33);
    in.fill(level->mBrushes, data[6] % 17);
    if (in.at < size) {
        level->mEntities.assign(reinterpret_cast<const char*>(data + in.at), size - in.at);
    }
    return level;
}

ref<IndirectShader> resolve(const std::string& name) {
    ref<shader::RealShader> real(new shader::RealShader(name));
    ref<shader::PassRef> passRef(new shader::PassRef(real.get()));
    passRef->pass = ref<shader::Pass>(new shader::Pass());
    real->passRefs.push_back(passRef);
    return ref<IndirectShader>(new IndirectShader(real));
}

null_display::NullDisplay& display() {
    static null_display::NullDisplay* d = [] {
        auto* made = new null_display::NullDisplay();
        made->addref__();
        made->reset();
        return made;
    }();
    return *d;
}

template <class T>
void put(std::string& out, const T& record) {
    out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    IBSPClassObject* classObject = checked_cast<IBSPClassObject>(display().getClassObject(BSP_CLASS_OBJECT_ID));
    ref<generic_display::GenericBSP> bsp(checked_cast<generic_display::GenericBSP>(classObject->createBSP().get()));
    try {
        bsp->setLevel(levelOf(data, size), &resolve);
        (void)bsp->getEntities();
    } catch (const Exception&) {
    }
    // Traces run with a level and without one (when it was refused).
    const float rays[3][2][3] = {{{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}}, {{0, 0, -5}, {0, 0, 5}}, {{3, 3, 3}, {3, 3, 3}}};
    for (const auto& ray : rays) {
        TraceResult result;
        bsp->trace(result, ray[0], ray[1], 0.25f);
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    // Two materials, a quad of two triangles, a 3 x 3 patch, a unit cube.
    std::string level;
    level += char(2), level += char(13), level += char(6), level += char(2), level += char(6), level += char(6),
        level += char(1);
    for (const char* name : {"wall", "floor"}) {
        q3::Material m;
        std::strncpy(m.name, name, sizeof m.name - 1);
        m.contents = 1;
        put(level, m);
    }
    for (int i = 0; i < 4; ++i) {
        q3::Vertex v;
        v.position[0] = float(i & 1), v.position[1] = float(i >> 1);
        put(level, v);
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            q3::Vertex v;
            v.position[0] = float(i), v.position[1] = float(j), v.position[2] = 9;
            put(level, v);
        }
    }
    for (int32_t m : {0, 1, 2, 0, 2, 3}) {
        put(level, m);
    }
    q3::Face quad;
    quad.type = q3::facetype::polygon, quad.n_vertexes = 4, quad.n_meshverts = 6;
    put(level, quad);
    q3::Face patch;
    patch.type = q3::facetype::patch, patch.texture = 1, patch.vertex = 4, patch.n_vertexes = 9;
    patch.size[0] = 3, patch.size[1] = 3;
    put(level, patch);
    const float planes[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 0}, {0, 1, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}};
    for (const auto& p : planes) {
        q3::Plane plane;
        std::memcpy(plane.normal, p, sizeof plane.normal);
        plane.dist = p[3];
        put(level, plane);
    }
    for (int i = 0; i < 6; ++i) {
        put(level, q3::BrushSide{i, 0});
    }
    put(level, q3::Brush{0, 6, 0});
    level += "{\n\"classname\" \"worldspawn\"\n}\n";
    seeds.add("cube-quad-patch.bsp-in-memory", level);
}
