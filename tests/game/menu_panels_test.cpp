// The menu's options panel with the hot-key notice, the help panel with the
// statistics table, and the help page.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/menu_fixture.h"
#include "tests/game/opener_stub.h"
#include "tests/tlib0/log_capture.h"

using namespace vantrel_test;

namespace {

// The whole of part must appear in text; an empty part always matches, because find of an empty
// string returns 0.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds the one table row that setStatistics reads. mTime is in seconds and is shown as
// hours:minutes:seconds with the fraction dropped, so 3725.9 becomes "1:2:5" and 59.99 becomes
// "0:0:59".
ref<StatsEntry> stats(const char* name, int moves, float time, int gold, int silver) {
    ref<StatsEntry> e(new StatsEntry());
    e->mName = name;
    e->mMoves = moves;
    e->mTime = time;
    e->mGoldCount = gold;
    e->mSilverCount = silver;
    return e;
}

}  // namespace

// Boxes 0 to 7 stand in two columns of four. The left column is at x -0.5 and the right at 0.4,
// and each column runs down from y 0.3 to -0.6 in steps of 0.3. Boxes 8 and 9 are only checked for
// their own positions here.
TEST(MenuOptionBoxes, Corners) {
    const float expected[10][2] = {{-0.5f, 0.3f}, {-0.5f, 0.0f}, {-0.5f, -0.3f}, {-0.5f, -0.6f}, {0.4f, 0.3f},
                                   {0.4f, 0.0f},  {0.4f, -0.3f}, {0.4f, -0.6f},  {1.11f, 0.78f}, {1.19f, 0.87f}};
    for (int n = 0; n < 10; ++n) {
        geom::float2 c = Menu::getOptionButtonPos(n);
        EXPECT_NEAR(c[0], expected[n][0], 1e-6f) << n;
        EXPECT_NEAR(c[1], expected[n][1], 1e-6f) << n;
    }
    // Each box lies under its GUI button.
    for (int n = 0; n < 8; ++n) {
        // Box n belongs to button value NO_ANIMATIONS + n, so the option buttons' values are
        // consecutive in box order. The bottom-left corner of each button's rectangle must equal
        // its box position.
        const float* p = Menu::buttonPixels(Menu::BUTTON::NO_ANIMATIONS + n);
        MenuRect r = menuRectOfPixels(p[0], p[1], p[2], p[3]);
        EXPECT_NEAR(r.left, expected[n][0], 1e-5f) << n;
        EXPECT_NEAR(r.bottom, expected[n][1], 1e-5f) << n;
    }
}

// The threadsafe style runs the death statement in a fresh run of the test binary. The expected
// text is a regular expression, so its parentheses are escaped.
TEST(MenuOptionBoxesDeathTest, AnotherBoxEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Menu::getOptionButtonPos(10), "Menu::getOptionButtonPos\\(10\\) - argument must be between 0 and 9");
}

// Opening and closing each take 0.4 s. Halfway, at 0.2 s, the group's x offset is -0.95; at 0.41 s
// it rests at 0 and the state is OPTIONS_OPEN.
TEST_F(MenuFixture, OptionsPanelSlidesInTakesClicksAndSlidesOut) {
    menu->toggleOptions();
    EXPECT_EQ(menu->mState, Menu::State::OPTIONS_OPENING);
    EXPECT_EQ(plays(MediaSound::FAST_SLIDE), 1u);
    // The game makes itself modal for the options: the menu reports no
    // opening of its own.
    EXPECT_EQ(opened, 0);
    later(0.2);
    EXPECT_TRUE(menu->mOptionsGroup->isVisible());
    EXPECT_NEAR(offsetOf(*menu->mOptionsGroup)[0], -0.95f, 1e-4f);
    // This click comes while the panel is still sliding in, so the panel's buttons do not answer
    // it and nothing is reported.
    click(Menu::BUTTON::MUTE);
    EXPECT_TRUE(reported.empty());
    later(0.21);
    EXPECT_EQ(menu->mState, Menu::State::OPTIONS_OPEN);
    EXPECT_NEAR(offsetOf(*menu->mOptionsGroup)[0], 0.0f, 1e-5f);

    // One highlight follows the pointer from box to box.
    hover(Menu::BUTTON::SLIPPERY_CURSOR);
    // Box 2 sits at y -0.3, so the single highlight must move to that row. It shows the pressed
    // texture only while the button is held.
    ASSERT_TRUE(menu->mBoxHighlight.primitive->isVisible());
    EXPECT_NEAR(offsetOf(*menu->mBoxHighlight.primitive)[1], -0.3f, 1e-5f);
    EXPECT_EQ(textureOf(menu->mBoxHighlight), g_media->mLightBoxTexture.get());
    press();
    EXPECT_EQ(textureOf(menu->mBoxHighlight), g_media->mLightBoxDownTexture.get());
    release();
    EXPECT_EQ(textureOf(menu->mBoxHighlight), g_media->mLightBoxTexture.get());
    hover(Menu::BUTTON::HIDE_TIMER);
    EXPECT_TRUE(menu->mBoxHighlight.primitive->isVisible());
    EXPECT_NEAR(offsetOf(*menu->mBoxHighlight.primitive)[0], 0.4f, 1e-5f);
    // A point outside every box hides the box highlight. The close button has a highlight of its
    // own that behaves the same way.
    pointAt(0.0f, 0.6f);
    EXPECT_FALSE(menu->mBoxHighlight.primitive->isVisible());
    hover(Menu::BUTTON::OPTIONS_CLOSE);
    EXPECT_TRUE(menu->mOptionsCloseHighlight.primitive->isVisible());
    pointAt(0.0f, 0.6f);
    EXPECT_FALSE(menu->mOptionsCloseHighlight.primitive->isVisible());

    // The reported list shows the numbering: box 2 is value 11, NO_ANIMATIONS is 9 and
    // OPTIONS_CLOSE is 17.
    for (int value = Menu::BUTTON::NO_ANIMATIONS; value <= Menu::BUTTON::OPTIONS_CLOSE; ++value) {
        click(value);
    }
    // The press and release on box 2 above was a click as well.
    EXPECT_EQ(reported, (std::vector<int>{11, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    // The menu does not change the options itself.
    EXPECT_EQ(menu->mOptionBits, 0);

    // The backward slide sound plays when closing begins. The closed notification waits until the
    // state reaches IDLE, which is after 0.39 s but by 0.41 s.
    menu->toggleOptions();
    EXPECT_EQ(menu->mState, Menu::State::OPTIONS_CLOSING);
    EXPECT_EQ(plays(MediaSound::FAST_SLIDE_BACKWARD), 1u);
    later(0.39);
    EXPECT_EQ(closed, 0);
    later(0.02);
    EXPECT_EQ(menu->mState, Menu::State::IDLE);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(menu->mOptionsGroup->isVisible());
}

// Design pixels map to menu units by x = (px/400 - 1) * 4/3 and y = 1 - py/300. The backdrop's
// local x of 0 and 0.9 land on pixels 230 (-0.5667) and 770 (1.2333). Its bottom edge at pixel 570
// gives y -0.9.
TEST_F(MenuFixture, OptionSettersShowTheirBoxesAndNotices) {
    // The panel's layout: backdrop over design pixels (230, 30) to (770, 570).
    const geom::matrix& m = menu->mOptionsBackdrop->transform;
    EXPECT_NEAR(m(0, 0) * 0.0f + m(0, 3), -0.5666667f, 1e-5f);
    EXPECT_NEAR(m(0, 0) * 0.9f + m(0, 3), 1.2333333f, 1e-5f);
    EXPECT_NEAR(m(1, 3), -0.9f, 1e-5f);
    // Before any setter runs, every option shows its text and the dark (off) box.
    for (int n = 0; n < Menu::OPTION_COUNT; ++n) {
        EXPECT_EQ(menu->mOptionTexts[n]->getText(), OPTION_TEXTS[n]);
        EXPECT_EQ(textureOf(menu->mOptionBoxes[n]), g_media->mDarkBoxTexture.get());
    }
    EXPECT_EQ(std::string(OPTION_TEXTS[3]), "(F5) MUTE\nMute all sound effects\n(makes you lonely)");

    // Ignore-keyboard is option 1, so it sets bit 0x2. An on box uses mWebBoxTexture.
    menu->setIgnoreKeyboard(true);
    EXPECT_EQ(menu->mOptionBits, 0x2);
    EXPECT_EQ(textureOf(menu->mOptionBoxes[1]), g_media->mWebBoxTexture.get());
    ISimple3DPrimitive& notice = *menu->mNotice->getPrimitive();
    // later(0.0) runs one update without moving the clock, so the notice's visibility is worked
    // out again at the same time.
    later(0.0);
    EXPECT_FALSE(notice.isVisible());

    // Mute and slow show their notice while no panel is open: full red for
    // 0.75 s, gone after 1.5 s.
    struct Case {
        void (Menu::*set)(bool);
        bool on;
        const char* text;
    } cases[] = {{&Menu::setMute, true, "F5 - Mute ON"},
                 {&Menu::setMute, false, "F5 - Mute OFF"},
                 {&Menu::setSlow, true, "F9 - Slo-Mo ON"},
                 {&Menu::setSlow, false, "F9 - Slo-Mo OFF"}};
    // Each case sets, then checks at 0, 0.75, 1.125 and 1.501 s. The alpha holds at 1 up to 0.75
    // s, is 0.5 at 1.125 s (halfway through the fade from 0.75 to 1.5 s), and the notice is hidden
    // once 1.5 s has passed. Each set-then-clear pair leaves only the 0x2 bit.
    for (const Case& c : cases) {
        (menu.get()->*c.set)(c.on);
        later(0.0);
        EXPECT_EQ(menu->mNotice->getText(), c.text);
        EXPECT_TRUE(notice.isVisible()) << c.text;
        later(0.75);
        EXPECT_NEAR(colourOf(menu->mNoticeColour.colour)[3], 1.0f, 1e-4f) << c.text;
        later(0.375);
        EXPECT_NEAR(colourOf(menu->mNoticeColour.colour)[3], 0.5f, 1e-3f) << c.text;
        later(0.376);
        EXPECT_FALSE(notice.isVisible()) << c.text;
    }
    EXPECT_EQ(menu->mOptionBits, 0x2);

    // A second press restarts the notice with the latest text.
    menu->setMute(true);
    // The notice is measured from the latest call. At 2.0 s after the first call it is still
    // shown, because the second call came at 1.0 s.
    later(1.0);
    menu->setMute(false);
    later(1.0);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(menu->mNotice->getText(), "F5 - Mute OFF");
    // Options applied all at once show none.
    menu->setMute(true);
    // Setting the start far into the past is what an all-at-once apply does, so the notice counts
    // as long expired.
    menu->mNoticeStart = -999.0f;
    later(0.0);
    EXPECT_FALSE(notice.isVisible());

    // In the open panel the box changes, but no notice shows.
    menu->toggleOptions();
    later(0.5);
    menu->setMute(false);
    later(0.0);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(textureOf(menu->mOptionBoxes[3]), g_media->mDarkBoxTexture.get());
}

// Clicking HELP only reports the button. The panel opens through toggleHelp, which takes 0.4 s. At
// 0.2 s, the title, the close button and the pale text are at alpha 0.5, and the table frame is at
// 0.45.
TEST_F(MenuFixture, HelpPanelFadesInAndOut) {
    menu->setGameCompleted(true);
    click(Menu::BUTTON::HELP);
    EXPECT_EQ(reported, (std::vector<int>{Menu::BUTTON::HELP}));
    menu->toggleHelp();
    EXPECT_EQ(menu->mState, Menu::State::HELP_OPENING);
    EXPECT_EQ(plays(MediaSound::FAST_HUM_UP), 1u);
    later(0.2);
    EXPECT_TRUE(menu->mHelpGroup->isVisible());
    EXPECT_NEAR(colourOf(menu->mHelpTitle.colour)[3], 0.5f, 1e-4f);
    EXPECT_NEAR(colourOf(menu->mHelpClose.colour)[3], 0.5f, 1e-4f);
    EXPECT_NEAR(colourOf(menu->mPaleText.colour)[3], 0.5f, 1e-4f);
    EXPECT_NEAR(colourOf(menu->mStatisticsBox->mFrameColour)[3], 0.45f, 1e-4f);
    // The panel fades in place.
    EXPECT_FALSE(menu->mHelpGroup->hasTransform);
    later(0.21);
    EXPECT_EQ(menu->mState, Menu::State::HELP_OPEN);
    EXPECT_NEAR(colourOf(menu->mHelpTitle.colour)[3], 1.0f, 1e-4f);

    // The help close button has a highlight of its own, which shows the small pressed-box texture
    // while held.
    hover(Menu::BUTTON::HELP_CLOSE);
    EXPECT_TRUE(menu->mHelpCloseHighlight.primitive->isVisible());
    press();
    EXPECT_EQ(textureOf(menu->mHelpCloseHighlight), g_media->mSmallLightBoxDownTexture.get());
    release();
    EXPECT_EQ(reported.back(), int(Menu::BUTTON::HELP_CLOSE));
    // closeHelp hides the close highlight at once, before the 0.4 s fade out ends.
    menu->closeHelp();
    EXPECT_EQ(menu->mState, Menu::State::HELP_CLOSING);
    EXPECT_FALSE(menu->mHelpCloseHighlight.primitive->isVisible());
    EXPECT_EQ(plays(MediaSound::FAST_HUM_DOWN), 1u);
    later(0.41);
    EXPECT_EQ(menu->mState, Menu::State::IDLE);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(menu->mHelpGroup->isVisible());
    // Only open help closes; only idle opens.
    menu->closeHelp();
    EXPECT_EQ(menu->mState, Menu::State::IDLE);
    menu->toggleOptions();
    menu->toggleHelp();
    EXPECT_EQ(menu->mState, Menu::State::OPTIONS_OPENING);
}

// The header holds six texts, one for each column. Each row of statistics adds six more, so three
// rows give 24 and two rows give 18.
TEST_F(MenuFixture, StatisticsTableTextsPlacesAndColours) {
    // No rows: the header alone, pale.
    ASSERT_EQ(menu->mRowTexts.size(), 6u);
    EXPECT_EQ(menu->mRowTexts[0]->getText(), "Level\nName");
    EXPECT_EQ(menu->mRowTexts[5]->getText(), "Percent\nGold");
    EXPECT_EQ(menu->mRowTexts[0]->getShader(), menu->mPaleShader);
    EXPECT_NEAR(offsetOf(*menu->mRowTexts[0]->getPrimitive())[1], 0.3f, 1e-6f);
    // Every pass of the pale shader draws at the "menu_help_media" order offset.
    for (const ref<shader::PassRef>& pass : menu->mPaleShader->target->passRefs) {
        EXPECT_EQ(pass->priority, getOrderOffset("menu_help_media"));
    }

    // "Overall" sorts between the levels here: each level keeps the line of
    // its place in the map, and "Overall" goes below the whole map.
    StatsTable rows;
    rows["Apple"] = stats("Apple", 40, 3725.9f, 2, 0);
    rows["Overall"] = stats("Overall", 52, 3800.0f, 3, 3);
    rows["Zeta"] = stats("Zeta", 12, 74.2f, 1, 3);
    {
        // The log capture is kept only around this call, so that the diagnostic naming "Apple"
        // comes from setStatistics itself.
        LogCapture log;
        menu->setStatistics(rows);
        EXPECT_TRUE(contains(log.text(), "iter1->first.c_str() : Apple"));
    }
    ASSERT_EQ(menu->mRowTexts.size(), 24u);
    // h is one display-font line in menu units, because a menu unit is 300 design pixels high.
    // Rows are spaced 1.5 h apart below y 0.2, and each text is scaled by h.
    const float h = g_media->mFonts[MediaFont::DISPLAY]->getMetrics()->lineHeight / 300.0f;
    // Percent gold is gold / (gold + silver), with no rounding needed here: Apple's 2 and 0 give
    // 100%, Zeta's 1 and 3 give 25%, and Overall's 3 and 3 give 50%. Only Apple is drawn with the
    // gold shader in this table.
    struct Row {
        int first;
        float y;
        const char* texts[6];
        bool pale;
    } expected[] = {
        {6, 0.2f, {"Apple", "40", "1:2:5", "2", "0", "100%"}, false},
        {12, 0.2f - 2 * h * 1.5f, {"Zeta", "12", "0:1:14", "1", "3", "25%"}, true},
        {18, 0.2f - 4 * h * 1.5f, {"Overall", "52", "1:3:20", "3", "3", "50%"}, true},
    };
    const float columns[6] = {-0.55f, -0.1f, 0.15f, 0.4f, 0.7f, 1.0f};
    for (const Row& row : expected) {
        for (int c = 0; c < 6; ++c) {
            const ref<TextPrimitive>& t = menu->mRowTexts[row.first + c];
            EXPECT_EQ(t->getText(), row.texts[c]);
            EXPECT_EQ(t->getShader(), row.pale ? menu->mPaleShader : menu->mGoldShader) << row.texts[0];
            geom::float2 at = offsetOf(*t->getPrimitive());
            EXPECT_NEAR(at[0], columns[c], 1e-6f);
            EXPECT_NEAR(at[1], row.y, 1e-5f) << row.texts[0];
            EXPECT_NEAR(t->getPrimitive()->transform(0, 0), h, 1e-6f);
        }
    }
    geom::float4 gold = colourOf(menu->mGoldText.colour);
    EXPECT_FLOAT_EQ(gold[1], 0.87890625f);
    geom::float4 pale = colourOf(menu->mPaleText.colour);
    EXPECT_FLOAT_EQ(pale[0], 0.9453125f);

    // No gold medal: 0%, whatever the silver count; a level after
    // "Overall" leaves an empty line where "Overall" stands in the map.
    rows.clear();
    rows["Overall"] = stats("Overall", 0, 0.0f, 0, 3);
    rows["Pond"] = stats("Pond", 9, 59.99f, 0, 3);
    menu->setStatistics(rows);
    ASSERT_EQ(menu->mRowTexts.size(), 18u);
    EXPECT_EQ(menu->mRowTexts[6]->getText(), "Pond");
    EXPECT_EQ(menu->mRowTexts[8]->getText(), "0:0:59");
    EXPECT_EQ(menu->mRowTexts[11]->getText(), "0%");
    EXPECT_NEAR(offsetOf(*menu->mRowTexts[6]->getPrimitive())[1], 0.2f - h * 1.5f, 1e-5f);
    EXPECT_NEAR(offsetOf(*menu->mRowTexts[12]->getPrimitive())[1], 0.2f - 3 * h * 1.5f, 1e-5f);
}

// The test works in an empty temporary working directory, so the help page is missing at first.
TEST(MenuHelpPage, AMissingPageOrOpenerIsAWarning) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    {
        LogCapture log;
        EXPECT_FALSE(openHelpPage());
        EXPECT_TRUE(contains(log.text(), "[WARN] the help page 'help/index.html' is not in the working directory"));
    }
    std::filesystem::create_directories(dir / "help");
    dir.write("help/index.html", "<html></html>");
    {
        // The stub records the opened path. The expected path uses the canonical directory,
        // because the temporary path may pass through symbolic links.
        OpenerStub opener;
        EXPECT_TRUE(openHelpPage());
        EXPECT_EQ(opener.opened(5000), std::filesystem::canonical(dir.path()).string() + "/help/index.html\n");
    }
    {
        ::setenv("VANTREL_OPENER", (dir / "no-such-opener").c_str(), 1);
        LogCapture log;
        EXPECT_FALSE(openHelpPage());
        ::unsetenv("VANTREL_OPENER");
        EXPECT_TRUE(contains(log.text(), "[WARN] could not open the help page 'help/index.html'")) << log.text();
    }
}
