// What the catalogue loads besides its templates and the game-object media:
// frames, the default texture, fonts, formula atoms, sounds, the named shader
// instances, the menu and chooser textures, the input multiplexers and the
// colour tables.
#include "game/cpp/media/media.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

// These are the level arguments passed to simpleLoadTexture. In this file the frames, the default
// texture and the two plain medals load with ONE_LEVEL, and every other texture loads with
// FULL_CHAIN.
constexpr int ONE_LEVEL = 0;
constexpr int FULL_CHAIN = -1;

// Wraps a fixed RGBA value in a new shader parameter, which makeInstance uses as a colour
// override. Components run from 0 to 1, for example (0.5, 0.5, 0.5, 1) for the grey arc and the
// grey border.
ref<ShaderParameter> staticColour(float r, float g, float b, float a) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{r, g, b, a}})));
}

// Builds the texture override for makeInstance from the raw pointer held by the ref.
ref<ShaderParameter> staticTexture(const ref<ITexture>& texture) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
}

// An instance of a template named anew, with its colour and texture
// overridden where given and its priority set where named.
void makeInstance(Media& media, int slot, const char* name, int templateIndex, const ref<ShaderParameter>& colour,
                  const ref<ITexture>& texture, const char* priorityName) {
    // Reads the template from mShaders[templateIndex], so the templates must be loaded before any
    // call. The finished instance is written to mShaders[slot], replacing whatever that slot held.
    ref<IndirectShader> instance = media.mShaders[templateIndex]->instantiate();
    instance->target->name = name;
    // An empty ref, such as the none and noTexture values from buildNamedShaders, skips the
    // override and leaves that parameter without one.
    if (colour) {
        instance->target->overrider->setOverride(media.mTemplateParams[TemplateParam::COLOUR], colour);
    }
    if (texture) {
        instance->target->overrider->setOverride(media.mTemplateParams[TemplateParam::TEXTURE], staticTexture(texture));
    }
    // A null priority name leaves the priority that instantiate gave the instance.
    if (priorityName) {
        instance->target->priority = getOrderOffset(priorityName);
    }
    media.mShaders[slot] = instance;
}

// One item colour as 0–255 channels. Its position in the table is the colour number used by
// getItemColourName and fillColourTables, and through the name by the brush file paths.
struct ItemColour {
    const char* name;
    uint8_t red, green, blue;
};

// Eight rows, one for each colour number from 0 to COLOURS-1. Reordering them changes which name
// and RGB belong to a stored colour index.
const ItemColour ITEM_COLOURS[GameObjectCode::COLOURS] = {
    {"blue", 0, 150, 255},   {"green", 0, 180, 0},  {"orange", 255, 145, 0},   {"pink", 255, 65, 255},
    {"purple", 160, 40, 200}, {"red", 245, 0, 0},   {"white", 185, 200, 215}, {"yellow", 255, 205, 0},
};

}  // namespace

// Returns the name for colour numbers 0 to COLOURS-1, so 2 gives "orange". Any other value throws
// ArrayIndexOutOfBoundsException instead of reading past the table.
const char* getItemColourName(int colour) {
    if (colour < 0 || colour >= GameObjectCode::COLOURS) {
        throw ArrayIndexOutOfBoundsException(formatString("no item colour %d", colour));
    }
    return ITEM_COLOURS[colour].name;
}

// A border width is stored beside each frame texture: 10 for the chooser frame and 8 for the
// dialog. buildNamedShaders reads the chooser texture, so this must run before it.
void loadFrames(Media& media) {
    media.mFrames[MediaFrame::CHOOSER].mTexture = simpleLoadTexture("distdata/misc/chooser_frame.png", ONE_LEVEL);
    media.mFrames[MediaFrame::CHOOSER].mBorder = 10;
    media.mFrames[MediaFrame::DIALOG].mTexture = simpleLoadTexture("distdata/misc/dialog1.png", ONE_LEVEL);
    media.mFrames[MediaFrame::DIALOG].mBorder = 8;
}

void loadDisplayBasics(Media& media) {
    // Must be set before fillColourTables, which copies it into the alpha of every translucent
    // colour.
    media.mTranslucentAlpha = 0.4f;
    IClassObject* classObject = g_display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID);
    // Looks up the display's class object by its id and keeps it as the Simple3D interface through
    // checked_cast.
    media.mSimple3D = ref<ISimple3DClassObject>(checked_cast<ISimple3DClassObject>(classObject));
    media.mDefaultTexture = simpleLoadTexture("distdata/misc/pink.png", ONE_LEVEL);
}

void loadFonts(Media& media) {
    // Both fonts are loaded with a zero offset: the display font at size 12 and the fixed font at
    // size 10.
    const float offset[2] = {0.0f, 0.0f};
    media.mFonts[MediaFont::DISPLAY] = simpleLoadFont("distdata/addled__.ttf", 12, true, offset);
    media.mFonts[MediaFont::FIXED] = simpleLoadFont("distdata/cour.ttf", 10, true, offset);
}

void createFormulaAtoms(Media& media) {
    // Atoms are keyed by their text, and later steps look up keys built earlier. The products need
    // "2.0" to "12.0" and "t", the sines need "t" and the products, and sinus1 needs "sin(10t)",
    // "0.4" and "0.6".
    std::map<std::string, ref<FormulaAtom>>& atoms = media.mFormulaAtoms;
    // constants and values are parallel arrays with 12 entries each. Only constants sets the loop
    // count, so the two must stay the same length.
    const char* const constants[] = {"0", "0.2", "0.4", "0.6", "0.8", "1.0", "2.0", "4.0", "6.0", "8.0", "10.0", "12.0"};
    const float values[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f};
    for (size_t i = 0; i < TE_ARRAY_COUNT(constants); ++i) {
        atoms[constants[i]] = ref<FormulaAtom>(new FormulaAtom(values[i]));
    }
    atoms["t"] = ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::time));
    const char* const factors[] = {"2", "4", "6", "8", "10", "12"};
    for (const char* f : factors) {
        // Each key such as "4t" is the product of a constant atom and the time atom. For example,
        // f = "10" builds "10t" from "10.0" and "t".
        atoms[formatString("%st", f)] = ref<FormulaAtom>(new FormulaAtom(
            FormulaAtomType::mul, getFormulaAtom(media, formatString("%s.0", f)), getFormulaAtom(media, "t")));
    }
    const char* const arguments[] = {"t", "2t", "4t", "6t", "8t", "10t", "12t"};
    // Builds "sin(t)" through "sin(12t)". Each argument must already be a key, which the loop
    // above ensures for the products.
    for (const char* a : arguments) {
        atoms[formatString("sin(%s)", a)] =
            ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::sin, getFormulaAtom(media, a)));
    }
    // sinus1 is sin(10t) × 0.4 + 0.6, so it swings between 0.2 (when the sine is -1) and 1.0 (when
    // the sine is 1).
    ref<FormulaAtom> swing(
        new FormulaAtom(FormulaAtomType::mul, getFormulaAtom(media, "sin(10t)"), getFormulaAtom(media, "0.4")));
    atoms["sinus1"] = ref<FormulaAtom>(new FormulaAtom(FormulaAtomType::add, swing, getFormulaAtom(media, "0.6")));
}

void loadSounds(Media& media) {
    struct Sound {
        MediaSound::t index;
        const char* file;
    };
    // In loading order.
    static const Sound SOUNDS[] = {
        {MediaSound::BLOOP, "bloop.mp3"},
        {MediaSound::BUZZ, "buzz.mp3"},
        {MediaSound::POP1, "pop1.mp3"},
        {MediaSound::POP2, "pop2.mp3"},
        {MediaSound::POP3, "pop3.mp3"},
        {MediaSound::GASP, "gasp.mp3"},
        {MediaSound::CLICK_DOWN, "click_down.mp3"},
        {MediaSound::CLICK_UP, "click_up.mp3"},
        {MediaSound::ELECTRICITY, "electricity.mp3"},
        {MediaSound::ZAP, "zap.mp3"},
        {MediaSound::TWANG, "twang.mp3"},
        {MediaSound::APPLAUSE, "applause.mp3"},
        {MediaSound::FANFARE, "fanfare.mp3"},
        {MediaSound::HUM_DOWN, "hum_down.mp3"},
        {MediaSound::HUM_UP, "hum_up.mp3"},
        {MediaSound::HUM_DOWN_HIGH, "hum_down_high.mp3"},
        {MediaSound::HUM_UP_HIGH, "hum_up_high.mp3"},
        {MediaSound::GRIND, "grind.mp3"},
        {MediaSound::FAST_SLIDE, "fast_slide.mp3"},
        {MediaSound::FAST_SLIDE_BACKWARD, "fast_slide_backward.mp3"},
        {MediaSound::FAST_HUM_UP, "fast_hum_up.mp3"},
        {MediaSound::FAST_HUM_DOWN, "fast_hum_down.mp3"},
    };
    // The slot in mSounds comes from each row's enum index, not from the row's position, and every
    // file is read from distdata/sounds/. The temporary string from formatString lives until
    // simpleLoadSample returns, so its c_str stays valid during the call.
    for (const Sound& s : SOUNDS) {
        media.mSounds[s.index] = simpleLoadSample(formatString("distdata/sounds/%s", s.file).c_str());
    }
}

void buildNamedShaders(Media& media) {
    // These empty refs tell makeInstance to skip the colour or texture override.
    const ref<ShaderParameter> none;
    const ref<ITexture> noTexture;
    // Only the bgdirt and cursor instances get a draw-order priority. Every later instance passes
    // nullptr.
    makeInstance(media, MediaShader::BGDIRT, "bgdirt", MediaShader::TEXTURE_LINEAR, none,
                 simpleLoadTexture("distdata/misc/dirt_128.png", FULL_CHAIN), "shader_bgdirt");
    makeInstance(media, MediaShader::CURSOR, "cursor", MediaShader::TEXTURE_NEAREST_ALPHA_COLOR, none,
                 simpleLoadTexture("distdata/misc/cursor.png", FULL_CHAIN), "shader_cursor");

    // These textures are kept in fields so they can be drawn directly. mMenuTexture is also reused
    // by the MENU instance below, so it must be loaded before that instance.
    media.mMenuTexture = simpleLoadTexture("distdata/menu/menu.png", FULL_CHAIN);
    media.mOptionsTexture = simpleLoadTexture("distdata/menu/options.png", FULL_CHAIN);
    media.mLightBoxTexture = simpleLoadTexture("distdata/menu/light_box.png", FULL_CHAIN);
    media.mLightBoxDownTexture = simpleLoadTexture("distdata/menu/light_box_down.png", FULL_CHAIN);
    media.mDarkBoxTexture = simpleLoadTexture("distdata/menu/dark_box.png", FULL_CHAIN);
    media.mWebBoxTexture = simpleLoadTexture("distdata/menu/web_box.png", FULL_CHAIN);
    media.mSmallDarkBoxXTexture = simpleLoadTexture("distdata/menu/small_dark_box_x.png", FULL_CHAIN);
    media.mStatsTitleTexture = simpleLoadTexture("distdata/menu/stats_title.png", FULL_CHAIN);
    media.mSmallLightBoxTexture = simpleLoadTexture("distdata/menu/small_light_box.png", FULL_CHAIN);
    media.mSmallLightBoxDownTexture = simpleLoadTexture("distdata/menu/small_light_box_down.png", FULL_CHAIN);

    makeInstance(media, MediaShader::MENU, "menu", MediaShader::TEXTURE_NEAREST_ALPHA, none, media.mMenuTexture, nullptr);
    // The good arc is opaque white and the bad arc opaque grey. Both use the COLOR template with
    // no texture.
    makeInstance(media, MediaShader::CHOOSER_GOODARC, "chooser_goodarc", MediaShader::COLOR, staticColour(1, 1, 1, 1),
                 noTexture, nullptr);
    makeInstance(media, MediaShader::CHOOSER_BADARC, "chooser_badarc", MediaShader::COLOR,
                 staticColour(0.5f, 0.5f, 0.5f, 1), noTexture, nullptr);

    // This is the chooser frame set by loadFrames. If loadFrames has not run, the ref is empty and
    // every border instance gets no texture override.
    const ref<ITexture>& frame = media.mFrames[MediaFrame::CHOOSER].mTexture;
    makeInstance(media, MediaShader::CHOOSER_BORDER_COMPLETE, "chooser_border_complete",
                 MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, staticColour(0, 0.8235294f, 0, 1), frame, nullptr);
    makeInstance(media, MediaShader::CHOOSER_BORDER_COMPLETE_HOVER, "chooser_border_complete_hover",
                 MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, staticColour(1, 1, 1, 1), frame, nullptr);
    makeInstance(media, MediaShader::CHOOSER_BORDER_CANTPLAY, "chooser_border_cantplay",
                 MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, staticColour(0.5f, 0.5f, 0.5f, 1), frame, nullptr);
    // A colour built from four formula components in red, green, blue, alpha order. Red and blue
    // are "0", alpha is "1.0", and green comes from makeSineFormula. Because it uses those atoms,
    // createFormulaAtoms must run first.
    const FormulaVector pulse = {getFormulaAtom(media, "0"), makeSineFormula(0.45882353f, 0.8235294f, 1.0f),
                                 getFormulaAtom(media, "0"), getFormulaAtom(media, "1.0")};
    // The formula vector is wrapped directly as the colour parameter, unlike the fixed values made
    // by staticColour.
    makeInstance(media, MediaShader::CHOOSER_BORDER_CANPLAY, "chooser_border_canplay",
                 MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, ref<ShaderParameter>(new ShaderParameter(pulse)), frame, nullptr);
    makeInstance(media, MediaShader::CHOOSER_BORDER_CANPLAY_HOVER, "chooser_border_canplay_hover",
                 MediaShader::TEXTURE_LINEAR_ALPHA_COLOR, staticColour(1, 1, 1, 1), frame, nullptr);

    // The plain medals load with ONE_LEVEL and their hover versions with FULL_CHAIN.
    makeInstance(media, MediaShader::CHOOSER_GOLD_MEDAL, "chooser_gold_medal", MediaShader::TEXTURE_LINEAR_ALPHA, none,
                 simpleLoadTexture("distdata/misc/goldmedal.png", ONE_LEVEL), nullptr);
    makeInstance(media, MediaShader::CHOOSER_SILVER_MEDAL, "chooser_silver_medal", MediaShader::TEXTURE_LINEAR_ALPHA,
                 none, simpleLoadTexture("distdata/misc/silvermedal.png", ONE_LEVEL), nullptr);
    makeInstance(media, MediaShader::CHOOSER_GOLD_MEDAL_HOVER, "chooser_gold_medal_hover",
                 MediaShader::TEXTURE_LINEAR_ALPHA, none, simpleLoadTexture("distdata/misc/goldmedal_lit.png", FULL_CHAIN),
                 nullptr);
    makeInstance(media, MediaShader::CHOOSER_SILVER_MEDAL_HOVER, "chooser_silver_medal_hover",
                 MediaShader::TEXTURE_LINEAR_ALPHA, none,
                 simpleLoadTexture("distdata/misc/silvermedal_lit.png", FULL_CHAIN), nullptr);

    media.mGrassTexture = simpleLoadTexture("distdata/misc/grass_tile_128.png", FULL_CHAIN);
    // dirt_128.png is also loaded for bgdirt above. This is a separate load, and its result is
    // stored in mDirtTexture.
    media.mDirtTexture = simpleLoadTexture("distdata/misc/dirt_128.png", FULL_CHAIN);
}

void createInputs(Media& media) {
    // The entry order fixes the mInputs slots. The four pointer objects take 0 to 3 and the
    // sixteen keys take 4 to 19, so "space" lands at 6 and "f9" at 19.
    static const char* const POINTER_OBJECTS[] = {"x-axis", "y-axis", "button 0", "button 1"};
    static const char* const KEYS[] = {"enter",      "num enter",   "space", "left ctrl", "w",     "a",
                                       "d",          "up arrow",    "left arrow", "right arrow", "esc", "pause",
                                       "p",          "r",           "f5",    "f9"};
    // Both devices are checked before any entry is written, so a missing device leaves mInputs
    // untouched.
    engine::input::IInputDevice* pointer = g_display->getPointer();
    if (!pointer) {
        throw KeyException("pointer");
    }
    engine::input::IInputDevice* keyboard = g_inputDriver->getDevice("keyboard");
    if (!keyboard) {
        throw KeyException("keyboard");
    }
    // Shared by both loops through add, which increments it after each store.
    int index = 0;
    auto add = [&](engine::input::IInputDevice* device, const char* name) {
        engine::input::IInputObject* object = device->getObject(name);
        // A device that answers an unknown name with nothing would leave the
        // entry without a source.
        if (!object) {
            throw KeyException(name);
        }
        // If a later name throws, the entries already written stay in place.
        media.mInputs[index++] = ref<Multiplexer>(new Multiplexer(ref<engine::input::IInputObject>(object)));
    };
    for (const char* name : POINTER_OBJECTS) {
        add(pointer, name);
    }
    for (const char* name : KEYS) {
        add(keyboard, name);
    }
}

// Reads mTranslucentAlpha, so loadDisplayBasics must run first.
void fillColourTables(Media& media) {
    // Scales a 0–255 channel to the 0–1 range. For example, orange's green of 145 becomes about
    // 0.569, and 255 becomes 1.0.
    const float k = 0.003921569f;
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        const ItemColour& c = ITEM_COLOURS[i];
        // Each colour yields an opaque float colour and a translucent copy with the same RGB. For
        // example, white (185, 200, 215) becomes about (0.725, 0.784, 0.843).
        media.mItemColours[i] = geom::float4{{c.red * k, c.green * k, c.blue * k, 1.0f}};
        media.mTranslucentColours[i] = geom::float4{{c.red * k, c.green * k, c.blue * k, media.mTranslucentAlpha}};
    }
    // The extra colours are given directly as floats and do not come from ITEM_COLOURS. The table
    // is sized by EXTRA_COLOURS, and ten rows are listed.
    static const geom::float4 EXTRA[Media::EXTRA_COLOURS] = {
        {{0.1171875f, 0.390625f, 1, 1}}, {{0.5f, 1, 0, 1}}, {{1, 0.5f, 0, 1}},          {{1, 1, 1, 1}},
        {{1, 0, 0, 1}},                  {{0, 0.5859375f, 0, 1}}, {{0.68359375f, 0, 1, 1}}, {{1, 1, 0, 1}},
        {{0, 1, 1, 1}},                  {{1, 0, 0.5f, 1}},
    };
    for (int i = 0; i < Media::EXTRA_COLOURS; ++i) {
        media.mExtraColours[i] = EXTRA[i];
    }
}

}  // namespace tovak::vantrel
