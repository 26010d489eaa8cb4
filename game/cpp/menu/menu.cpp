/*
 * Runs the in-game side menu: the bar, its picture buttons, the options and help panels, the quit
 * dialog, an info flash and a notice, all in one entity tree seen by an orthographic camera 2.667
 * by 2 units wide. build() must run before anything else; it creates the quit group before
 * buildButtons adds the dialog's button pictures to it. GUI events reach the button handlers, and
 * isLive filters them by the current state. Clicks are passed to mButtonObservers. update() runs
 * each frame and moves the opening and closing states forward until they settle.
 */
#include "game/cpp/menu/menu.h"

#include <boost/bind/bind.hpp>

#include "engine/cpp/engine.h"
#include "game/cpp/io/options.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "game/cpp/menu/menu_scene.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using namespace menu_scene;
using engine::simple_gui::LayoutHint;

const char* const QUIT_DIALOG_TEXT =
    "    Surely you didn't mean to click 'quit.'\n    Surely you'd rather continue to play.\n                 Who wouldn't?";

namespace {

// Design pixels x, y, w, h of each GUI button, and for the nine with pictures
// the atlas corners of their normal, hover and pressed looks.
struct ButtonLayout {
    // A Menu::BUTTON value. The handlers index mButtonPictures by value, while buildButtons
    // indexes it by table position, so each entry must sit at the position equal to its value.
    int value;
    // The design-pixel x, y, width and height of the button.
    float pixels[4];
    // The atlas pixel position of the top-left corner of the normal, hover and pressed looks. Each
    // look has the button's size, so BACK's looks sit 31 pixels apart, its height. The {} rows
    // stay zero and are never read, because only picture buttons use them.
    float atlas[3][2];
};

// The first PICTURE_BUTTONS entries have pictures; the rest are panel boxes and close buttons
// without pictures.
const ButtonLayout BUTTONS[Menu::BUTTON_COUNT] = {
    {Menu::BUTTON::BACK, {26, 181, 148, 31}, {{200, 0}, {200, 31}, {200, 62}}},
    {Menu::BUTTON::RESTART, {26, 216, 148, 31}, {{200, 93}, {200, 124}, {200, 155}}},
    {Menu::BUTTON::HELP, {26, 250, 148, 31}, {{348, 0}, {348, 31}, {348, 62}}},
    {Menu::BUTTON::QUIT, {105, 321, 69, 31}, {{270, 279}, {270, 310}, {270, 341}}},
    {Menu::BUTTON::PAUSE, {26, 287, 69, 31}, {{200, 279}, {200, 310}, {200, 341}}},
    {Menu::BUTTON::WEB_HELP, {105, 287, 69, 31}, {{270, 186}, {270, 217}, {270, 248}}},
    {Menu::BUTTON::OPTIONS, {26, 321, 69, 31}, {{200, 186}, {200, 217}, {200, 248}}},
    {Menu::BUTTON::QUIT_CONFIRM, {550, 410, 69, 31}, {{270, 279}, {270, 310}, {270, 341}}},
    {Menu::BUTTON::QUIT_CANCEL, {350, 410, 148, 31}, {{348, 93}, {348, 124}, {348, 155}}},
    {Menu::BUTTON::NO_ANIMATIONS, {250, 178, 32, 32}, {}},
    {Menu::BUTTON::IGNORE_KEYBOARD, {250, 268, 32, 32}, {}},
    {Menu::BUTTON::SLIPPERY_CURSOR, {250, 358, 32, 32}, {}},
    {Menu::BUTTON::MUTE, {250, 448, 32, 32}, {}},
    {Menu::BUTTON::SLOW, {520, 178, 32, 32}, {}},
    {Menu::BUTTON::NO_AUTO_ZOOM, {520, 268, 32, 32}, {}},
    {Menu::BUTTON::HIDE_TIMER, {520, 358, 32, 32}, {}},
    {Menu::BUTTON::HIDE_DESCRIPTIONS, {520, 448, 32, 32}, {}},
    {Menu::BUTTON::OPTIONS_CLOSE, {733, 34, 24, 24}, {}},
    {Menu::BUTTON::HELP_CLOSE, {757, 7, 24, 24}, {}},
};

constexpr float ATLAS_WIDTH = 512.0f;
constexpr float ATLAS_HEIGHT = 1024.0f;

// Where the quit dialog rests when it is fully open, above its place in the
// layout. Its button pictures are drawn that much lower inside the dialog,
// so that the open dialog shows them over their buttons.
constexpr float QUIT_REST_OFFSET = 0.4f;

// The atlas rectangle of the given size at (x, y) as texture coordinates of
// its bottom-left corner and its extent.
void atlasCoordinates(float x, float y, float w, float h, float* out) {
    // Atlas y runs downwards and texture v runs upwards, so v is taken from the rectangle's bottom
    // edge. For example, x 200, y 31, w 148 and h 31 give u 0.390625, v 1 - 62/1024 = 0.939453125,
    // and an extent of 0.2890625 by 0.0302734375.
    out[0] = x / ATLAS_WIDTH;
    out[1] = 1.0f - (y + h) / ATLAS_HEIGHT;
    out[2] = w / ATLAS_WIDTH;
    out[3] = h / ATLAS_HEIGHT;
}

ref<ISimple3DPrimitive> atlasQuad(const MenuRect& r, float x, float y, float w, float h) {
    float t[4];
    atlasCoordinates(x, y, w, h, t);
    return makeQuad(r, t[0], t[1], t[2], t[3]);
}

}  // namespace

Menu::Menu()
    : mState(State::IDLE),
      mTransitionStart(0.0f),
      mFlashStart(0.0f),
      mNoticeStart(-999.0f),
      mOptionBits(0),
      mPressLock(false),
      mGameCompleted(false),
      mHighlightedBox(-1),
      mOptionsProgress(0.0f),
      mHelpProgress(0.0f),
      mQuitProgress(0.0f) {}

// Clears the handler only if build ran, because buildButtons binds it to this menu. Otherwise a
// later close request would reach a destroyed object.
Menu::~Menu() {
    // The engine's close handler points at this menu.
    if (mVideoRoot && engine::gEngineInstance) {
        engine::gEngineInstance->setCloseHandler(engine::IEngine::CloseHandler());
    }
}

// No range check: the index must be below BUTTON_COUNT.
Menu::BUTTON::t Menu::buttonValue(int index) { return BUTTON::t(BUTTONS[index].value); }

// Returns -1 for a value not in the table.
int Menu::buttonIndex(int value) {
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (BUTTONS[i].value == value) {
            return i;
        }
    }
    return -1;
}

// Returns nullptr for an unknown value.
const float* Menu::buttonPixels(int value) {
    const int i = buttonIndex(value);
    return i < 0 ? nullptr : BUTTONS[i].pixels;
}

// Must run before any other method: the panels, flash, bar and GUI all hang off mRoot and
// mContainer made here.
void Menu::build() {
    init_media();

    mRoot = ref<EntityGroup>(new EntityGroup());
    mOverlay = ref<EntityGroup>(new EntityGroup());
    mOverlay->setTransform(product(translation(-1.29f, -0.50666f), scaling(0.13333334f)));

    // The flash: the bar's lower third once more, in a colour that fades.
    {
        // The flash covers the lower third of the bar (200 by 200 pixels at y 400, out of 600),
        // drawing that atlas region again. It takes the "fader" priority, 100000000, the largest
        // in the order table. It starts hidden, and its colour parameter is what flashInfo and
        // update fade.
        float t[4];
        atlasCoordinates(0, 400, 200, 200, t);
        mFlash.primitive = makeQuad(menuRectOfPixels(0, 400, 200, 200), t[0], t[1], t[2], t[3]);
        ref<IndirectShader> shader = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR]->instantiate();
        shader->target->priority = getOrderOffset("fader");
        mFlash.texture = ref<ShaderParameter>(new ShaderParameter(ShaderValue(g_media->mMenuTexture.get())));
        mFlash.colour = ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{1, 1, 1, 1}})));
        shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE], mFlash.texture);
        shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], mFlash.colour);
        mFlash.primitive->setShader(shader);
        mFlash.primitive->setVisible(false);
        mRoot->add(mFlash.primitive);
    }

    buildOptionsPanel();
    buildHelpPanel();
    // The quit dialog is built before the buttons, because buildButtons adds the confirm and
    // cancel pictures to mQuitGroup.
    buildQuitDialog();

    mBar = atlasQuad(menuRectOfPixels(0, 0, 200, 600), 0, 0, 200, 600);
    mBar->setShader(g_media->mShaders[MediaShader::MENU]);
    mRoot->add(mBar);
    mRoot->add(mOverlay);

    mGui = ref<GuiRoot>(new GuiRoot());
    mGui->setListener(GuiRoot::POINTER_X, g_media->mInputs[MediaInput::POINTER_X]->createListener().get());
    mGui->setListener(GuiRoot::POINTER_Y, g_media->mInputs[MediaInput::POINTER_Y]->createListener().get());
    mGui->setListener(GuiRoot::BUTTON, g_media->mInputs[MediaInput::POINTER_BUTTON_0]->createListener().get());
    // The container matches the camera's 2.6667 by 2 view.
    mContainer = ref<FixedSizeContainer>(new FixedSizeContainer(tuple<float, 2>{{2.6666667f, 2.0f}}));
    mGui->setRoot(mContainer.get());

    buildButtons();
    buildNotice();

    mVideoRoot = g_media->mSimple3D->createVideoRoot();
    mVideoRoot->setEntity(mRoot);
    mCamera = ref<Camera>(new Camera());
    mCamera->setOrthographic(2.6666667f, 2.0f, 0.0f, 1.0f);
    mCamera->lookAt(geom::float3{{0, 0, -1}}, geom::float3{{0, 0, 0}}, geom::float3{{0, 1, 0}});
    mVideoRoot->setCamera(mCamera);
    // Lays the GUI out from the view's bottom-left corner.
    mGui->layout(tuple<float, 2>{{-4.0f / 3.0f, -1.0f}});

    mState = State::IDLE;
    mTransitionStart = 0.0f;
    mPressLock = false;
}

// Binds the engine's close handler to requestQuit, so a window close opens the quit dialog, or
// confirms it when it is already open. Each button gets a component sized from its rectangle and
// five observers that carry the button's value.
void Menu::buildButtons() {
    using boost::placeholders::_1;
    if (engine::gEngineInstance) {
        engine::gEngineInstance->setCloseHandler(boost::bind(&Menu::requestQuit, this));
    }
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const ButtonLayout& b = BUTTONS[i];
        const MenuRect r = menuRectOfPixels(b.pixels[0], b.pixels[1], b.pixels[2], b.pixels[3]);
        ref<Component> c(new Component());
        c->size = tuple<float, 2>{{r.right - r.left, r.top - r.bottom}};
        ref<ButtonBehavior> behavior(new ButtonBehavior(c.get()));
        behavior->enterObservers.addObserver(this, boost::bind(&Menu::onButtonEnter, this, b.value));
        behavior->leaveObservers.addObserver(this, boost::bind(&Menu::onButtonLeave, this, b.value));
        behavior->pressObservers.addObserver(this, boost::bind(&Menu::onButtonPress, this, b.value));
        behavior->releaseObservers.addObserver(this, boost::bind(&Menu::onButtonRelease, this, b.value));
        behavior->clickObservers.addObserver(this, boost::bind(&Menu::onButtonClick, this, b.value));
        // Converts view coordinates to container coordinates by adding 4/3 and 1. For example,
        // r.left = -4/3 becomes x 0.
        const LayoutHint hint{LayoutHint::GIVEN_X, r.left + 4.0f / 3.0f, LayoutHint::GIVEN_Y, r.bottom + 1.0f};
        mContainer->add(c, &hint);
        mComponents[i] = c;
        mBehaviors[i] = behavior;

        if (i >= PICTURE_BUTTONS) {
            continue;
        }
        MenuRect shown = r;
        // The dialog's own buttons are drawn QUIT_REST_OFFSET lower, to balance the offset that
        // setQuitProgress adds to the quit group.
        if (b.value == BUTTON::QUIT_CONFIRM || b.value == BUTTON::QUIT_CANCEL) {
            shown.bottom -= QUIT_REST_OFFSET;
            shown.top -= QUIT_REST_OFFSET;
        }
        ButtonPicture& picture = mButtonPictures[i];
        // Builds one quad per look and keeps only the first as the primitive. Each look's
        // texture-coordinate stream (stream 1) is stored, and the handlers pick them as 0 normal,
        // 1 hover and 2 pressed.
        for (int look = 0; look < 3; ++look) {
            ref<ISimple3DPrimitive> quad =
                atlasQuad(shown, b.atlas[look][0], b.atlas[look][1], b.pixels[2], b.pixels[3]);
            picture.looks[look] = quad->getVertexStreams()[1];
            if (look == 0) {
                picture.primitive = quad;
                picture.positions = quad->getVertexStreams()[0];
            }
        }
        picture.show(0);
        picture.primitive->setShader(g_media->mShaders[MediaShader::MENU]);
        // Buttons before QUIT_CONFIRM join the root at the "menu_button" order (10). The confirm
        // and cancel pictures join the quit group at "menu_window_display" (-10), so they appear
        // and move with the dialog.
        if (i < BUTTON::QUIT_CONFIRM) {
            picture.primitive->setDrawOrder(getOrderOffset("menu_button"));
            mRoot->add(picture.primitive);
        } else {
            picture.primitive->setDrawOrder(getOrderOffset("menu_window_display"));
            mQuitGroup->add(picture.primitive);
        }
    }
    // HELP stays hidden until the game is completed.
    mButtonPictures[BUTTON::HELP].primitive->setVisible(mGameCompleted);
}

void Menu::buildQuitDialog() {
    mQuitGroup = ref<EntityGroup>(new EntityGroup());
    mQuitBoxGroup = ref<EntityGroup>(new EntityGroup());
    mQuitBoxGroup->setTransform(product(translation(-0.6666667f, -1.0f), scaling(0.13333334f)));
    // The dialog's offset is menu_window_backdrop minus dialog_backdrop: -20 - 8000 = -8020.
    mQuitBox = ref<TextDialog>(new TextDialog(tuple<float, 2>{{0, 0}}, tuple<float, 2>{{400, 150}}, 15.0f,
                                              QUIT_DIALOG_TEXT,
                                              getOrderOffset("menu_window_backdrop") - getOrderOffset("dialog_backdrop")));
    mQuitBoxGroup->add(mQuitBox->mGroup);
    mQuitGroup->add(mQuitBoxGroup);
    mRoot->add(mQuitGroup);
    // A progress of 0 hides the quit group until it is opened.
    setQuitProgress(0.0f);
}

void Menu::reset() {
    for (int i = 0; i < PICTURE_BUTTONS; ++i) {
        mButtonPictures[i].show(0);
        // HELP stays away until the game is completed.
        mButtonPictures[i].primitive->setVisible(i != BUTTON::HELP || mGameCompleted);
    }
    mState = State::IDLE;
    mPressLock = false;
    setOptionsProgress(0.0f);
    setHelpProgress(0.0f);
    setQuitProgress(0.0f);
}

// Only QUIT_OPEN enables confirm and cancel, so they stay dead while the dialog is still sliding.
// The option boxes and OPTIONS_CLOSE are live only while the options panel is fully open. Any
// other value is dead.
bool Menu::isLive(int value) const {
    switch (value) {
    case BUTTON::BACK:
    case BUTTON::RESTART:
    case BUTTON::QUIT:
    case BUTTON::PAUSE:
    case BUTTON::WEB_HELP:
    case BUTTON::OPTIONS:
        return true;
    case BUTTON::HELP:
        return mGameCompleted;
    case BUTTON::QUIT_CONFIRM:
    case BUTTON::QUIT_CANCEL:
        return mState == State::QUIT_OPEN;
    case BUTTON::HELP_CLOSE:
        return mState == State::HELP_OPEN;
    default:
        return value >= BUTTON::NO_ANIMATIONS && value <= BUTTON::OPTIONS_CLOSE && mState == State::OPTIONS_OPEN;
    }
}

void Menu::onButtonEnter(int value) {
    if (!isLive(value)) {
        return;
    }
    // Picture buttons switch to the hover look; panel boxes and close buttons show their
    // highlight.
    if (value < PICTURE_BUTTONS) {
        mButtonPictures[value].show(1);
    } else {
        onPanelEnter(value, false);
    }
}

void Menu::onButtonLeave(int value) {
    if (!isLive(value)) {
        return;
    }
    if (value < PICTURE_BUTTONS) {
        mButtonPictures[value].show(0);
    } else {
        onPanelLeave(value);
    }
}

// The lock lets only one press count until a release arrives, so a second button pressed meanwhile
// is ignored.
void Menu::onButtonPress(int value) {
    if (!isLive(value) || mPressLock) {
        return;
    }
    mPressLock = true;
    play(MediaSound::CLICK_DOWN);
    if (value < PICTURE_BUTTONS) {
        mButtonPictures[value].show(2);
    } else {
        onPanelEnter(value, true);
    }
}

void Menu::onButtonRelease(int value) {
    // Any release ends the press, also one of a button that went dead
    // meanwhile: the lock would otherwise refuse every later press.
    mPressLock = false;
    if (!isLive(value)) {
        return;
    }
    if (value < PICTURE_BUTTONS) {
        mButtonPictures[value].show(0);
    } else {
        onPanelEnter(value, false);
    }
}

// QUIT opens the dialog through requestQuit, and the switch does nothing more for it. QUIT_CONFIRM
// goes through quitPressed, which in QUIT_OPEN tells the observers QUIT. Cancel starts the closing
// slide, and update returns the state to IDLE.
void Menu::onButtonClick(int value) {
    if (!isLive(value)) {
        return;
    }
    if (value == BUTTON::QUIT) {
        // Opens the dialog, or quits when it is open.
        requestQuit();
    }
    play(MediaSound::CLICK_UP);
    switch (value) {
    case BUTTON::QUIT:
        break;
    case BUTTON::QUIT_CONFIRM:
        quitPressed();
        break;
    case BUTTON::QUIT_CANCEL:
        mTransitionStart = now();
        mState = State::QUIT_CLOSING;
        play(MediaSound::FAST_SLIDE_BACKWARD);
        break;
    default:
        mButtonObservers.notify(BUTTON::t(value));
        break;
    }
}

// The boxes NO_ANIMATIONS to HIDE_DESCRIPTIONS map to indices 0 to 7. A single highlight moves to
// the entered box, in its pressed or plain texture.
void Menu::onPanelEnter(int value, bool pressed) {
    if (value >= BUTTON::NO_ANIMATIONS && value <= BUTTON::HIDE_DESCRIPTIONS) {
        const int box = value - BUTTON::NO_ANIMATIONS;
        const geom::float2 corner = getOptionButtonPos(box);
        mBoxHighlight.primitive->setTransform(translation(corner[0], corner[1]));
        mBoxHighlight.setTexture(pressed ? g_media->mLightBoxDownTexture : g_media->mLightBoxTexture);
        mBoxHighlight.primitive->setVisible(true);
        mHighlightedBox = box;
    } else if (value == BUTTON::OPTIONS_CLOSE || value == BUTTON::HELP_CLOSE) {
        Picture& highlight = value == BUTTON::OPTIONS_CLOSE ? mOptionsCloseHighlight : mHelpCloseHighlight;
        highlight.setTexture(pressed ? g_media->mSmallLightBoxDownTexture : g_media->mSmallLightBoxTexture);
        highlight.primitive->setVisible(true);
    }
}

void Menu::onPanelLeave(int value) {
    if (value >= BUTTON::NO_ANIMATIONS && value <= BUTTON::HIDE_DESCRIPTIONS) {
        // One highlight serves every box: leaving a box hides it only while
        // it still sits on that box.
        if (mHighlightedBox == value - BUTTON::NO_ANIMATIONS) {
            mBoxHighlight.primitive->setVisible(false);
            mHighlightedBox = -1;
        }
    } else if (value == BUTTON::OPTIONS_CLOSE) {
        mOptionsCloseHighlight.primitive->setVisible(false);
    } else if (value == BUTTON::HELP_CLOSE) {
        mHelpCloseHighlight.primitive->setVisible(false);
    }
}

// From IDLE, starts the opening slide and tells panel observers. In QUIT_OPEN, reports QUIT. Any
// other state is ignored.
void Menu::quitPressed() {
    if (mState == State::IDLE) {
        mTransitionStart = now();
        mState = State::QUIT_OPENING;
        mPanelOpenedObservers.notify();
        play(MediaSound::FAST_SLIDE);
    } else if (mState == State::QUIT_OPEN) {
        mButtonObservers.notify(BUTTON::QUIT);
    }
}

// Collapses the options and help panels at once. If the dialog is already opening or open, the
// request is forwarded. Otherwise the state is forced to IDLE with the dialog hidden, so
// quitPressed always finds IDLE and starts the slide.
void Menu::requestQuit() {
    setOptionsProgress(0.0f);
    setHelpProgress(0.0f);
    if (mState == State::QUIT_OPENING || mState == State::QUIT_OPEN) {
        quitPressed();
        return;
    }
    mState = State::IDLE;
    setQuitProgress(0.0f);
    quitPressed();
}

// The HELP picture exists only after build, so an earlier call only records the flag.
void Menu::setGameCompleted(bool completed) {
    mGameCompleted = completed;
    if (mButtonPictures[BUTTON::HELP].primitive) {
        mButtonPictures[BUTTON::HELP].primitive->setVisible(completed);
    }
}

void Menu::setBoardOverlay(const ref<IEntity>& entity) {
    mOverlay->clear();
    if (entity) {
        mOverlay->add(entity);
    }
}

void Menu::clearBoardOverlay() { mOverlay->clear(); }

// Starts the flash fully opaque; update fades it from here.
void Menu::flashInfo() {
    mFlashStart = now();
    mFlash.setColour(1, 1, 1, 1);
    mFlash.primitive->setVisible(true);
}

// Below 0.01 the group is hidden. Otherwise a maps progress 0 to 1 onto 0.5 to 1 (for example, p
// 0.5 gives 0.75) before the double ease, and the group slides down from 3.2 units above its
// resting place.
void Menu::setQuitProgress(float p) {
    mQuitProgress = p;
    if (p < 0.01f) {
        mQuitGroup->setVisible(false);
        return;
    }
    mQuitGroup->setVisible(true);
    const float a = (p + 1.0f) / 2.0f;
    const float e = geom::cosineEase(geom::cosineEase(a));
    mQuitGroup->setTransform(translation(0.0f, 3.2f - 3.2f * e + QUIT_REST_OFFSET));
}

// The GUI is updated first, so button events of this frame change the state before the transition
// step reads it.
void Menu::update() {
    TE_PROFILE_SECTION("Menu::update");
    mGui->update();
    const float t = now();

    if (mFlash.primitive->isVisible()) {
        const float age = t - mFlashStart;
        if (age >= TRANSITION_TIME) {
            mFlash.primitive->setVisible(false);
        } else if (1.0f - 2.5f * age > 0.01f) {
            mFlash.setColour(1, 1, 1, 1.0f - 2.5f * age);
        }
    }

    updateNotice(t);

    const float elapsed = t - mTransitionStart;
    const bool running = elapsed < TRANSITION_TIME;
    // Progress reaches 1 after 0.4 seconds. States without a transition ignore it.
    const float p = elapsed * 2.5f;
    switch (mState) {
    case State::OPTIONS_OPENING:
        if (running) {
            setOptionsProgress(p);
        } else {
            mState = State::OPTIONS_OPEN;
            // Each transition, once finished, pins its progress to the end value, so an early last
            // frame still lands exactly on 1 or 0.
            mTransitionStart = 0.0f;
            setOptionsProgress(1.0f);
        }
        break;
    case State::OPTIONS_CLOSING:
        if (running) {
            setOptionsProgress(1.0f - p);
        } else {
            mState = State::IDLE;
            mTransitionStart = 0.0f;
            setOptionsProgress(0.0f);
            mPanelClosedObservers.notify();
        }
        break;
    case State::HELP_OPENING:
        if (running) {
            setHelpProgress(p);
        } else {
            mState = State::HELP_OPEN;
            mTransitionStart = 0.0f;
            setHelpProgress(1.0f);
        }
        break;
    case State::HELP_CLOSING:
        if (running) {
            setHelpProgress(1.0f - p);
        } else {
            mState = State::IDLE;
            mTransitionStart = 0.0f;
            setHelpProgress(0.0f);
            mPanelClosedObservers.notify();
        }
        break;
    case State::QUIT_OPENING:
        if (running) {
            setQuitProgress(p);
        } else {
            mState = State::QUIT_OPEN;
            mTransitionStart = 0.0f;
            setQuitProgress(1.0f);
        }
        break;
    case State::QUIT_CLOSING:
        if (running) {
            setQuitProgress(1.0f - p);
        } else {
            mState = State::IDLE;
            mTransitionStart = 0.0f;
            setQuitProgress(0.0f);
            mPanelClosedObservers.notify();
        }
        break;
    default:
        break;
    }
}

// The OPTION_MUTE bit silences every menu sound, and a sound slot with no sample is skipped.
void Menu::play(int sound) {
    if (mOptionBits & OPTION_MUTE) {
        return;
    }
    const ref<ISoundSample>& sample = g_media->mSounds[sound];
    if (sample) {
        // The channel is let go at once.
        sample->play();
    }
}

// Without an engine, time is 0, so every transition and fade stays at its start.
float Menu::now() const { return engine::gEngineInstance ? engine::gEngineInstance->getLastUpdateTime() : 0.0f; }

}  // namespace tovak::vantrel
