// The game's catalogue of shared drawing and sound resources: vertex
// declarations, the template render-state sets, passes, parameters and
// shaders every drawable instantiates, named shader instances of the chooser,
// the cursor and the menu, game-object pictures by object type code, item
// animation frames, fonts, frame textures, named formula atoms, sounds, input
// multiplexers, colour tables, menu textures and the option bits read at
// start. init_media fills the one instance and then publishes it in g_media.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/sound.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

using engine::input_multiplexer::Multiplexer;
using engine::sound::ISoundSample;
using engine::video::IFont;
using engine::video::IIndexBuffer;
using engine::video::ISimple3DClassObject;
using engine::video::ITexture;
using engine::video::IVertexDeclaration;
using engine::video::VertexStream;
using engine::video::shader::FormulaAtom;
using engine::video::shader::IndirectShader;
using engine::video::shader::Pass;
using engine::video::shader::RenderStateSet;
using engine::video::shader::ShaderParameter;

// A box picture for the nine-slice frame builder and the width of its border
// in pixels.
struct FrameTexture {
    ref<ITexture> mTexture;
    int mBorder = 0;
};

// The object type codes of the board's type table by which the game-object
// pictures are keyed. Item kinds take eight codes from their first one, the
// colour number added.
struct GameObjectCode {
    enum t : int32_t {
        WALL = 1,
        HIVE_BUTTON = 3,
        TURN_LEFT_HIVE_BUTTON = 4,
        TURN_RIGHT_HIVE_BUTTON = 5,
        TURN_AROUND_HIVE_BUTTON = 6,
        ITEM_KILLER = 7,
        SINGLE_ITEM_KILLER = 8,
        NSBOUNCER = 9,
        EWBOUNCER = 10,
        N_SPINNER = 14,
        S_SPINNER = 15,
        E_SPINNER = 16,
        W_SPINNER = 17,
        BOULDER = 18,
        SHADOWBLOCK = 19,
        DRAGGABLE_SHADOWBLOCK = 20,
        BRUSH_0 = 24,
        UNDRAGGABLE_N_REDIR = 42,
        UNDRAGGABLE_S_REDIR = 43,
        UNDRAGGABLE_E_REDIR = 44,
        UNDRAGGABLE_W_REDIR = 45,
        DRAGGABLE_N_REDIR = 46,
        DRAGGABLE_S_REDIR = 47,
        DRAGGABLE_E_REDIR = 48,
        DRAGGABLE_W_REDIR = 49,
        UNDRAGGABLE_N_SPINTILE = 50,
        UNDRAGGABLE_S_SPINTILE = 51,
        UNDRAGGABLE_E_SPINTILE = 52,
        UNDRAGGABLE_W_SPINTILE = 53,
        DRAGGABLE_N_SPINTILE = 54,
        DRAGGABLE_S_SPINTILE = 55,
        DRAGGABLE_E_SPINTILE = 56,
        DRAGGABLE_W_SPINTILE = 57,
        TELEPORT_ENTRANCE_0 = 58,
        TELEPORT_EXIT_0 = 68,
        COMBO_TILE_0 = 78,
        PICKY_BLOCK_0 = 86,
        FREE_ITEM = 94,
        NORMAL_ITEM = 102,
        UNDRAGGABLE_ITEM = 110,
        PUSHOVER_ITEM = 118,
        HIVE_ITEM = 126,
        STUPID_ITEM = 134,
        SLIDER_ITEM = 142,
        IMMOBILE_ITEM = 150,
        LAST = 157,
    };
    static constexpr int COLOURS = 8;
    static constexpr int TELEPORTS = 10;
};

// Indices of Media::mTemplateParams.
struct TemplateParam {
    enum t : int32_t { COLOUR = 0, TEXTURE = 1, ROTATION = 2, FRAME_TEXTURE = 3, OBJECT_TEXTURE = 4, SCALE = 5, OFFSET = 6 };
    static constexpr int COUNT = 7;
};

// Indices of Media::mShaders: the ten templates, then the named instances.
struct MediaShader {
    enum t : int32_t {
        TEXTURE_NEAREST = 0,
        TEXTURE_LINEAR = 1,
        TEXTURE_NEAREST_ALPHA = 2,
        TEXTURE_LINEAR_ALPHA = 3,
        TEXTURE_LINEAR_ALPHA_ROTATION = 4,
        TEXTURE_NEAREST_ALPHA_COLOR = 5,
        TEXTURE_LINEAR_ALPHA_COLOR = 6,
        COLOR = 7,
        COLOR_ALPHA = 8,
        ITEM_3PASS = 9,
        BGDIRT = 10,
        CURSOR = 11,
        MENU = 12,
        CHOOSER_GOODARC = 13,
        CHOOSER_BADARC = 14,
        CHOOSER_BORDER_COMPLETE = 15,
        CHOOSER_BORDER_COMPLETE_HOVER = 16,
        CHOOSER_BORDER_CANTPLAY = 17,
        CHOOSER_BORDER_CANPLAY = 18,
        CHOOSER_BORDER_CANPLAY_HOVER = 19,
        CHOOSER_GOLD_MEDAL = 20,
        CHOOSER_SILVER_MEDAL = 21,
        CHOOSER_GOLD_MEDAL_HOVER = 22,
        CHOOSER_SILVER_MEDAL_HOVER = 23,
    };
    static constexpr int COUNT = 24;
    static constexpr int TEMPLATES = 10;
};

// Indices of Media::mSounds.
struct MediaSound {
    enum t : int32_t {
        CLICK_DOWN = 0,
        CLICK_UP = 1,
        ZAP = 2,
        ELECTRICITY = 3,
        GASP = 4,
        POP1 = 5,
        POP2 = 6,
        POP3 = 7,
        BLOOP = 8,
        BUZZ = 9,
        TWANG = 10,
        GRIND = 11,
        FAST_SLIDE = 12,
        FAST_SLIDE_BACKWARD = 13,
        FAST_HUM_UP = 14,
        FAST_HUM_DOWN = 15,
        APPLAUSE = 16,
        FANFARE = 17,
        HUM_DOWN = 18,
        HUM_UP = 19,
        HUM_DOWN_HIGH = 20,
        HUM_UP_HIGH = 21,
    };
    static constexpr int COUNT = 22;
    // Played when the game has started.
    static constexpr int START = FANFARE;
};

// Indices of Media::mInputs: four pointer objects, then keyboard keys.
struct MediaInput {
    enum t : int32_t {
        POINTER_X = 0,
        POINTER_Y = 1,
        POINTER_BUTTON_0 = 2,
        POINTER_BUTTON_1 = 3,
        KEY_ENTER = 4,
        KEY_NUM_ENTER = 5,
        KEY_SPACE = 6,
        KEY_LEFT_CTRL = 7,
        KEY_W = 8,
        KEY_A = 9,
        KEY_D = 10,
        KEY_UP_ARROW = 11,
        KEY_LEFT_ARROW = 12,
        KEY_RIGHT_ARROW = 13,
        KEY_ESC = 14,
        KEY_PAUSE = 15,
        KEY_P = 16,
        KEY_R = 17,
        KEY_F5 = 18,
        KEY_F9 = 19,
    };
    static constexpr int COUNT = 20;
};

// Indices of Media::mFrames and Media::mFonts.
struct MediaFrame {
    enum t : int32_t { CHOOSER = 0, DIALOG = 1 };
};
struct MediaFont {
    enum t : int32_t { DISPLAY = 0, FIXED = 1 };
};

struct Media : public SimpleIObject {
    static constexpr int RENDER_STATE_SETS = 12;
    static constexpr int PASSES = 12;
    static constexpr int FONTS = 2;
    static constexpr int FRAMES = 2;
    static constexpr int EXTRA_COLOURS = 10;
    static constexpr int ROTATED_BEES = 24;
    static constexpr int GRID_CELLS = 64;

    Media();
    ~Media() override;
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    float mTranslucentAlpha;
    ref<IVertexDeclaration> mPosTexDeclaration;
    ref<IVertexDeclaration> mPosDeclaration;
    ref<ISimple3DClassObject> mSimple3D;
    ref<ITexture> mDefaultTexture;
    ref<RenderStateSet> mRenderStates[RENDER_STATE_SETS];
    ref<Pass> mPasses[PASSES];
    ref<ShaderParameter> mTemplateParams[TemplateParam::COUNT];
    ref<IndirectShader> mShaders[MediaShader::COUNT];
    ref<Multiplexer> mInputs[MediaInput::COUNT];
    ref<IIndexBuffer> mChooserIndexBuffer;
    ref<ITexture> mGrassTexture;
    ref<ITexture> mDirtTexture;
    ref<IFont> mFonts[FONTS];
    std::map<std::string, ref<FormulaAtom>> mFormulaAtoms;
    ref<IIndexBuffer> mFrameIndexBuffer;
    FrameTexture mFrames[FRAMES];
    ref<ISoundSample> mSounds[MediaSound::COUNT];
    geom::float4 mItemColours[GameObjectCode::COLOURS];
    geom::float4 mTranslucentColours[GameObjectCode::COLOURS];
    geom::float4 mExtraColours[EXTRA_COLOURS];
    ref<IndirectShader> mInteriorShader;
    std::map<int, ref<IndirectShader>> mObjectShaders;
    std::map<int, std::vector<ref<ITexture>>> mItemFrames;
    ref<IndirectShader> mRotatedBeeShaders[ROTATED_BEES];
    ref<IndirectShader> mLockedEntranceShader;
    ref<IndirectShader> mLockedExitShader;
    ref<IndirectShader> mTeleportRingShader;
    ref<IndirectShader> mTeleportExitEffectShader;
    ref<IndirectShader> mHiveButtonDownShader;
    ref<IndirectShader> mTurnRightHiveButtonDownShader;
    ref<IndirectShader> mTurnLeftHiveButtonDownShader;
    ref<IndirectShader> mTurnAroundHiveButtonDownShader;
    ref<IndirectShader> mBouncerWestShader;
    ref<IndirectShader> mBouncerSouthShader;
    ref<ITexture> mZap1Texture;
    ref<ITexture> mZap2Texture;
    ref<ITexture> mZap3Texture;
    ref<ITexture> mBlatTexture;
    std::vector<VertexStream> mGridQuads[GRID_CELLS];
    std::vector<VertexStream> mScaledGridQuads[GRID_CELLS];
    ref<ITexture> mMenuTexture;
    ref<ITexture> mOptionsTexture;
    ref<ITexture> mLightBoxTexture;
    ref<ITexture> mLightBoxDownTexture;
    ref<ITexture> mDarkBoxTexture;
    ref<ITexture> mWebBoxTexture;
    ref<ITexture> mSmallDarkBoxXTexture;
    ref<ITexture> mSmallLightBoxTexture;
    ref<ITexture> mSmallLightBoxDownTexture;
    ref<ITexture> mStatsTitleTexture;
    int mOptionBits;
};

// The steps of init_media, in the order it runs them; each fills its group
// of fields of the record being built (the loaders reach files, display,
// sound and input through the global record).
void createVertexDeclarations(Media& media);
void loadFrames(Media& media);
void loadDisplayBasics(Media& media);
void loadFonts(Media& media);
void createFormulaAtoms(Media& media);
void loadSounds(Media& media);
void buildRenderTemplates(Media& media);
void buildNamedShaders(Media& media);
void createInputs(Media& media);
void fillColourTables(Media& media);
void buildGameObjectMedia(Media& media);

// The name of item colour 0 to 7 ("blue" ... "yellow"), as the brush
// pictures are named.
const char* getItemColourName(int colour);

// Builds and publishes the catalogue once; later calls do nothing.
void init_media();

}  // namespace tovak::vantrel
