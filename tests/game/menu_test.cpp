// The menu bar: layout, the buttons' looks and clicks, the quit dialog and
// close requests, the flash, the board overlay and the drawn scene.
#include <gtest/gtest.h>

#include "tests/game/menu_fixture.h"

using namespace vantrel_test;

namespace {

// The list holds every button value; 18 and 19 are skipped. The test below confirms that 18 has no
// pixels and 19 has no index.
const int ALL_BUTTONS[Menu::BUTTON_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20};

// The corners of a quad primitive's position stream: x0, y0, x1, y1.
std::vector<float> quadBounds(MediaEnvironment& env, ISimple3DPrimitive& p, int stream = 0) {
    // The stream is read as x, y pairs. The bounds start from the first vertex and grow to the
    // smallest and largest coordinates. Stream 1 gives texture coordinates instead of positions.
    std::vector<float> v = vertexFloats(env, p.getVertexStreams()[stream].buffer.get());
    std::vector<float> b = {v[0], v[1], v[0], v[1]};
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        b[0] = std::min(b[0], v[i]);
        b[1] = std::min(b[1], v[i + 1]);
        b[2] = std::max(b[2], v[i]);
        b[3] = std::max(b[3], v[i + 1]);
    }
    return b;
}

// The order matches quadBounds: left, bottom, right, top.
void expectRect(const std::vector<float>& b, const MenuRect& r, const std::string& what) {
    EXPECT_NEAR(b[0], r.left, 1e-5f) << what;
    EXPECT_NEAR(b[1], r.bottom, 1e-5f) << what;
    EXPECT_NEAR(b[2], r.right, 1e-5f) << what;
    EXPECT_NEAR(b[3], r.top, 1e-5f) << what;
}

}  // namespace

// Menu units span ±4/3 across and ±1 up, with pixel y counted from the top. For (200, 300, 300,
// 150): x 200 gives -2/3 and x 500 gives 1/3, while y 300 gives 0 and y 450 gives -0.5.
TEST(MenuGeometry, DesignPixelsBecomeMenuUnits) {
    MenuRect r = menuRectOfPixels(0, 0, 800, 600);
    EXPECT_FLOAT_EQ(r.left, -4.0f / 3.0f);
    EXPECT_FLOAT_EQ(r.bottom, -1.0f);
    EXPECT_FLOAT_EQ(r.right, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(r.top, 1.0f);
    r = menuRectOfPixels(200, 300, 300, 150);
    EXPECT_FLOAT_EQ(r.left, -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(r.bottom, -0.5f);
    EXPECT_FLOAT_EQ(r.right, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(r.top, 0.0f);
}

// For each value: the value and index must map both ways, and the component must match the value's
// pixel rectangle. Values below PICTURE_BUTTONS must also have a picture quad on that same
// rectangle.
TEST_F(MenuFixture, ButtonsAndPicturesSitOnTheirRectangles) {
    for (int value : ALL_BUTTONS) {
        const int i = Menu::buttonIndex(value);
        ASSERT_GE(i, 0) << value;
        EXPECT_EQ(int(Menu::buttonValue(i)), value);
        const float* p = Menu::buttonPixels(value);
        const MenuRect r = menuRectOfPixels(p[0], p[1], p[2], p[3]);
        const Component& c = *menu->mComponents[i];
        EXPECT_NEAR(c.position[0], r.left, 1e-5f) << value;
        EXPECT_NEAR(c.position[1], r.bottom, 1e-5f) << value;
        EXPECT_NEAR(c.size[0], r.right - r.left, 1e-5f) << value;
        EXPECT_NEAR(c.size[1], r.top - r.bottom, 1e-5f) << value;
        if (value < Menu::PICTURE_BUTTONS) {
            std::vector<float> b = quadBounds(env, *menu->mButtonPictures[value].primitive);
            // These pictures are drawn inside the quit group, which only reaches its resting place
            // 0.5 s after requestQuit. Adding the group's y offset moves the quad's bounds to
            // where the button is.
            if (value >= Menu::BUTTON::QUIT_CONFIRM) {
                // Drawn where the button is once the dialog stands open.
                menu->requestQuit();
                later(0.5);
                const float dy = offsetOf(*menu->mQuitGroup)[1];
                b[1] += dy;
                b[3] += dy;
            }
            expectRect(b, r, "picture " + std::to_string(value));
        }
    }
    EXPECT_FALSE(Menu::buttonPixels(18));
    EXPECT_EQ(Menu::buttonIndex(19), -1);

    // BACK's three looks: atlas (200, 0), (200, 31) and (200, 62), 148 x 31.
    Menu::ButtonPicture& back = menu->mButtonPictures[Menu::BUTTON::BACK];
    // The atlas is 512 by 1024 texels. Look n takes texel rows 31n to 31(n+1) from the top, with v
    // flipped. For look 1, v runs from 1 - 62/1024 to 1 - 31/1024.
    for (int look = 0; look < 3; ++look) {
        back.show(look);
        std::vector<float> t = quadBounds(env, *back.primitive, 1);
        EXPECT_NEAR(t[0], 200.0f / 512, 1e-6f);
        EXPECT_NEAR(t[2], 348.0f / 512, 1e-6f);
        EXPECT_NEAR(t[3], 1.0f - 31.0f * look / 1024, 1e-6f) << look;
        EXPECT_NEAR(t[1], 1.0f - 31.0f * (look + 1) / 1024, 1e-6f) << look;
    }
    // The bar covers the left 200 design pixels over the full height and uses the MENU shader.
    expectRect(quadBounds(env, *menu->mBar), menuRectOfPixels(0, 0, 200, 600), "bar");
    EXPECT_EQ(menu->mBar->getShader(), g_media->mShaders[MediaShader::MENU]);
    EXPECT_EQ(menu->mButtonPictures[0].primitive->getDrawOrder(), getOrderOffset("menu_button"));
    EXPECT_EQ(menu->mButtonPictures[7].primitive->getDrawOrder(), getOrderOffset("menu_window_display"));

    // The camera spans the menu units.
    ref<Camera> camera = menu->mCamera;
    // An orthographic width of 8/3 (±4/3) gives the scale 2/(8/3) on x. A height of 2 (±1) gives 1
    // on y.
    EXPECT_NEAR(camera->projection(0, 0), 2.0f / 2.6666667f, 1e-5f);
    EXPECT_NEAR(camera->projection(1, 1), 1.0f, 1e-5f);
}

// Each click plays CLICK_DOWN on the press and CLICK_UP on the release, so five clicks give five
// of each.
TEST_F(MenuFixture, BarClicksAreReportedWithTheirSounds) {
    for (int value : {0, 1, 4, 5, 6}) {
        click(value);
    }
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 4, 5, 6}));
    EXPECT_EQ(plays(MediaSound::CLICK_DOWN), 5u);
    EXPECT_EQ(plays(MediaSound::CLICK_UP), 5u);

    // HELP is invisible and dead until the game is completed.
    EXPECT_FALSE(menu->mButtonPictures[Menu::BUTTON::HELP].primitive->isVisible());
    click(Menu::BUTTON::HELP);
    EXPECT_EQ(reported.size(), 5u);
    // Marking the game completed shows HELP and makes it answer. reset leaves it shown.
    menu->setGameCompleted(true);
    EXPECT_TRUE(menu->mButtonPictures[Menu::BUTTON::HELP].primitive->isVisible());
    click(Menu::BUTTON::HELP);
    EXPECT_EQ(reported.back(), int(Menu::BUTTON::HELP));
    menu->reset();
    EXPECT_TRUE(menu->mButtonPictures[Menu::BUTTON::HELP].primitive->isVisible());

    // The panels' buttons are dead while their panel is not open.
    for (int value : {9, 12, 17, 20, 7, 8}) {
        click(value);
    }
    EXPECT_EQ(reported.size(), 6u);
}

// Look 0 is normal, 1 is under the pointer and 2 is pressed. A press sets mPressLock; moving off
// the button clears it, so the later release reports nothing.
TEST_F(MenuFixture, LooksFollowThePointerAndADragOffClicksNothing) {
    Menu::ButtonPicture& back = menu->mButtonPictures[Menu::BUTTON::BACK];
    hover(Menu::BUTTON::BACK);
    EXPECT_EQ(back.look, 1);
    press();
    EXPECT_EQ(back.look, 2);
    EXPECT_TRUE(menu->mPressLock);
    // Off the button with the button held: normal look, the lock gone.
    pointAt(1.0f, 0.0f);
    EXPECT_EQ(back.look, 0);
    EXPECT_FALSE(menu->mPressLock);
    release();
    EXPECT_TRUE(reported.empty());
    // Another button takes the next press at once.
    click(Menu::BUTTON::RESTART);
    EXPECT_EQ(reported, (std::vector<int>{1}));
    EXPECT_EQ(menu->mButtonPictures[Menu::BUTTON::RESTART].look, 1);
    pointAt(1.0f, 0.0f);
    EXPECT_EQ(menu->mButtonPictures[Menu::BUTTON::RESTART].look, 0);
}

// With mute on, no menu sound plays at all. BACK is still reported, QUIT still opens the dialog,
// and the toggleOptions that follows while the dialog opens is ignored.
TEST_F(MenuFixture, MuteSilencesTheMenuButNotItsActions) {
    menu->setMute(true);
    click(Menu::BUTTON::BACK);
    click(Menu::BUTTON::QUIT);
    menu->toggleOptions();
    EXPECT_EQ(reported, (std::vector<int>{0}));
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    for (int s = 0; s < MediaSound::COUNT; ++s) {
        EXPECT_EQ(plays(s), 0u) << s;
    }
}

// Unlike the options panel, the quit dialog sends its opened notification at once. The dialog
// slides down to y 0.4 over 0.4 s, and closing also takes 0.4 s.
TEST_F(MenuFixture, QuitDialogOpensConfirmsAndCancels) {
    click(Menu::BUTTON::QUIT);
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(plays(MediaSound::FAST_SLIDE), 1u);
    // The dialog's buttons do nothing until it is fully open.
    click(Menu::BUTTON::QUIT_CONFIRM);
    click(Menu::BUTTON::QUIT_CANCEL);
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    later(0.2);
    EXPECT_TRUE(menu->mQuitGroup->isVisible());
    EXPECT_GT(offsetOf(*menu->mQuitGroup)[1], 0.4f);
    later(0.21);
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPEN);
    EXPECT_NEAR(offsetOf(*menu->mQuitGroup)[1], 0.4f, 1e-5f);

    click(Menu::BUTTON::QUIT_CANCEL);
    EXPECT_EQ(menu->mState, Menu::State::QUIT_CLOSING);
    EXPECT_EQ(plays(MediaSound::FAST_SLIDE_BACKWARD), 1u);
    later(0.3);
    EXPECT_EQ(closed, 0);
    later(0.11);
    EXPECT_EQ(menu->mState, Menu::State::IDLE);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(menu->mQuitGroup->isVisible());
    EXPECT_TRUE(reported.empty());

    // Open again: confirming, or the bar's QUIT, reports QUIT once.
    for (int quit : {Menu::BUTTON::QUIT_CONFIRM, Menu::BUTTON::QUIT}) {
        reported.clear();
        menu->requestQuit();
        later(0.5);
        ASSERT_EQ(menu->mState, Menu::State::QUIT_OPEN);
        click(quit);
        EXPECT_EQ(reported, (std::vector<int>{Menu::BUTTON::QUIT})) << quit;
        menu->reset();
    }
}

// The first close request opens the dialog. A second one while it opens is ignored. A third one
// once it is open reports QUIT.
TEST_F(MenuFixture, CloseRequestsAskFirstAndQuitSecond) {
    env.engine.runCloseHandler();
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    EXPECT_TRUE(reported.empty());
    env.engine.runCloseHandler();
    EXPECT_TRUE(reported.empty());
    later(0.5);
    env.engine.runCloseHandler();
    EXPECT_EQ(reported, (std::vector<int>{Menu::BUTTON::QUIT}));

    // With a panel open, the close request hides it at once and asks.
    menu->reset();
    reported.clear();
    menu->toggleOptions();
    later(0.5);
    ASSERT_EQ(menu->mState, Menu::State::OPTIONS_OPEN);
    env.engine.runCloseHandler();
    EXPECT_FALSE(menu->mOptionsGroup->isVisible());
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    menu->reset();
    menu->openHelp();
    later(0.5);
    ASSERT_EQ(menu->mState, Menu::State::HELP_OPEN);
    click(Menu::BUTTON::QUIT);
    EXPECT_FALSE(menu->mHelpGroup->isVisible());
    EXPECT_EQ(menu->mState, Menu::State::QUIT_OPENING);
    EXPECT_TRUE(reported.empty());
}

// The flash is drawn at the fader order over design pixels (0, 400) to (200, 600), the lower third
// of the bar. Its alpha falls from 1 to 0.5 by 0.2 s, and it is hidden once 0.4 s has passed.
TEST_F(MenuFixture, TheFlashFadesOutInAFewTenths) {
    ISimple3DPrimitive& flash = *menu->mFlash.primitive;
    EXPECT_FALSE(flash.isVisible());
    EXPECT_EQ(flash.getShader()->target->priority, getOrderOffset("fader"));
    expectRect(quadBounds(env, flash), menuRectOfPixels(0, 400, 200, 200), "flash");
    menu->flashInfo();
    EXPECT_TRUE(flash.isVisible());
    EXPECT_FLOAT_EQ(colourOf(menu->mFlash.colour)[3], 1.0f);
    later(0.2);
    EXPECT_NEAR(colourOf(menu->mFlash.colour)[3], 0.5f, 1e-4f);
    later(0.19);
    EXPECT_TRUE(flash.isVisible());
    later(0.02);
    EXPECT_FALSE(flash.isVisible());
}

// A second setBoardOverlay replaces the first entity instead of adding to it. The x offset of
// -1.29 is design pixel x = (-1.29 * 0.75 + 1) * 400 = 13.
TEST_F(MenuFixture, TheBoardOverlayTakesOneEntity) {
    ref<EntityGroup> info(new EntityGroup());
    ref<EntityGroup> other(new EntityGroup());
    menu->setBoardOverlay(info);
    menu->setBoardOverlay(other);
    ASSERT_EQ(menu->mOverlay->getChildren().size(), 1u);
    EXPECT_EQ(menu->mOverlay->getChildren()[0], ref<IEntity>(other));
    // The board's 15 x 15 layout lands in the bar's lower part.
    EXPECT_NEAR(menu->mOverlay->transform(0, 0), 0.13333334f, 1e-6f);
    EXPECT_NEAR(offsetOf(*menu->mOverlay)[0], -1.29f, 1e-6f);
    EXPECT_NEAR(offsetOf(*menu->mOverlay)[1], -0.50666f, 1e-6f);
    menu->clearBoardOverlay();
    EXPECT_TRUE(menu->mOverlay->getChildren().empty());
}

// The menu's root alone is handed to the display, so every frame item counted comes from the menu.
TEST_F(MenuFixture, TheDisplayDrawsMorePiecesWithAPanelOpen) {
    ref<video::VideoRootEntry> entry(new video::VideoRootEntry());
    entry->root = menu->getVideoRoot();
    env.display->setVideoRoots({entry});
    env.display->update();
    const size_t idle = env.display->getLastFrameItems().size();
    // The bar and the six bar buttons at least.
    EXPECT_GE(idle, 7u);
    menu->toggleOptions();
    later(0.5);
    env.display->update();
    // Backdrop, title, eight boxes, close box and eight texts.
    EXPECT_GE(env.display->getLastFrameItems().size(), idle + 19);
}

// The framed boxes of the open quit dialog and of the help panel, in design
// pixels: the quit dialog stands over the middle of the playing area around
// its two buttons.
TEST_F(MenuFixture, TheOpenDialogsFrameTheirButtons) {
    // The quit dialog must be fully open, so that its group stands at its resting offset.
    menu->requestQuit();
    later(0.5);
    ASSERT_EQ(menu->mState, Menu::State::QUIT_OPEN);
    struct Box {
        TextDialog* dialog;
        EntityGroup* boxGroup;
        EntityGroup* panel;
        float pixels[4];
    } boxes[] = {
        {menu->mQuitBox.get(), menu->mQuitBoxGroup.get(), menu->mQuitGroup.get(), {300, 320, 700, 470}},
        {menu->mStatisticsBox.get(), menu->mStatisticsBoxGroup.get(), menu->mHelpGroup.get(), {210, 10, 790, 590}},
    };
    // The frame's corners are carried through the panel, box group and dialog group transforms.
    // They are then turned back into design pixels by px = (x * 0.75 + 1) * 400 and py = (1 - y) *
    // 300. The upper corner gives the smaller pixel y.
    for (const Box& box : boxes) {
        std::vector<float> b = quadBounds(env, *box.dialog->mFrame);
        geom::matrix m = box.panel->hasTransform ? box.panel->transform : geom::matrix();
        // A panel without a transform of its own, such as the help group, counts as the identity.
        if (!box.panel->hasTransform) {
            m.setIdentity();
        }
        geom::matrix g;
        g.multiply(box.boxGroup->transform, box.dialog->mGroup->transform);
        m.multiply(m, g);
        geom::float3 low, high;
        m.transformPoint(geom::float3{{b[0], b[1], 0}}, low);
        m.transformPoint(geom::float3{{b[2], b[3], 0}}, high);
        EXPECT_NEAR((low[0] * 0.75f + 1) * 400, box.pixels[0], 0.05f);
        EXPECT_NEAR((high[0] * 0.75f + 1) * 400, box.pixels[2], 0.05f);
        EXPECT_NEAR((1 - high[1]) * 300, box.pixels[1], 0.05f);
        EXPECT_NEAR((1 - low[1]) * 300, box.pixels[3], 0.05f);
    }
}
