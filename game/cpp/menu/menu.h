// The in-game menu: the bar along the left 200 pixels of the 800 x 600 window
// with its seven buttons and the slot for the board's info panel, the
// options panel, the help panel with the statistics table, the quit dialog,
// the bar's flash and the hot-key notice. It draws into a video root of its
// own over the whole window and reports the buttons the player clicks
// through mButtonObservers; the game acts on them.
//
// Coordinates: menu units, x from -4/3 to 4/3 and y from -1 to 1 (y up), one
// unit being 300 pixels of the 800 x 600 design; the layout tables are in
// design pixels (x right, y down from the top-left corner).
#pragma once

#include <map>
#include <string>

#include <boost/function.hpp>

#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/camera.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/io/level_data.h"
#include "game/cpp/media/dialog.h"
#include "game/cpp/media/media.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::vantrel {

using engine::simple_gui::ButtonBehavior;
using engine::simple_gui::Component;
using engine::simple_gui::FixedSizeContainer;
using engine::simple_gui::GuiRoot;
using engine::video::Camera;
using engine::video::EntityGroup;
using engine::video::IEntity;
using engine::video::ISimple3DPrimitive;
using engine::video::ISimple3DVideoRoot;

// A rectangle in menu units.
struct MenuRect {
    float left;
    float bottom;
    float right;
    float top;
};

// The menu rectangle of a design-pixel rectangle.
MenuRect menuRectOfPixels(float x, float y, float w, float h);

// The option texts of the options panel, in bit order, and the hot-key
// notices ("F5 - Mute ON", "F5 - Mute OFF", "F9 - Slo-Mo ON", "F9 - Slo-Mo
// OFF").
extern const char* const OPTION_TEXTS[8];
extern const char* const NOTICE_TEXTS[4];
extern const char* const QUIT_DIALOG_TEXT;
extern const char* const HELP_PAGE;  // "help/index.html"

// Opens the help page with the desktop's handler; a page that is missing or
// cannot be opened is logged as a warning and false returned.
bool openHelpPage();

class Menu : public SimpleIObject {
public:
    struct BUTTON {
        enum t {
            BACK = 0,
            RESTART = 1,
            HELP = 2,
            QUIT = 3,
            PAUSE = 4,
            WEB_HELP = 5,
            OPTIONS = 6,
            QUIT_CONFIRM = 7,
            QUIT_CANCEL = 8,
            NO_ANIMATIONS = 9,
            IGNORE_KEYBOARD = 10,
            SLIPPERY_CURSOR = 11,
            MUTE = 12,
            SLOW = 13,
            NO_AUTO_ZOOM = 14,
            HIDE_TIMER = 15,
            HIDE_DESCRIPTIONS = 16,
            OPTIONS_CLOSE = 17,
            HELP_CLOSE = 20,
        };
    };

    struct State {
        enum t {
            IDLE = 0,
            OPTIONS_OPENING = 1,
            OPTIONS_OPEN = 2,
            OPTIONS_CLOSING = 3,
            HELP_OPENING = 7,
            HELP_OPEN = 8,
            HELP_CLOSING = 9,
            QUIT_OPENING = 10,
            QUIT_OPEN = 11,
            QUIT_CLOSING = 12,
        };
    };

    // A panel's opening or closing, in seconds.
    static constexpr float TRANSITION_TIME = 0.4f;
    // The GUI buttons: values 0 to 17, then 20.
    static constexpr int BUTTON_COUNT = 19;
    // The bar buttons and the two quit buttons, which have pictures.
    static constexpr int PICTURE_BUTTONS = 9;
    static constexpr int OPTION_COUNT = 8;

    typedef boost::function<void(BUTTON::t)> ButtonObserver;

    Menu();
    ~Menu() override;

    // Builds the scene, the GUI and the panels; once, after construction.
    void build();
    // Once per pass of the main loop.
    void update();
    // The bar buttons with their normal looks and shown, no panel, the
    // options panel hidden.
    void reset();

    // The button value of GUI button index 0 to 18, and back (-1 for a
    // value that is no button).
    static BUTTON::t buttonValue(int index);
    static int buttonIndex(int value);
    // The design-pixel rectangle (x, y, w, h) of a button value.
    static const float* buttonPixels(int value);
    // Whether the button of a value takes events now.
    bool isLive(int value) const;

    // Quit dialog: opens it from IDLE; reports QUIT when it is open.
    void quitPressed();
    // The window's close request and the bar's QUIT: hides the other panels
    // at once and opens the quit dialog, or quits when it is opening or
    // open.
    void requestQuit();

    // Options panel (menu_options.cpp).
    void toggleOptions();
    void setOption(int index, bool on);
    void setNoAnimations(bool on) { setOption(0, on); }
    void setIgnoreKeyboard(bool on) { setOption(1, on); }
    void setSlipperyCursor(bool on) { setOption(2, on); }
    void setMute(bool on) { setOption(3, on); }
    void setSlow(bool on) { setOption(4, on); }
    void setNoAutoZoom(bool on) { setOption(5, on); }
    void setHideTimer(bool on) { setOption(6, on); }
    void setHideDescriptions(bool on) { setOption(7, on); }
    // The bottom-left corner of option box 0 to 7, of the options close box
    // (8) and of the help close box (9); anything else ends the process.
    static geom::float2 getOptionButtonPos(int n);

    // Help panel (menu_help.cpp).
    void toggleHelp();
    void openHelp();
    void closeHelp();
    // Stores the rows and rebuilds the table.
    void setStatistics(const StatsTable& rows);
    void rebuildStatisticsTable();

    // Shows the HELP button exactly when every level is completed.
    void setGameCompleted(bool completed);
    // The board's info panel drawn in the bar.
    void setBoardOverlay(const ref<IEntity>& entity);
    void clearBoardOverlay();
    // Flashes the bar's lower third.
    void flashInfo();

    ref<ISimple3DVideoRoot> getVideoRoot() const { return mVideoRoot; }

    // A picture with three looks (normal, hover, pressed) over one quad.
    struct ButtonPicture {
        ref<ISimple3DPrimitive> primitive;
        engine::video::VertexStream positions;
        engine::video::VertexStream looks[3];
        int look = 0;
        void show(int newLook);
    };

    // A quad with a texture parameter of its own (and a colour, for the
    // pieces that fade).
    struct Picture {
        ref<ISimple3DPrimitive> primitive;
        ref<engine::video::shader::ShaderParameter> texture;
        ref<engine::video::shader::ShaderParameter> colour;
        void setTexture(const ref<engine::video::ITexture>& t);
        void setColour(float r, float g, float b, float a);
    };

    // State.
    State::t mState;
    float mTransitionStart;
    float mFlashStart;
    float mNoticeStart;
    int mOptionBits;
    bool mPressLock;
    bool mGameCompleted;

    ObserverManager<ButtonObserver> mButtonObservers;
    observer::SignalObserverManager mPanelClosedObservers;
    observer::SignalObserverManager mPanelOpenedObservers;
    observer::SignalObserverManager mStatisticsObservers;

    // GUI.
    ref<GuiRoot> mGui;
    ref<FixedSizeContainer> mContainer;
    ref<Component> mComponents[BUTTON_COUNT];
    ref<ButtonBehavior> mBehaviors[BUTTON_COUNT];
    ButtonPicture mButtonPictures[PICTURE_BUTTONS];

    // Scene.
    ref<ISimple3DVideoRoot> mVideoRoot;
    ref<Camera> mCamera;
    ref<EntityGroup> mRoot;
    ref<ISimple3DPrimitive> mBar;
    ref<EntityGroup> mOverlay;
    Picture mFlash;

    // Options panel.
    ref<EntityGroup> mOptionsGroup;
    ref<ISimple3DPrimitive> mOptionsBackdrop;
    Picture mOptionsTitle;
    Picture mOptionBoxes[OPTION_COUNT];
    Picture mOptionsClose;
    Picture mBoxHighlight;
    Picture mOptionsCloseHighlight;
    // The box under the box highlight, -1 while it is hidden.
    int mHighlightedBox;
    ref<TextPrimitive> mOptionTexts[OPTION_COUNT];
    ref<TextPrimitive> mNotice;
    Picture mNoticeColour;
    float mOptionsProgress;

    // Help panel.
    ref<EntityGroup> mHelpGroup;
    ref<EntityGroup> mStatisticsBoxGroup;
    ref<TextDialog> mStatisticsBox;
    ref<EntityGroup> mRowsGroup;
    std::vector<ref<TextPrimitive>> mRowTexts;
    Picture mHelpClose;
    Picture mHelpCloseHighlight;
    Picture mHelpTitle;
    // The table's two text colours (only their colour parameters are used).
    Picture mGoldText;
    Picture mPaleText;
    ref<engine::video::shader::IndirectShader> mGoldShader;
    ref<engine::video::shader::IndirectShader> mPaleShader;
    float mHelpProgress;
    StatsTable mStatistics;

    // Quit dialog.
    ref<EntityGroup> mQuitGroup;
    ref<EntityGroup> mQuitBoxGroup;
    ref<TextDialog> mQuitBox;
    float mQuitProgress;

private:
    void buildButtons();
    void buildOptionsPanel();
    void buildHelpPanel();
    void buildQuitDialog();
    void buildNotice();

    void onButtonEnter(int value);
    void onButtonLeave(int value);
    void onButtonPress(int value);
    void onButtonRelease(int value);
    void onButtonClick(int value);
    void onPanelEnter(int value, bool pressed);
    void onPanelLeave(int value);

    void setOptionsProgress(float p);
    void setHelpProgress(float p);
    void setQuitProgress(float p);
    void updateNotice(float t);
    void showNotice(const char* text);
    void addStatisticsRow(const StatsEntry* entry, float y);

    // Plays a catalogue sound unless mute is set.
    void play(int sound);
    float now() const;
};

}  // namespace tovak::vantrel
