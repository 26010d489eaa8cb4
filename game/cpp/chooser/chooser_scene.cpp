// The chooser's scene: the map background, the levels' frames, pictures and
// buttons, the levels' content (grass, board previews, board frames and
// buttons), the arcs and the medals.
#include <boost/bind/bind.hpp>
#include <cmath>

#include "game/cpp/chooser/chooser.h"
#include "game/cpp/gameobjectlist/gameobjectlist.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using engine::simple_gui::Container;
using engine::simple_gui::FixedSizeContainer;
using engine::simple_gui::LayoutHint;

namespace {

// Allocates a buffer of exactly the data's byte size (32 floats give 128 bytes) and writes the
// whole vector from offset 0.
ref<IVertexBuffer> vertexBufferOf(const std::vector<float>& data) {
    const int bytes = int(data.size() * sizeof(float));
    ref<IVertexBuffer> buffer = g_display->createVertexBuffer(bytes);
    buffer->write(0, bytes, static_cast<const void*>(data.data()));
    return buffer;
}

// Wraps a fixed value as a shader parameter; the texture and colour overrides below use it.
ref<ShaderParameter> staticParameter(const ShaderValue& value) {
    return ref<ShaderParameter>(new ShaderParameter(value));
}

// An instance of a template shader whose texture is the given one.
ref<IndirectShader> texturedInstance(int templateShader, const ref<ITexture>& texture) {
    // The override is set on the new instance, not on the template in g_media->mShaders, so each
    // caller can get its own texture.
    ref<IndirectShader> shader = g_media->mShaders[templateShader]->instantiate();
    shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE],
                                           staticParameter(ShaderValue(texture.get())));
    return shader;
}

// A primitive over one mesh, with its shader and draw order.
ref<ISimple3DPrimitive> meshPrimitive(const MeshData& mesh, const ref<IndirectShader>& shader, int drawOrder) {
    ref<ISimple3DPrimitive> primitive = createMeshPrimitive(mesh);
    primitive->setShader(shader);
    primitive->setDrawOrder(drawOrder);
    return primitive;
}

geom::float2 f2(float x, float y) { return geom::float2{{x, y}}; }

geom::float2 levelPosition(const Level& level) { return f2(level.mPosition[0], level.mPosition[1]); }

// The centre of a board in world units.
geom::float2 boardCentre(const Level& level, const Board& board) {
    // 7.5 is half of the 15-unit board side. A level at (100, 40) with a board at (0, 20) gives
    // the centre (107.5, 67.5).
    return f2(level.mPosition[0] + board.mPosition[0] + 7.5f, level.mPosition[1] + board.mPosition[1] + 7.5f);
}

geom::float2 levelCentre(const Level& level) {
    // A level of size 60 at (0, 0) gives the centre (30, 30); level arcs run between these points.
    return f2(level.mPosition[0] + level.mSize / 2.0f, level.mPosition[1] + level.mSize / 2.0f);
}

Container* containerOf(GuiRoot& gui) {
    Container* container = gui.getRoot();
    // Callers dereference the result straight away, so a missing root is turned into an exception
    // instead.
    if (!container) {
        throwClassCastException("Container");
    }
    return container;
}

void addAt(Container& container, const ref<Component>& component, float x, float y) {
    // The component is placed at (x, y) in the container's own coordinates: map coordinates for
    // mMapGui, and level-local coordinates for a level's GUI.
    const LayoutHint hint{LayoutHint::GIVEN_X, x, LayoutHint::GIVEN_Y, y};
    container.add(component, &hint);
}

}  // namespace

// Built once and cached in g_media, and every frame primitive shares it. The 8 cells times 6
// indices fill the 48 entries.
void makeFrameIndexBuffer() {
    if (g_media->mChooserIndexBuffer) {
        return;
    }
    // The eight outer cells of the 4 x 4 grid, two triangles each; the
    // centre cell stays open.
    static const int CELLS[8][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {2, 2}, {0, 0}, {0, 2}};
    uint16_t indices[48];
    int n = 0;
    for (const auto& cell : CELLS) {
        // a is the cell's top-left vertex in the 4 x 4 vertex grid, numbered 4 * row + column.
        // Cell {1, 2} gives a = 6 and the triangles (6, 10, 7) and (10, 7, 11).
        const uint16_t a = uint16_t(4 * cell[0] + cell[1]);
        for (uint16_t i : {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 5)}) {
            indices[n++] = i;
        }
    }
    // 48 indices of 2 bytes each make a 96-byte buffer.
    ref<IIndexBuffer> buffer = g_display->createIndexBuffer(int(sizeof(indices)));
    buffer->write(0, int(sizeof(indices)), static_cast<const void*>(indices));
    g_media->mChooserIndexBuffer = buffer;
}

// Builds a frame of border width b around a size x size square, as a 4 x 4 vertex grid. The border
// scales with scale: levels pass the map size and boards pass the level size. The texture
// coordinates cut the texture's border of t pixels from height h; for example, t = 16 and h = 64
// give {0, 0.25, 0.75, 1}.
ref<ISimple3DPrimitive> makeFramePrimitive(const geom::float2& position, float size, float scale) {
    const FrameTexture& frame = g_media->mFrames[MediaFrame::CHOOSER];
    const float t = float(frame.mBorder);
    const float b = scale * t * PIXEL_TO_VIEW;
    const float h = float(frame.mTexture->getSize().height);
    const float xs[4] = {position[0] - b, position[0], position[0] + size, position[0] + size + b};
    const float ys[4] = {position[1] - b, position[1], position[1] + size, position[1] + size + b};
    const float cs[4] = {0.0f, t / h, (h - t) / h, 1.0f};

    // 16 vertices of 2 floats each make 32 values per stream.
    std::vector<float> positions(32);
    std::vector<float> coordinates(32);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = 4 * row + column;
            positions[size_t(2 * i)] = xs[column];
            positions[size_t(2 * i + 1)] = ys[row];
            coordinates[size_t(2 * i)] = cs[column];
            coordinates[size_t(2 * i + 1)] = cs[row];
        }
    }
    // The shared index buffer must exist before setIndexBuffer reads it below.
    makeFrameIndexBuffer();
    VertexStreamList streams(2);
    streams[0].buffer = vertexBufferOf(positions);
    // A stride of 8 bytes means two floats per vertex in each stream.
    streams[0].stride = 8;
    streams[1].buffer = vertexBufferOf(coordinates);
    streams[1].stride = 8;
    ref<ISimple3DPrimitive> primitive = g_media->mSimple3D->createPrimitive();
    primitive->setVertexStreams(streams);
    primitive->setVertexDeclaration(g_media->mPosTexDeclaration);
    primitive->setIndexBuffer(g_media->mChooserIndexBuffer);
    primitive->setPrimitiveType(PrimitiveType::TRIANGLE_LIST);
    // 16 triangles are the 8 outer cells times 2, which uses all 48 indices.
    primitive->setPrimitiveCount(16);
    return primitive;
}

// Builds a quad of the given width along the segment from from to to, as the triangles (a, b, c)
// and (b, c, d). The second list holds 12 zeros, one pair for each of the 6 vertices.
MeshData makeArcMesh(const geom::float2& from, const geom::float2& to, float width) {
    const float dx = to[0] - from[0];
    float n[2];
    float m[2];
    // When dx is near zero, the slope division in atan would blow up, so a nearly vertical segment
    // is widened along x directly.
    if (std::fabs(dx) < 0.0009765625f) {
        n[0] = width / 2.0f;
        n[1] = 0.0f;
        m[0] = -width / 2.0f;
        m[1] = 0.0f;
    } else {
        geom::matrix rotation;
        // Rotates (0, ±width/2) by the segment's angle to get perpendicular offsets. A horizontal
        // segment has angle 0, which gives n = (0, w/2) and m = (0, -w/2).
        rotation.setRotation(0.0f, 0.0f, std::atan((to[1] - from[1]) / dx));
        geom::float3 up;
        geom::float3 down;
        rotation.transformPoint(geom::float3{{0.0f, width / 2.0f, 0.0f}}, up);
        rotation.transformPoint(geom::float3{{0.0f, -width / 2.0f, 0.0f}}, down);
        n[0] = up[0];
        n[1] = up[1];
        m[0] = down[0];
        m[1] = down[1];
    }
    const float a[2] = {from[0] + n[0], from[1] + n[1]};
    const float b[2] = {from[0] + m[0], from[1] + m[1]};
    const float c[2] = {to[0] + n[0], to[1] + n[1]};
    const float d[2] = {to[0] + m[0], to[1] + m[1]};
    MeshData mesh;
    mesh.first = {a[0], a[1], b[0], b[1], c[0], c[1], b[0], b[1], c[0], c[1], d[0], d[1]};
    mesh.second.assign(12, 0.0f);
    return mesh;
}

// Draws a 15 x 15 board into batches keyed by shader: first a dirt square, then a floor and an
// object sprite for each tile. The tiles are stored top row first: tile 0 lands at (ox, oy + 14)
// and tile 15 at (ox, oy + 13). A short tile list leaves the lowest rows empty.
void addBoardPreview(MeshBatches& meshes, const Board& board) {
    const Level& level = *board.mLevel;
    const float ox = level.mPosition[0] + board.mPosition[0];
    const float oy = level.mPosition[1] + board.mPosition[1];
    appendMesh(meshes[g_media->mShaders[MediaShader::BGDIRT]], makeSquareSpriteMesh(f2(ox, oy), 15.0f, MAP_TEXTURE_REPEAT));
    for (int r = 14; r >= 0; --r) {
        for (int c = 0; c < 15; ++c) {
            const size_t cell = size_t((14 - r) * 15 + c);
            if (cell >= board.mTiles.size()) {
                continue;
            }
            const std::string& name = board.mTiles[cell];
            const int code = lookupGameObjectType(name);
            const geom::float2 at = f2(ox + float(c), oy + float(r));
            // A floor sprite goes under empty tiles and under objects whose code needs a floor,
            // even when the object itself has no shader.
            if (name == "empty" || needsFloor(code)) {
                appendMesh(meshes[g_media->mInteriorShader], makeSquareSpriteMesh(at, 1.0f, 0.625f));
            }
            // Codes outside 1..LAST get at most a floor.
            if (code < 1 || code > GameObjectCode::LAST) {
                continue;
            }
            ref<IndirectShader> shader;
            // Hive items choose a rotated bee shader from the last letter of the name: n, e and s
            // give 0, 1 and 2, at index 3 * colour + variant. Colour 2 ending in 's' gives index
            // 8. Any other letter falls back to mObjectShaders.
            if (code >= GameObjectCode::HIVE_ITEM && code < GameObjectCode::HIVE_ITEM + GameObjectCode::COLOURS &&
                !name.empty()) {
                const int colour = code - GameObjectCode::HIVE_ITEM;
                const char last = name.back();
                const int variant = last == 'n' ? 0 : last == 'e' ? 1 : last == 's' ? 2 : -1;
                if (variant >= 0) {
                    shader = g_media->mRotatedBeeShaders[3 * colour + variant];
                }
            }
            if (!shader) {
                auto found = g_media->mObjectShaders.find(code);
                if (found == g_media->mObjectShaders.end()) {
                    // A code with no shader draws nothing beyond its floor.
                    continue;
                }
                shader = found->second;
            }
            // Codes from FREE_ITEM up pass 1.0 instead of 0.625 as the last sprite argument.
            const float extent = code >= GameObjectCode::FREE_ITEM ? 1.0f : 0.625f;
            appendMesh(meshes[shader], makeSquareSpriteMesh(at, 1.0f, extent));
        }
    }
}

// Each GUI converts the pointer axes through pointerToViewX/Y and takes the first pointer button.
// Its fixed-size root makes containerOf succeed later.
ref<GuiRoot> Chooser::makeGui(const geom::float2& size) {
    using boost::placeholders::_1;
    ref<GuiRoot> gui(new GuiRoot());
    ref<Listener> x = g_media->mInputs[MediaInput::POINTER_X]->createListener();
    x->mCallback = boost::bind(&Chooser::pointerToViewX, this, _1);
    ref<Listener> y = g_media->mInputs[MediaInput::POINTER_Y]->createListener();
    y->mCallback = boost::bind(&Chooser::pointerToViewY, this, _1);
    gui->setListener(GuiRoot::POINTER_X, x.get());
    gui->setListener(GuiRoot::POINTER_Y, y.get());
    gui->setListener(GuiRoot::BUTTON, g_media->mInputs[MediaInput::POINTER_BUTTON_0]->createListener().get());
    gui->setRoot(new FixedSizeContainer(size));
    return gui;
}

ref<ButtonBehavior> Chooser::makeButton(const ref<Component>& component) {
    using boost::placeholders::_1;
    ref<ButtonBehavior> behavior(new ButtonBehavior(component.get()));
    // All three observers are keyed by this Chooser and forward the event to its hover and click
    // handlers.
    behavior->enterObservers.addObserver(this, boost::bind(&Chooser::onHoverEnter, this, _1));
    behavior->leaveObservers.addObserver(this, boost::bind(&Chooser::onHoverLeave, this, _1));
    behavior->clickObservers.addObserver(this, boost::bind(&Chooser::onClick, this, _1));
    return behavior;
}

ref<IndirectShader> Chooser::frameShader(bool completed, bool available) const {
    // Completed takes priority over available, so a completed level or board always shows the
    // complete border.
    if (completed) {
        return g_media->mShaders[MediaShader::CHOOSER_BORDER_COMPLETE];
    }
    if (available) {
        return g_media->mShaders[MediaShader::CHOOSER_BORDER_CANPLAY];
    }
    return g_media->mShaders[MediaShader::CHOOSER_BORDER_CANTPLAY];
}

// Must run before reset, which clears and fills mRootGroup and mMapGroup. The orthographic 2 x 2
// camera looks from z = -1 towards the origin with y up.
void Chooser::initScene() {
    mRootGroup = ref<EntityGroup>(new EntityGroup());
    mMapGroup = ref<EntityGroup>(new EntityGroup());
    mVideoRoot = g_media->mSimple3D->createVideoRoot();
    mVideoRoot->setEntity(mRootGroup);
    mCamera = ref<Camera>(new Camera());
    mCamera->setOrthographic(2.0f, 2.0f, 0.0f, 1.0f);
    mCamera->lookAt(geom::float3{{0, 0, -1}}, geom::float3{{0, 0, 0}}, geom::float3{{0, 1, 0}});
    mVideoRoot->setCamera(mCamera);
}

void Chooser::reset(const ref<LevelData>& levelData, const CompletionData& completion, const CompletionData& gold) {
    TE_TRACE_SCOPE();
    // A fresh escape listener, emptied at once.
    mEscapeListener = g_media->mInputs[MediaInput::KEY_ESC]->createListener();
    mEscapeListener->clear();
    mDialogFadeStart = -1.0f;
    mDialog = ref<Dialog>();
    mLevelData = levelData;
    mCompletionData = completion;
    mGoldCompletionData = gold;
    mCurrentLevel = ref<Level>();
    mCurrentBoard = ref<Board>();
    mLevelJustCompleted = false;

    // The gold move counts of the boards.
    for (const auto& record : mGoldCompletionData) {
        const std::string& key = record.first;
        const size_t first = key.find('.');
        const size_t last = key.rfind('.');
        const std::string levelName = key.substr(0, first);
        const std::string boardName = last == std::string::npos ? key : key.substr(last + 1);
        auto level = mLevelData->mLevels.find(levelName);
        if (level == mLevelData->mLevels.end()) {
            TE_LOG(WARN)("    Couldn't find level %s", levelName.c_str());
            continue;
        }
        auto board = level->second->mBoards.find(boardName);
        if (board == level->second->mBoards.end()) {
            TE_LOG(WARN)("    Couldn't find board %s in level %s", boardName.c_str(), levelName.c_str());
            continue;
        }
        board->second->mGoldMoves = int32_t(record.second.move_count);
    }
    // These run after the gold move counts are set above, and they read both completion sets.
    mLevelData->updateBestTimes(mCompletionData);
    mLevelData->updateBestMoves(mCompletionData);
    mLevelData->countGoldBoards(mCompletionData, mGoldCompletionData);
    mLevelData->countSilverBoards(mCompletionData, mGoldCompletionData);

    // The scene is rebuilt from scratch on each reset, with the map group as the root's first
    // child.
    mRootGroup->clear();
    mMapGroup->clear();
    mRootGroup->add(mMapGroup);
    // Set to null so that buildLevelArcs creates a new group inside the freshly cleared map group.
    mLevelArcGroup = ref<EntityGroup>();

    // The map is M x M world units with a repeating dirt texture.
    const float M = mLevelData->mMapSize;
    mMapGroup->add(meshPrimitive(makeSquareSpriteMesh(f2(0, 0), M, MAP_TEXTURE_REPEAT),
                                 texturedInstance(MediaShader::TEXTURE_LINEAR, g_media->mDirtTexture),
                                 getOrderOffset("chooser_metalevel_grass")));

    mDismissListener = g_media->mInputs[MediaInput::POINTER_BUTTON_0]->createListener();
    mMapGui = makeGui(f2(M, M));
    Container* map = containerOf(*mMapGui);

    // Stale entries from an earlier reset must go. buildBoardArcs in particular creates a group
    // only where mBoardArcGroups has none for a level.
    mLevelGroups.clear();
    mBoardArcGroups.clear();
    mLevelButtons.clear();
    mLevelButtonBehaviors.clear();
    mLevelFrames.clear();
    mLevelPictures.clear();
    mLevelMedals.clear();
    mLevelPictureColours.clear();
    mLevelGuis.clear();
    mLevelMedalButtons.clear();
    mLevelMedalButtonBehaviors.clear();
    mBoardFrames.clear();
    mBoardMedals.clear();
    mBoardButtons.clear();
    mBoardButtonBehaviors.clear();
    mBoardMedalButtons.clear();
    mBoardMedalButtonBehaviors.clear();

    for (const auto& entry : mLevelData->mLevels) {
        const ref<Level>& level = entry.second;
        const float s = level->mSize;
        const geom::float2 position = levelPosition(*level);

        // The level frame's border is scaled by the map size M, while board frames below are
        // scaled by the level size s.
        ref<ISimple3DPrimitive> frame = makeFramePrimitive(position, s, M);
        frame->setShader(frameShader(level->isCompleted(mCompletionData), level->isAvailable(mCompletionData)));
        mMapGroup->add(frame);
        mLevelFrames[level] = frame;

        const ref<ITexture> picture = simpleLoadTexture(formatString("distdata/levels/%s.png", level->mName.c_str()).c_str(), 0);
        ref<IndirectShader> pictureShader = texturedInstance(MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, picture);
        // The white colour parameter is kept per level in mLevelPictureColours alongside the
        // picture.
        ref<ShaderParameter> colour = staticParameter(ShaderValue(geom::float4{{1, 1, 1, 1}}));
        pictureShader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], colour);
        ref<ISimple3DPrimitive> picturePrimitive =
            meshPrimitive(makeSquareSpriteMesh(position, s, 1.0f), pictureShader, getOrderOffset("chooser_level_square"));
        mMapGroup->add(picturePrimitive);
        mLevelPictures[level] = picturePrimitive;
        mLevelPictureColours[level] = colour;

        // The level's button covers its square in map coordinates.
        ref<Component> button(new Component());
        button->size = f2(s, s);
        mLevelButtonBehaviors[level] = makeButton(button);
        addAt(*map, button, position[0], position[1]);
        mLevelButtons[level] = button;

        // Each level has its own GUI in level-local coordinates, holding its board buttons and,
        // later, its board medal buttons.
        ref<GuiRoot> gui = makeGui(f2(s, s));
        mLevelGuis[level] = gui;
        Container* container = containerOf(*gui);

        ref<EntityGroup> group(new EntityGroup());
        mLevelGroups[level] = group;
        mRootGroup->add(group);
        group->add(meshPrimitive(makeSquareSpriteMesh(position, s, MAP_TEXTURE_REPEAT),
                                 texturedInstance(MediaShader::TEXTURE_LINEAR, g_media->mGrassTexture),
                                 getOrderOffset("chooser_level_grass")));

        MeshBatches previews;
        for (const auto& b : level->mBoards) {
            const ref<Board>& board = b.second;
            addBoardPreview(previews, *board);
            ref<ISimple3DPrimitive> boardFrame = makeFramePrimitive(
                f2(position[0] + board->mPosition[0], position[1] + board->mPosition[1]), 15.0f, s);
            boardFrame->setShader(frameShader(board->isCompleted(mCompletionData), board->isAvailable(mCompletionData)));
            group->add(boardFrame);
            mBoardFrames[board] = boardFrame;

            ref<Component> boardButton(new Component());
            // 17 x 17 at an offset of -1 leaves a one-unit margin round the 15-unit board. A board
            // at (20, 0) gets a button spanning x 19..36 and y -1..16.
            boardButton->size = f2(17.0f, 17.0f);
            mBoardButtonBehaviors[board] = makeButton(boardButton);
            addAt(*container, boardButton, board->mPosition[0] - 1.0f, board->mPosition[1] - 1.0f);
            mBoardButtons[board] = boardButton;
        }
        // The previews of all the level's boards are batched by shader and added once.
        addMeshPrimitives(*group, previews);
        gui->layout(f2(0, 0));
    }

    // Arcs need the level groups built above. Each medal build is followed by its update, which
    // sets the real shader and visibility. mMapGui is laid out only after the level medal buttons
    // are added to it.
    buildBoardArcs();
    buildLevelArcs();
    buildBoardMedals();
    updateBoardMedals();
    buildLevelMedals();
    updateLevelMedals();

    mMapGui->layout(f2(0, 0));
    updateCamera();
}

// The arc group of each level is created once and then rebuilt in place, so calling this again
// refreshes the arc colours.
void Chooser::buildBoardArcs() {
    for (const auto& entry : mLevelData->mLevels) {
        const ref<Level>& level = entry.second;
        ref<EntityGroup>& arcs = mBoardArcGroups[level];
        if (!arcs) {
            arcs = ref<EntityGroup>(new EntityGroup());
            mLevelGroups[level]->add(arcs);
        }
        arcs->clear();
        ref<IndirectShader> good = g_media->mShaders[MediaShader::CHOOSER_GOODARC]->instantiate();
        ref<IndirectShader> bad = g_media->mShaders[MediaShader::CHOOSER_BADARC]->instantiate();
        // The priority is set on fresh instances, so the same templates can draw board arcs and
        // level arcs at different orders.
        good->target->priority = getOrderOffset("chooser_board_arc");
        bad->target->priority = getOrderOffset("chooser_board_arc");
        MeshBatches meshes;
        for (const BoardConnection& connection : level->mBoardConnections) {
            auto a = level->mBoards.find(connection.first);
            auto b = level->mBoards.find(connection.second);
            if (a == level->mBoards.end() || b == level->mBoards.end()) {
                continue;
            }
            // An arc is good when either end is completed; board arcs are 1 unit wide.
            const bool done = a->second->isCompleted(mCompletionData) || b->second->isCompleted(mCompletionData);
            appendMesh(meshes[done ? good : bad],
                       makeArcMesh(boardCentre(*level, *a->second), boardCentre(*level, *b->second), 1.0f));
        }
        addMeshPrimitives(*arcs, meshes);
    }
}

// Same as buildBoardArcs but over level connections, with 5-unit arcs in the map group.
void Chooser::buildLevelArcs() {
    if (!mLevelArcGroup) {
        mLevelArcGroup = ref<EntityGroup>(new EntityGroup());
        mMapGroup->add(mLevelArcGroup);
    }
    mLevelArcGroup->clear();
    ref<IndirectShader> good = g_media->mShaders[MediaShader::CHOOSER_GOODARC]->instantiate();
    ref<IndirectShader> bad = g_media->mShaders[MediaShader::CHOOSER_BADARC]->instantiate();
    good->target->priority = getOrderOffset("chooser_level_arc");
    bad->target->priority = getOrderOffset("chooser_level_arc");
    MeshBatches meshes;
    for (const BoardConnection& connection : mLevelData->mLevelConnections) {
        auto a = mLevelData->mLevels.find(connection.first);
        auto b = mLevelData->mLevels.find(connection.second);
        if (a == mLevelData->mLevels.end() || b == mLevelData->mLevels.end()) {
            continue;
        }
        const bool done = a->second->isCompleted(mCompletionData) || b->second->isCompleted(mCompletionData);
        appendMesh(meshes[done ? good : bad], makeArcMesh(levelCentre(*a->second), levelCentre(*b->second), 5.0f));
    }
    addMeshPrimitives(*mLevelArcGroup, meshes);
}

// Each board medal is a 3.75 x 7.5 sprite at x + 14 and y - 6.5 from the board origin, near its
// right edge and partly outside the 0..15 square. It starts silver, and updateBoardMedals sets its
// real state. A button with the same rectangle goes into the level's GUI.
void Chooser::buildBoardMedals() {
    for (const auto& entry : mLevelData->mLevels) {
        const ref<Level>& level = entry.second;
        Container* container = containerOf(*mLevelGuis[level]);
        for (const auto& b : level->mBoards) {
            const ref<Board>& board = b.second;
            ref<ISimple3DPrimitive> medal = createMeshPrimitive(
                makeSpriteMesh(f2(level->mPosition[0] + board->mPosition[0] + 14.0f,
                                  level->mPosition[1] + board->mPosition[1] - 6.5f),
                               f2(3.75f, 7.5f), f2(1, 1)));
            medal->setDrawOrder(getOrderOffset("chooser_board_medal"));
            medal->setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL]);
            mLevelGroups[level]->add(medal);
            mBoardMedals[board] = medal;

            ref<Component> button(new Component());
            button->size = f2(3.75f, 7.5f);
            mBoardMedalButtonBehaviors[board] = makeButton(button);
            addAt(*container, button, board->mPosition[0] + 14.0f, board->mPosition[1] - 6.5f);
            mBoardMedalButtons[board] = button;
        }
        mLevelGuis[level]->layout(f2(0, 0));
    }
}

void Chooser::buildLevelMedals() {
    Container* map = containerOf(*mMapGui);
    for (const auto& entry : mLevelData->mLevels) {
        const ref<Level>& level = entry.second;
        // The 25 x 50 medal is centred on the level's right edge (size - 12.5) and sits mostly
        // outside the level's y range.
        const float x = level->mPosition[0] + level->mSize - 12.5f;
        const float y = level->mPosition[1] - 43.333332f;
        ref<ISimple3DPrimitive> medal = createMeshPrimitive(makeSpriteMesh(f2(x, y), f2(25.0f, 50.0f), f2(1, 1)));
        medal->setDrawOrder(getOrderOffset("chooser_level_medal"));
        medal->setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL]);
        mMapGroup->add(medal);
        mLevelMedals[level] = medal;

        ref<Component> button(new Component());
        button->size = f2(25.0f, 50.0f);
        mLevelMedalButtonBehaviors[level] = makeButton(button);
        addAt(*map, button, x, y);
        mLevelMedalButtons[level] = button;
    }
}

void Chooser::updateBoardMedals() {
    for (const auto& entry : mBoardMedals) {
        Board& board = *entry.first;
        ISimple3DPrimitive& medal = *entry.second;
        // Gold is checked first, then completed; any other board hides its medal.
        if (board.isGold(mCompletionData, mGoldCompletionData)) {
            medal.setShader(g_media->mShaders[MediaShader::CHOOSER_GOLD_MEDAL]);
            medal.setVisible(true);
        } else if (board.isCompleted(mCompletionData)) {
            medal.setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL]);
            medal.setVisible(true);
        } else {
            medal.setVisible(false);
        }
    }
}

void Chooser::updateLevelMedals() {
    for (const auto& entry : mLevelMedals) {
        Level& level = *entry.first;
        ISimple3DPrimitive& medal = *entry.second;
        // Same order as for boards: gold, then silver on completion, otherwise hidden.
        if (level.isGold(mCompletionData, mGoldCompletionData)) {
            medal.setShader(g_media->mShaders[MediaShader::CHOOSER_GOLD_MEDAL]);
            medal.setVisible(true);
        } else if (level.isCompleted(mCompletionData)) {
            medal.setShader(g_media->mShaders[MediaShader::CHOOSER_SILVER_MEDAL]);
            medal.setVisible(true);
        } else {
            medal.setVisible(false);
        }
    }
}

void Chooser::updateLevelFrames() {
    for (const auto& entry : mLevelFrames) {
        Level& level = *entry.first;
        // Only the shader changes; the frame geometry from reset stays.
        entry.second->setShader(frameShader(level.isCompleted(mCompletionData), level.isAvailable(mCompletionData)));
    }
}

void Chooser::updateFrames() {
    for (const auto& gui : mLevelGuis) {
        // The level GUIs are reset before the level and board frame shaders are chosen again.
        gui.second->reset(false);
    }
    updateLevelFrames();
    for (const auto& entry : mBoardFrames) {
        Board& board = *entry.first;
        entry.second->setShader(frameShader(board.isCompleted(mCompletionData), board.isAvailable(mCompletionData)));
    }
}

}  // namespace tovak::vantrel
