/*
 * Turns a level in the Quake 3 layout, held in memory, into render-backend resources, and then
 * draws it and traces collisions against it. setLevel builds everything into a local Built. That
 * means a shader for each material name from the resolver, position and texcoord buffers for the
 * level's vertices, and one indexed batch for each material's polygon and mesh faces. It also
 * means patch vertices tessellated into a second pair of buffers, with one unindexed batch per
 * material, and a vertex declaration. Only when all of this succeeds are the old resources
 * released and the new ones moved into the members, so a failure keeps the earlier level. draw
 * schedules the batches on a render visitor, and trace sweeps a segment widened by a radius
 * through the brushes.
 */
#include "engine/cpp/video/generic/generic_bsp.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::generic_display {

using q3bsp::facetype;

// Roots and BSPs made here all share this object's render queue.
ref<IBSPVideoRoot> GenericBSPClassObject::createVideoRoot() {
    return ref<IBSPVideoRoot>(new GenericBSPVideoRoot(mQueue));
}

ref<IBSP> GenericBSPClassObject::createBSP() { return ref<IBSP>(new GenericBSP(mQueue)); }

// ---------------------------------------------------------------------------
// The level

GenericBSP::GenericBSP(RenderQueue* queue) : mQueue(queue) {}

// Returns the level's buffers and declaration to the backend.
GenericBSP::~GenericBSP() { releaseCurrent(); }

// Copies the member handles into a Built so that one release routine serves both a failed build
// and the level now held.
void GenericBSP::releaseCurrent() {
    Built old;
    old.positions = mPositions;
    old.texcoords = mTexcoords;
    old.patchPositions = mPatchPositions;
    old.patchTexcoords = mPatchTexcoords;
    old.declaration = mDeclaration;
    old.batches = mBatches;
    release(old);
}

void GenericBSP::load(ref<io::IStream> source, ShaderResolver resolver) {
    ref<q3bsp::q3bsp> level(new q3bsp::q3bsp());
    // If reading throws, setLevel is never reached and the current level stays.
    level->load(source);
    setLevel(level, resolver);
}

const std::string& GenericBSP::getEntities() {
    if (!mLevel) {
        throw InvalidStateException("BSP not loaded");
    }
    return mLevel->mEntities;
}

void GenericBSP::checkError() {
    // Only a drawing backend is asked about errors; any other backend skips the check.
    if (DrawingBackEnd* drawing = dynamic_cast<DrawingBackEnd*>(mQueue->getBackEnd())) {
        drawing->gd_checkError();
    }
}

// Index buffers go first, then the four vertex buffers and the declaration. Each handle is zeroed
// and the batches are cleared, so releasing the same Built twice destroys nothing twice.
void GenericBSP::release(Built& built) {
    RenderBackEnd* backEnd = mQueue->getBackEnd();
    for (const BSPBatch& b : built.batches) {
        if (b.indexed && b.indexBuffer) {
            backEnd->gd_destroyIndexBuffer(b.indexBuffer);
        }
    }
    built.batches.clear();
    for (Handle* h : {&built.positions, &built.texcoords, &built.patchPositions, &built.patchTexcoords}) {
        if (*h) {
            backEnd->gd_destroyVertexBuffer(*h);
            *h = 0;
        }
    }
    if (built.declaration) {
        backEnd->gd_destroyVertexDeclaration(built.declaration);
        built.declaration = 0;
    }
}

void GenericBSP::setLevel(ref<q3bsp::q3bsp> level, ShaderResolver resolver) {
    if (!level) {
        throw InvalidArgumentException("bsp");
    }
    if (resolver.empty()) {
        throw InvalidArgumentException("shaderResolver");
    }
    Built built;
    // Each distinct material name is resolved once, before any backend resource exists, so a
    // resolver that throws leaves nothing to release.
    for (const q3bsp::Material& m : level->mMaterials) {
        std::string name = q3bsp::q3bsp::materialName(m);
        if (!built.shaders.count(name)) {
            built.shaders[name] = resolver(name);
        }
    }
    RenderBackEnd* backEnd = mQueue->getBackEnd();
    // Anything thrown below destroys what was built so far and is rethrown, leaving the members
    // untouched.
    try {
        const size_t n = level->mVertices.size();
        // 12 bytes a vertex for three float positions and 8 for two float texcoords.
        built.positions = backEnd->gd_createVertexBuffer(int(n * POSITION_STRIDE));
        built.texcoords = backEnd->gd_createVertexBuffer(int(n * TEXCOORD_STRIDE));
        float* p = static_cast<float*>(backEnd->gd_lockVertexBuffer(built.positions));
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(p + 3 * i, level->mVertices[i].position, 12);
        }
        backEnd->gd_unlockVertexBuffer(built.positions);
        float* t = static_cast<float*>(backEnd->gd_lockVertexBuffer(built.texcoords));
        for (size_t i = 0; i < n; ++i) {
            t[2 * i] = level->mVertices[i].texcoord[0][0];
            // V is negated on upload; evaluate negates patch texcoords the same way, so both kinds
            // of face agree.
            t[2 * i + 1] = -level->mVertices[i].texcoord[0][1];
        }
        backEnd->gd_unlockVertexBuffer(built.texcoords);
        checkError();
        buildMeshBatches(*level, built);
        buildPatchBatches(*level, built);
        // Stream 0 holds float3 positions and stream 1 float2 texcoords, matching the two buffers
        // draw passes for both kinds of batch.
        built.declaration = backEnd->gd_createVertexDeclaration(
            {VertexElement{0, 0, VertexElementType::FLOAT3, VertexElementUsage::POSITION, 0},
             VertexElement{1, 0, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 0}});
    } catch (...) {
        release(built);
        throw;
    }
    // The old resources go only once the new set is complete.
    releaseCurrent();
    mLevel = level;
    mShadersByName = built.shaders;
    mPositions = built.positions;
    mTexcoords = built.texcoords;
    mPatchPositions = built.patchPositions;
    mPatchTexcoords = built.patchTexcoords;
    mDeclaration = built.declaration;
    mBatches = built.batches;
}

namespace {

// Every material name was resolved in setLevel, so a miss means the shaders and materials
// disagree.
ref<IndirectShader> shaderOf(const std::map<std::string, ref<IndirectShader>>& shaders, const q3bsp::Material& m) {
    std::string name = q3bsp::q3bsp::materialName(m);
    auto it = shaders.find(name);
    if (it == shaders.end()) {
        throw InvalidStateException(formatString("material '%s' not in ShadersByName", name.c_str()));
    }
    return it->second;
}

}  // namespace

namespace {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds take smaller levels, so that no input costs much.
constexpr long long MAX_PATCH_VERTICES = 1 << 16;
constexpr long long MAX_MESH_VERTICES = 1 << 16;
#else
// Caps on the vertex counts; a level above either one throws InvalidArgumentException.
constexpr long long MAX_PATCH_VERTICES = 1 << 24;
constexpr long long MAX_MESH_VERTICES = 1 << 24;
#endif
}  // namespace

// Two passes per material: the first counts index slots to size a 16-bit index buffer, the second
// writes three indices per whole triangle of the material's polygon and mesh faces.
void GenericBSP::buildMeshBatches(const q3bsp::q3bsp& level, Built& built) {
    RenderBackEnd* backEnd = mQueue->getBackEnd();
    const int vertexCount = int(level.mVertices.size());
    const int meshCount = int(level.mMeshVertices.size());
    for (size_t m = 0; m < level.mMaterials.size(); ++m) {
        // Counted in 64 bits and without negative counts, which would leave
        // the buffer smaller than what the other faces write into it.
        int64_t counted = 0;
        for (const q3bsp::Face& f : level.mFaces) {
            if (f.texture == int(m) && (f.type == facetype::polygon || f.type == facetype::mesh)) {
                // Negative counts add nothing.
                counted += std::max(f.n_meshverts, 0);
            }
        }
        // A material without polygon or mesh faces gets no indexed batch.
        if (counted <= 0) {
            continue;
        }
        if (counted > MAX_MESH_VERTICES) {
            throw InvalidArgumentException(formatString("too many mesh vertices: %lld", (long long)counted));
        }
        const int total = int(counted);
        ref<IndirectShader> shader = shaderOf(built.shaders, level.mMaterials[m]);
        BSPBatch batch;
        batch.indexed = true;
        batch.shader = shader;
        // Two bytes an index: 300 indices give a 600-byte buffer.
        batch.indexBuffer = backEnd->gd_createIndexBuffer(total * 2);
        // The batch is stored before its buffer is filled, so release still finds the buffer if
        // anything later throws; triangles is set on the stored copy through back().
        built.batches.push_back(batch);
        uint16_t* out = static_cast<uint16_t*>(backEnd->gd_lockIndexBuffer(batch.indexBuffer));
        int written = 0;
        for (const q3bsp::Face& f : level.mFaces) {
            if (f.texture != int(m) || (f.type != facetype::polygon && f.type != facetype::mesh)) {
                continue;
            }
            // Only whole triangles are read: a face with 7 meshverts writes k = 0 and 3, six
            // indices, leaving one slot for the padding loop.
            for (int k = 0; k + 2 < f.n_meshverts; k += 3) {
                const int64_t at = int64_t(f.meshvert) + k;
                int64_t corners[3] = {0, 0, 0};
                // A triangle whose meshvert range leaves the array keeps the corners 0, 0, 0.
                if (at >= 0 && at + 2 < meshCount) {
                    // Reversed winding: m0, m2, m1.
                    corners[0] = int64_t(f.vertex) + level.mMeshVertices[size_t(at)];
                    corners[1] = int64_t(f.vertex) + level.mMeshVertices[size_t(at + 2)];
                    corners[2] = int64_t(f.vertex) + level.mMeshVertices[size_t(at + 1)];
                }
                for (int64_t& c : corners) {
                    // Corners outside the level's vertices, or above the largest 16-bit index, are
                    // logged and replaced with vertex 0, so every written index is in range.
                    if (c < 0 || c >= vertexCount || c > 0xFFFF) {
                        TE_LOG(ASSERT)("mesh vertex %lld outside the level's %d vertices", (long long)c, vertexCount);
                        c = 0;
                    }
                    out[written++] = uint16_t(c);
                }
            }
        }
        // A face whose count is no multiple of three leaves its last
        // indices unused.
        for (; written < total; ++written) {
            out[written] = 0;
        }
        backEnd->gd_unlockIndexBuffer(batch.indexBuffer);
        built.batches.back().triangles = total / 3;
    }
}

// A patch face of at least 3 x 3 control points holds ((size0 - 1) / 2) x ((size1 - 1) / 2)
// biquadratic patches that share their edge points. Each patch is cut into L x L quads of two
// triangles each, written as unindexed vertices. Example: size 5 x 3 gives 2 x 1 patches and 2 x
// 294 = 588 vertices.
void GenericBSP::buildPatchBatches(const q3bsp::q3bsp& level, Built& built) {
    const int L = TESSELLATION;
    // 6 x 7 x 7 = 294 vertices a patch.
    const int perPatch = 6 * L * L;
    // In 64 bits: the sizes of a face may be anything.
    auto patchesOf = [](const q3bsp::Face& f) -> long long {
        if (f.type != facetype::patch || f.size[0] < 3 || f.size[1] < 3) {
            return 0;
        }
        return (long long)((f.size[0] - 1) / 2) * ((f.size[1] - 1) / 2);
    };
    long long vertices = 0;
    for (const q3bsp::Face& f : level.mFaces) {
        const long long patches = patchesOf(f);
        // A face whose patch count alone passes the limit adds that count unmultiplied, which
        // already exceeds the limit and throws before the product could overflow.
        vertices += patches > MAX_PATCH_VERTICES ? patches : patches * perPatch;
        if (vertices > MAX_PATCH_VERTICES) {
            throw InvalidArgumentException(formatString("too many patch vertices: %lld", vertices));
        }
    }
    // Without patches no patch buffers or batches are made, and their handles stay 0.
    if (vertices == 0) {
        return;
    }
    RenderBackEnd* backEnd = mQueue->getBackEnd();
    // The total is at most 2^24, so the byte sizes fit an int.
    built.patchPositions = backEnd->gd_createVertexBuffer(int(vertices * POSITION_STRIDE));
    built.patchTexcoords = backEnd->gd_createVertexBuffer(int(vertices * TEXCOORD_STRIDE));
    float* pos = static_cast<float*>(backEnd->gd_lockVertexBuffer(built.patchPositions));
    float* tex = static_cast<float*>(backEnd->gd_lockVertexBuffer(built.patchTexcoords));
    const int vertexCount = int(level.mVertices.size());
    int current = 0;
    // One batch per material, stored even when it has no triangles. Materials are written one
    // after another, so firstVertex marks where each starts in the shared patch buffers.
    for (size_t m = 0; m < level.mMaterials.size(); ++m) {
        BSPBatch batch;
        batch.indexed = false;
        batch.shader = shaderOf(built.shaders, level.mMaterials[m]);
        batch.firstVertex = current;
        for (size_t face = 0; face < level.mFaces.size(); ++face) {
            const q3bsp::Face& f = level.mFaces[face];
            if (f.texture != int(m)) {
                continue;
            }
            const long long patches = patchesOf(f);
            if (patches == 0) {
                continue;
            }
            if (level.mFaces[face].type != facetype::patch) {
                TE_LOG(ASSERT)("bsp->mFaces[face].type == q3bsp::facetype::patch");
            }
            const int w = f.size[0];
            const int numpatch_x = (f.size[0] - 1) / 2;
            const int numpatch_y = (f.size[1] - 1) / 2;
            for (int py = 0; py < numpatch_y; ++py) {
                for (int px = 0; px < numpatch_x; ++px) {
                    // The 3 x 3 control points of this patch.
                    const q3bsp::Vertex* control[3][3];
                    static const q3bsp::Vertex none;
                    for (int vj = 0; vj < 3; ++vj) {
                        for (int vi = 0; vi < 3; ++vi) {
                            if (!(px >= 0 && px < numpatch_x)) TE_LOG(ASSERT)("px>=0 && px<numpatch_x");
                            if (!(py >= 0 && py < numpatch_y)) TE_LOG(ASSERT)("py>=0 && py<numpatch_y");
                            // Control point (vi, vj) of patch (px, py) sits at column 2 * px + vi
                            // and row 2 * py + vj of the face's size0-wide grid, after its first
                            // vertex: patch (1, 0) of a 5-wide grid starts at column 2.
                            const int64_t index = int64_t(f.vertex) + int64_t(2 * py + vj) * w + 2 * px + vi;
                            if (index < 0 || index >= vertexCount) {
                                TE_LOG(ASSERT)("patch control point %lld outside the level's %d vertices",
                                               (long long)index, vertexCount);
                                // A point outside the level's vertices is logged and read as a
                                // default vertex.
                                control[vi][vj] = &none;
                            } else {
                                control[vi][vj] = &level.mVertices[size_t(index)];
                            }
                        }
                    }
                    // Biquadratic Bezier with weights (1 - u)^2, 2u(1 - u) and u^2 in each
                    // direction; at u = v = 0.5 the middle control point weighs 0.25.
                    auto evaluate = [&](float u, float v, float* p, float* t) {
                        float bu[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
                        float bv[3] = {(1 - v) * (1 - v), 2 * v * (1 - v), v * v};
                        for (int k = 0; k < 3; ++k) p[k] = 0.0f;
                        t[0] = t[1] = 0.0f;
                        for (int i = 0; i < 3; ++i) {
                            for (int j = 0; j < 3; ++j) {
                                float b = bu[i] * bv[j];
                                for (int k = 0; k < 3; ++k) p[k] += b * control[i][j]->position[k];
                                t[0] += b * control[i][j]->texcoord[0][0];
                                t[1] += b * control[i][j]->texcoord[0][1];
                            }
                        }
                        t[1] = -t[1];
                    };
                    for (int l = 0; l < L; ++l) {
                        for (int mm = 0; mm < L; ++mm) {
                            // Cell (l, mm) covers u from l/L to (l + 1)/L and v from mm/L to (mm +
                            // 1)/L.
                            float ua = float(l) / float(L), ub = ua + 1.0f / float(L);
                            float va = float(mm) / float(L), vb = va + 1.0f / float(L);
                            float P[4][3], T[4][2];
                            evaluate(ua, va, P[0], T[0]);  // A
                            evaluate(ua, vb, P[1], T[1]);  // B
                            evaluate(ub, vb, P[2], T[2]);  // C
                            evaluate(ub, va, P[3], T[3]);  // D
                            // Each quad becomes six consecutive vertices, using the same reversed
                            // winding order as the mesh batches.
                            const int order[6] = {0, 2, 1, 0, 3, 2};  // (A, C, B) and (A, D, C)
                            for (int c : order) {
                                std::memcpy(pos + 3 * size_t(current), P[c], 12);
                                std::memcpy(tex + 2 * size_t(current), T[c], 8);
                                ++current;
                            }
                        }
                    }
                    // 2 x 7 x 7 = 98 triangles a patch.
                    batch.triangles += 2 * L * L;
                }
            }
        }
        built.batches.push_back(batch);
    }
    backEnd->gd_unlockVertexBuffer(built.patchPositions);
    backEnd->gd_unlockVertexBuffer(built.patchTexcoords);
}

// Indexed batches draw from the level buffers through their own index buffer, and patch batches
// draw 3 x triangles vertices from firstVertex in the patch buffers. Both use the one declaration
// and the strides 12 and 8; a batch without a shader passes null.
void GenericBSP::draw(GenericRenderVisitor* visitor) {
    const Handle levelStreams[2] = {mPositions, mTexcoords};
    const Handle patchStreams[2] = {mPatchPositions, mPatchTexcoords};
    const uint32_t strides[2] = {POSITION_STRIDE, TEXCOORD_STRIDE};
    for (const BSPBatch& b : mBatches) {
        RealShader* shader = b.shader ? b.shader->target.get() : nullptr;
        if (b.indexed) {
            visitor->scheduleIndexed(nullptr, shader, 0, mDeclaration, DrawMode::TRIANGLES, 2, levelStreams, strides,
                                     b.indexBuffer, 3 * b.triangles, INDEX_TYPE_UINT32);
        } else {
            visitor->scheduleArrays(nullptr, shader, 0, mDeclaration, DrawMode::TRIANGLES, 2, patchStreams, strides,
                                    b.firstVertex, 3 * b.triangles);
        }
    }
}

// Each plane is pushed out by radius, and d1 and d2 are how far start and end lie beyond it. A
// side that both points are outside, with the segment not approaching it (d1 > 0, d1 <= d2), means
// a miss. Entering sides raise enter and leaving sides lower leave, each by an EPSILON of 1/32
// toward the start: d1 = 10 and d2 = -10 give enter (10 - 1/32) / 20, about 0.498.
void GenericBSP::trace(TraceResult& result, const float start[3], const float end[3], float radius) {
    result = TraceResult();
    result.startSolid = false;
    result.allSolid = false;
    result.fraction = 1.0f;
    if (mLevel) {
        const q3bsp::q3bsp& level = *mLevel;
        const float EPSILON = 1.0f / 32.0f;
        for (const q3bsp::Brush& brush : level.mBrushes) {
            // Brushes without sides, or whose material index is outside the materials, are
            // ignored.
            if (brush.n_brushsides <= 0 || brush.texture < 0 || brush.texture >= int(level.mMaterials.size())) {
                continue;
            }
            // Only brushes whose material contents share a bit with 0x10001 collide.
            if ((level.mMaterials[size_t(brush.texture)].contents & 0x10001) == 0) {
                continue;
            }
            // Side ranges that run past the brush-sides array are skipped; the sum is taken in 64
            // bits so that it cannot overflow.
            if (brush.brushside < 0 ||
                int64_t(brush.brushside) + brush.n_brushsides > int64_t(level.mBrushSides.size())) {
                continue;  // sides outside the level
            }
            float enter = -1.0f;
            float leave = 1.0f;
            bool startOut = false;
            bool endOut = false;
            bool missed = false;
            const q3bsp::Plane* hit = nullptr;
            for (int i = 0; i < brush.n_brushsides; ++i) {
                int planeIndex = level.mBrushSides[size_t(brush.brushside + i)].plane;
                // A side naming a plane outside the planes array drops the whole brush.
                if (planeIndex < 0 || planeIndex >= int(level.mPlanes.size())) {
                    missed = true;
                    break;
                }
                const q3bsp::Plane& plane = level.mPlanes[size_t(planeIndex)];
                float d1 = start[0] * plane.normal[0] + start[1] * plane.normal[1] + start[2] * plane.normal[2] -
                           plane.dist - radius;
                float d2 = end[0] * plane.normal[0] + end[1] * plane.normal[1] + end[2] * plane.normal[2] -
                           plane.dist - radius;
                if (d1 > 0) startOut = true;
                if (d2 > 0) endOut = true;
                if (d1 > 0 && d1 <= d2) {
                    missed = true;
                    break;
                }
                if (d1 <= 0 && d2 <= 0) {
                    continue;
                }
                if (d1 > d2) {
                    float f = (d1 - EPSILON) / (d1 - d2);
                    if (f > enter) {
                        enter = f;
                        hit = &plane;
                    }
                } else {
                    float f = (d1 + EPSILON) / (d1 - d2);
                    if (f < leave) {
                        leave = f;
                    }
                }
            }
            if (missed) {
                continue;
            }
            // A start inside every side sets startSolid, and allSolid as well when the end is
            // inside too; such a brush never shortens the fraction.
            if (!startOut) {
                result.startSolid = true;
                if (!endOut) {
                    result.allSolid = true;
                }
                continue;
            }
            // The nearest brush wins. Its entry must come before its exit, must have been set by
            // some side (above -1), and must beat the current fraction; a negative entry clamps to
            // 0.
            if (enter < leave && enter > -1.0f && enter < result.fraction) {
                result.fraction = enter < 0.0f ? 0.0f : enter;
                if (hit) {
                    std::memcpy(result.planeNormal, hit->normal, 12);
                    result.planeDistance = hit->dist;
                }
            }
        }
    }
    // With nothing hit, the fraction stays 1 and the end position equals end.
    for (int i = 0; i < 3; ++i) {
        result.endPosition[i] = start[i] + result.fraction * (end[i] - start[i]);
    }
}

// ---------------------------------------------------------------------------
// The root

GenericBSPVideoRoot::GenericBSPVideoRoot(RenderQueue* queue) : mQueue(queue), mCamera(new Camera()) {}

void GenericBSPVideoRoot::setBSP(ref<IBSP> bsp) {
    // Any other IBSP, null included, throws; otherwise the root draws this BSP from now on.
    GenericBSP* generic = dynamic_cast<GenericBSP*>(bsp.get());
    if (!generic) {
        throw ClassCastException("GenericBSP");
    }
    mBSP = generic;
}

void GenericBSPVideoRoot::draw(const geom::matrix& base) {
    if (!mBSP || !mBSP->isLoaded()) {
        return;
    }
    // A fresh visitor each frame, carrying the base matrix and the root's current camera.
    ref<GenericRenderVisitor> visitor(new GenericRenderVisitor(mQueue, base, mCamera.get()));
    mBSP->draw(visitor.get());
}

}  // namespace tovak::engine::video::generic_display
