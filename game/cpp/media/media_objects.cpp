// The pictures the board and its pieces draw with: the interior, one shader
// per object type code, the pressed, heading and teleport variants, the
// effect textures, the item animation frames and shaders, the turned bees
// and the grid-cell quads.
#include "game/cpp/media/media.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

// These are the level arguments for simpleLoadTexture. An item picture named with a leading '1'
// gets ONE_LEVEL, and every other simpleLoadTexture call in this file uses FULL_CHAIN.
constexpr int FULL_CHAIN = -1;
constexpr int ONE_LEVEL = 0;

// A named textured shader of a template kind, its priority set where named.
ref<IndirectShader> objectShader(Media& media, const std::string& name, int kind, const std::string& path,
                                 const char* priorityName) {
    // loadTextureShader builds the shader from the template kind and the texture at path. The
    // kinds used below are 1, 3, 4 and 6.
    ref<IndirectShader> shader = loadTextureShader(name.c_str(), media, kind, path.c_str());
    // With nullptr, as for the bouncers, spinners and boulder, the priority stays as
    // loadTextureShader left it.
    if (priorityName) {
        shader->target->priority = getOrderOffset(priorityName);
    }
    return shader;
}

// Sets a fixed colour override on the COLOUR template parameter of one shader. The combo tiles and
// picky blocks each get their own shader, so each can hold a different colour.
void overrideColour(Media& media, const ref<IndirectShader>& shader, const geom::float4& colour) {
    const geom::float4 copy = colour;
    shader->target->overrider->setOverride(media.mTemplateParams[TemplateParam::COLOUR],
                                           ref<ShaderParameter>(new ShaderParameter(ShaderValue(copy))));
}

// One item kind: the object code its shaders start from, its folder under distdata/items, and its
// pictures.
struct ItemKind {
    int code;
    const char* folder;
    // Pictures in order; a leading '1' marks one mipmap level.
    std::vector<std::string> pictures;
};

// Built once, on the first call, as a function-local static. The kinds load their frames in this
// order.
const std::vector<ItemKind>& itemKinds() {
    static const std::vector<ItemKind> KINDS = {
        {GameObjectCode::FREE_ITEM, "ant",
         {"ant3.png", "ant4.png", "ant5.png", "ant1.png", "ant2.png", "dying_ant3.png", "dying_ant4.png",
          "dying_ant5.png", "dying_ant1.png", "dying_ant2.png"}},
        {GameObjectCode::NORMAL_ITEM, "ladybug", {"ladybug2.png", "ladybug3.png", "ladybug1.png", "dying_ladybug.png"}},
        {GameObjectCode::UNDRAGGABLE_ITEM, "cockroach", {"cockroach1.png", "cockroach2.png", "dying_cockroach.png"}},
        {GameObjectCode::PUSHOVER_ITEM, "mosquito",
         {"mosquito1.png", "1mosquito2.png", "1mosquito3.png", "1dying_mosquito1.png", "1dying_mosquito2.png",
          "1dying_mosquito3.png"}},
        {GameObjectCode::HIVE_ITEM, "bee",
         {"bee3.png", "bee4.png", "bee5.png", "bee1.png", "bee2.png", "dying_bee3.png", "dying_bee4.png",
          "dying_bee5.png", "dying_bee1.png", "dying_bee2.png"}},
        {GameObjectCode::STUPID_ITEM, "caterpillar",
         {"caterpillar1.png", "caterpillar2.png", "caterpillar3.png", "caterpillar4.png", "caterpillar5.png",
          "caterpillar6.png", "caterpillar7.png", "dying_caterpillar.png"}},
        {GameObjectCode::SLIDER_ITEM, "snail", {"snail1.png", "snail2.png", "snail3.png", "snail4.png", "dying_snail.png"}},
        {GameObjectCode::IMMOBILE_ITEM, "fatbug", {"fatbug1.png", "fatbug2.png", "fatbug3.png", "dying_fatbug.png"}},
    };
    return KINDS;
}

void makeItemShaders(Media& media, int kindCode, const ref<ITexture>& border) {
    // This is frame 0, the first picture in the kind's list, for example "ant3.png" for the ant.
    // at(0) throws if the frames have not been loaded yet.
    const ref<ITexture>& object = media.mItemFrames[kindCode].at(0);
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        // Makes one shader per colour at the consecutive codes kindCode + i, tinted by
        // mItemColours. For example, colour 5 (red) of NORMAL_ITEM goes to NORMAL_ITEM + 5, so the
        // codes of different kinds must be at least COLOURS apart.
        media.mObjectShaders[kindCode + i] = makeItem3PassShader(media, media.mItemColours[i].v, object, border);
    }
}

ref<IVertexBuffer> cellBuffer(const float* vertices) {
    // 32 bytes hold a cell's eight floats, which are four (x, y) corners at 4 bytes per float.
    ref<IVertexBuffer> buffer = g_display->createVertexBuffer(32);
    buffer->write(0, 32, static_cast<const void*>(vertices));
    return buffer;
}

}  // namespace

// Fills mObjectShaders by object code, plus separate fields for the variant pictures. It reads
// mItemColours, mTranslucentColours and mTemplateParams, so the colour tables and templates must
// be ready before the call.
void buildGameObjectMedia(Media& media) {
    std::map<int, ref<IndirectShader>>& shaders = media.mObjectShaders;
    const char* const INTERIOR = "shader_game_interior";
    const char* const SHADOW = "shader_shadow";
    const char* const SOLID = "distdata/game/solid/";
    const char* const TILE = "distdata/game/tile/";
    auto solid = [&](const char* file) { return std::string(SOLID) + file; };
    auto tile = [&](const char* file) { return std::string(TILE) + file; };

    // The interior and the solid blocks share the INTERIOR priority, while most tiles further down
    // use SHADOW.
    media.mInteriorShader = objectShader(media, "interior", 1, tile("interior.png"), INTERIOR);

    shaders[GameObjectCode::WALL] = objectShader(media, "go_wall", 1, solid("block.png"), INTERIOR);
    shaders[GameObjectCode::HIVE_BUTTON] = objectShader(media, "go_hivebutton", 1, solid("bee_button_up.png"), INTERIOR);
    // The pressed hive-button variants live in their own fields, not in mObjectShaders. They use
    // template kind 3, where the up pictures use 1.
    media.mHiveButtonDownShader = objectShader(media, "go_hivebuttondown", 3, solid("bee_button_down.png"), INTERIOR);
    shaders[GameObjectCode::TURN_LEFT_HIVE_BUTTON] =
        objectShader(media, "go_turnlefthivebuttondown", 1, solid("turn_left_bee_button_up.png"), INTERIOR);
    media.mTurnLeftHiveButtonDownShader =
        objectShader(media, "go_turnlefthivebuttondown", 3, solid("turn_left_bee_button_down.png"), INTERIOR);
    shaders[GameObjectCode::TURN_RIGHT_HIVE_BUTTON] =
        objectShader(media, "go_turnrighthivebuttondown", 1, solid("turn_right_bee_button_up.png"), INTERIOR);
    media.mTurnRightHiveButtonDownShader =
        objectShader(media, "go_turnrighthivebuttondown", 3, solid("turn_right_bee_button_down.png"), INTERIOR);
    shaders[GameObjectCode::TURN_AROUND_HIVE_BUTTON] =
        objectShader(media, "go_turnaroundhivebuttondown", 1, solid("turn_around_bee_button_up.png"), INTERIOR);
    media.mTurnAroundHiveButtonDownShader =
        objectShader(media, "go_turnaroundhivebuttondown", 3, solid("turn_around_bee_button_down.png"), INTERIOR);
    shaders[GameObjectCode::ITEM_KILLER] = objectShader(media, "go_itemkiller", 1, tile("killer.png"), SHADOW);
    shaders[GameObjectCode::SINGLE_ITEM_KILLER] =
        objectShader(media, "go_singleitemkiller", 1, tile("killone.png"), SHADOW);
    // Makes one combo shader per colour, tinted with mItemColours[i] and stored at COMBO_TILE_0 +
    // i.
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        ref<IndirectShader> combo =
            objectShader(media, formatString("go_combo_%d", i), 6, tile("combo.png"), "shader_foreground_shadow");
        overrideColour(media, combo, media.mItemColours[i]);
        shaders[GameObjectCode::COMBO_TILE_0 + i] = combo;
    }
    // The NS and EW bouncer codes draw the up and right pictures. The down and left pictures are
    // kept in mBouncerSouthShader and mBouncerWestShader.
    shaders[GameObjectCode::NSBOUNCER] = objectShader(media, "go_nsbouncern", 3, solid("bouncer_up.png"), nullptr);
    shaders[GameObjectCode::EWBOUNCER] = objectShader(media, "go_ewbouncere", 3, solid("bouncer_right.png"), nullptr);
    media.mBouncerSouthShader = objectShader(media, "go_nsbouncers", 3, solid("bouncer_down.png"), nullptr);
    media.mBouncerWestShader = objectShader(media, "go_ewbouncerw", 3, solid("bouncer_left.png"), nullptr);
    shaders[GameObjectCode::N_SPINNER] = objectShader(media, "go_nspinner", 1, solid("nspinner.png"), nullptr);
    shaders[GameObjectCode::S_SPINNER] = objectShader(media, "go_sspinner", 1, solid("sspinner.png"), nullptr);
    shaders[GameObjectCode::E_SPINNER] = objectShader(media, "go_espinner", 1, solid("espinner.png"), nullptr);
    shaders[GameObjectCode::W_SPINNER] = objectShader(media, "go_wspinner", 1, solid("wspinner.png"), nullptr);
    shaders[GameObjectCode::BOULDER] = objectShader(media, "go_boulder", 4, solid("pebble.png"), nullptr);
    shaders[GameObjectCode::SHADOWBLOCK] = objectShader(media, "go_shadowblock", 1, tile("gravel.png"), SHADOW);
    shaders[GameObjectCode::DRAGGABLE_SHADOWBLOCK] =
        objectShader(media, "go_draggable_shadowblock", 1, tile("draggable_gravel.png"), SHADOW);
    // Brush i loads the paint picture named after colour i, so i = 0 loads
    // "distdata/game/tile/paint/paint_blue.png".
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        shaders[GameObjectCode::BRUSH_0 + i] =
            objectShader(media, formatString("go_brush_%d", i), 1,
                         formatString("%spaint/paint_%s.png", TILE, getItemColourName(i)), SHADOW);
    }
    // Heading d maps to a letter in n, s, e, w order. Each family's four codes must follow that
    // order from its N code.
    const char* const HEADINGS = "nsew";
    for (int d = 0; d < 4; ++d) {
        const char h = HEADINGS[d];
        // For example, d = 2 gives 'e' and the file "redirector/edirect.png" under TILE. The
        // draggable versions below add a 'd' prefix, as in "dedirect.png".
        shaders[GameObjectCode::UNDRAGGABLE_N_REDIR + d] = objectShader(
            media, formatString("go_undraggable_%c_redir", h), 1, formatString("%sredirector/%cdirect.png", TILE, h), SHADOW);
    }
    for (int d = 0; d < 4; ++d) {
        const char h = HEADINGS[d];
        shaders[GameObjectCode::DRAGGABLE_N_REDIR + d] = objectShader(
            media, formatString("go_draggable_%c_redir", h), 3, formatString("%sredirector/d%cdirect.png", TILE, h), SHADOW);
    }
    // The spinner tiles follow the same heading order and use the same 'd' prefix for their
    // draggable versions.
    for (int d = 0; d < 4; ++d) {
        const char h = HEADINGS[d];
        shaders[GameObjectCode::UNDRAGGABLE_N_SPINTILE + d] =
            objectShader(media, formatString("go_undraggable_%c_spintile", h), 1,
                         formatString("%sspinner_tile/%cspinner_tile.png", TILE, h), SHADOW);
    }
    for (int d = 0; d < 4; ++d) {
        const char h = HEADINGS[d];
        shaders[GameObjectCode::DRAGGABLE_N_SPINTILE + d] =
            objectShader(media, formatString("go_draggable_%c_spintile", h), 3,
                         formatString("%sspinner_tile/d%cspinner_tile.png", TILE, h), SHADOW);
    }
    // One shader shared by the ten entrances, one by the ten exits.
    ref<IndirectShader> entrance =
        objectShader(media, "go_teleport_entrance_0", 1, tile("teleport/entrance/teleport_unlocked.png"), SHADOW);
    for (int i = 0; i < GameObjectCode::TELEPORTS; ++i) {
        // Every one of the TELEPORTS entrance codes holds the same shader object, so an override
        // set through one code shows on all of them. The exits below are shared the same way.
        shaders[GameObjectCode::TELEPORT_ENTRANCE_0 + i] = entrance;
    }
    ref<IndirectShader> exit =
        objectShader(media, "go_teleport_entrance_0", 1, tile("teleport/exit/teleport_x_unlocked.png"), SHADOW);
    for (int i = 0; i < GameObjectCode::TELEPORTS; ++i) {
        shaders[GameObjectCode::TELEPORT_EXIT_0 + i] = exit;
    }
    // The locked pictures are single fields, not per-code entries.
    media.mLockedEntranceShader =
        objectShader(media, "go_locked_entrance_0", 1, tile("teleport/entrance/teleport_locked.png"), SHADOW);
    media.mLockedExitShader = objectShader(media, "go_locked_exit_0", 1, tile("teleport/exit/teleport_x_locked.png"), SHADOW);
    // The entrance ring and the exit effect share the "teleport_ring" priority.
    media.mTeleportRingShader =
        objectShader(media, "teleport_entrance_ring", 6, tile("teleport/entrance/teleport_ring.png"), "teleport_ring");
    media.mTeleportExitEffectShader =
        objectShader(media, "teleport_exit_effect", 6, tile("teleport/exit/teleport_x_effect.png"), "teleport_ring");
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        ref<IndirectShader> picky = objectShader(media, formatString("go_picky_block_%d", i), 6, solid("block.png"), INTERIOR);
        // Each picky block reuses block.png, tinted with its colour's translucent variant, whose
        // alpha comes from mTranslucentAlpha.
        overrideColour(media, picky, media.mTranslucentColours[i]);
        shaders[GameObjectCode::PICKY_BLOCK_0 + i] = picky;
    }

    // Items: the border, every kind's frames, the effects, then the shaders.
    ref<ITexture> border = simpleLoadTexture("distdata/items/item_border.png", FULL_CHAIN);
    // Frames are appended, so each kind's list follows its picture order. Running this again would
    // append a second set after the first.
    for (const ItemKind& kind : itemKinds()) {
        std::vector<ref<ITexture>>& frames = media.mItemFrames[kind.code];
        for (const std::string& picture : kind.pictures) {
            // A leading '1' is stripped from the file name and selects ONE_LEVEL. For example,
            // "1mosquito2.png" loads "mosquito/mosquito2.png" with ONE_LEVEL.
            const bool oneLevel = picture[0] == '1';
            const std::string file = oneLevel ? picture.substr(1) : picture;
            frames.push_back(simpleLoadTexture(formatString("distdata/items/%s/%s", kind.folder, file.c_str()).c_str(),
                                               oneLevel ? ONE_LEVEL : FULL_CHAIN));
        }
    }
    media.mZap1Texture = simpleLoadTexture("distdata/game/tile/effects/zap/zap1.png", FULL_CHAIN);
    media.mZap2Texture = simpleLoadTexture("distdata/game/tile/effects/zap/zap2.png", FULL_CHAIN);
    media.mZap3Texture = simpleLoadTexture("distdata/game/tile/effects/zap/zap3.png", FULL_CHAIN);
    media.mBlatTexture = simpleLoadTexture("distdata/game/tile/effects/blat.png", FULL_CHAIN);

    // Item shaders are made in two groups with the rotated bees between them. All frames are
    // loaded by this point, so every at(0) finds a frame.
    for (int code : {GameObjectCode::FREE_ITEM, GameObjectCode::NORMAL_ITEM, GameObjectCode::UNDRAGGABLE_ITEM,
                     GameObjectCode::PUSHOVER_ITEM, GameObjectCode::HIVE_ITEM}) {
        makeItemShaders(media, code, border);
    }
    // The first bee frame, "bee3.png".
    const ref<ITexture>& bee = media.mItemFrames[GameObjectCode::HIVE_ITEM].at(0);
    for (int c = 0; c < GameObjectCode::COLOURS; ++c) {
        for (int j = 0; j < 3; ++j) {
            // Makes three turned copies per colour, sharing the bee frame and border. For j = 0, 1
            // and 2, the rotation's z component is (j + 1) × 1.5707964, which is π/2, π and 3π/2.
            ref<IndirectShader> turned = makeItem3PassShader(media, media.mItemColours[c].v, bee, border);
            turned->target->overrider->setOverride(
                media.mTemplateParams[TemplateParam::ROTATION],
                ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float3{{0.0f, 0.0f, (j + 1) * 1.5707964f}}))));
            // The slot index is 3c + j, so colour 2 with j = 1 lands in slot 7.
            media.mRotatedBeeShaders[3 * c + j] = turned;
        }
    }
    for (int code : {GameObjectCode::STUPID_ITEM, GameObjectCode::SLIDER_ITEM, GameObjectCode::IMMOBILE_ITEM}) {
        makeItemShaders(media, code, border);
    }

    // Grid cells: positions and texture coordinates of the 8 x 8 cells.
    for (int pass = 0; pass < 2; ++pass) {
        // Cell (r, c) spans x from r/8 to (r+1)/8 and y from c/8 to (c+1)/8, and is stored at r +
        // 8c. For example, r = 2, c = 5 gives x 0.25 to 0.375 and y 0.625 to 0.75 at index 42.
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const float x0 = r * 0.125f, x1 = (r + 1) * 0.125f;
                const float y0 = c * 0.125f, y1 = (c + 1) * 0.125f;
                // The corners are listed in the order (x0, y0), (x0, y1), (x1, y0), (x1, y1).
                const float vertices[8] = {x0, y0, x0, y1, x1, y0, x1, y1};
                // Both streams use an 8-byte stride, one pair of floats per vertex. Stream 0
                // always carries the unscaled corners.
                std::vector<VertexStream> streams(2);
                streams[0].buffer = cellBuffer(vertices);
                streams[0].stride = 8;
                streams[1].stride = 8;
                // Pass 0 points the second stream at the same buffer, so both streams read
                // identical values.
                if (pass == 0) {
                    streams[1].buffer = streams[0].buffer;
                    media.mGridQuads[r + 8 * c] = streams;
                } else {
                    // Pass 1 gives the second stream its own buffer scaled by 0.625. For r = 2, c
                    // = 5 this makes x 0.15625 to 0.234375 and y 0.390625 to 0.46875.
                    float scaled[8];
                    for (int i = 0; i < 8; ++i) {
                        scaled[i] = vertices[i] * 0.625f;
                    }
                    streams[1].buffer = cellBuffer(scaled);
                    media.mScaledGridQuads[r + 8 * c] = streams;
                }
            }
        }
    }
}

}  // namespace tovak::vantrel
