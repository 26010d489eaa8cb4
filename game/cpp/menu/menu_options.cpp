// The menu's options panel with its eight boxes, and the hot-key notice.
#include <algorithm>

#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "game/cpp/menu/menu.h"
#include "game/cpp/menu/menu_scene.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using namespace menu_scene;

// The index is the option's bit in mOptionBits; the first line is the title and the rest is the
// description.
const char* const OPTION_TEXTS[Menu::OPTION_COUNT] = {
    "NO ANIMATIONS\nTurn off pest animations\nand graphic effects",
    "IGNORE KEYBOARD\nIgnore all keyboard input",
    "SLIPPERY CURSOR\nCursor will slip off of\npests when dragging",
    "(F5) MUTE\nMute all sound effects\n(makes you lonely)",
    "(F9) SLO-MO\nSlows game way down\nfor precision play",
    "NO AUTO-ZOOM\nGame won't zoom out\nautomatically",
    "HIDE TIMER\nHide board timer\nand move counter",
    "HIDE TEXT\nHide board and\nlevel descriptions",
};

// The order is mute on, mute off, slow on, slow off, matching the index sum in setOption.
const char* const NOTICE_TEXTS[4] = {"F5 - Mute ON", "F5 - Mute OFF", "F9 - Slo-Mo ON", "F9 - Slo-Mo OFF"};

namespace {

// These are the option indices whose changes raise the hot-key notice.
constexpr int MUTE_OPTION = 3;
constexpr int SLOW_OPTION = 4;

}  // namespace

geom::float2 Menu::getOptionButtonPos(int n) {
    if (n >= 0 && n <= 7) {
        // n / 4 picks the column (x = -0.5 or 0.4), and (7 - n) % 4 picks the row counting from
        // the bottom, so each column runs top to bottom: n = 0 gives y = 0.3, n = 3 gives y =
        // -0.6, and n = 5 gives y = 0.
        return geom::float2{{float(n / 4) * 0.9f - 0.5f, float((7 - n) % 4) * 0.3f - 0.6f}};
    }
    if (n == 8) {
        return geom::float2{{1.11f, 0.78f}};
    }
    if (n == 9) {
        return geom::float2{{1.19f, 0.87f}};
    }
    // Any index outside 0 to 9 ends the process here.
    TE_NOTREACHED("Menu::getOptionButtonPos(%d) - argument must be between 0 and 9 inclusive", n);
}

void Menu::buildOptionsPanel() {
    mOptionsGroup = ref<EntityGroup>(new EntityGroup());

    // 540 x 540 pixels of frame units, doubled about x = 1/3 after the move:
    // design pixels (230, 30) to (770, 570).
    mOptionsBackdrop = createFramePrimitive(g_media->mFrames[MediaFrame::DIALOG], tuple<float, 2>{{540, 540}});
    // The frame's colour is overridden to white at 0.9 opacity, so the backdrop is slightly
    // see-through.
    mOptionsBackdrop->getShader()->target->overrider->setOverride(
        g_media->mTemplateParams[TemplateParam::COLOUR],
        ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{1, 1, 1, 0.9f}}))));
    mOptionsBackdrop->setDrawOrder(getOrderOffset("menu_window_backdrop"));
    const geom::matrix aboutThird =
        product(translation(1.0f / 3.0f, 0.0f), product(scaling(2.0f), translation(-1.0f / 3.0f, 0.0f)));
    mOptionsBackdrop->setTransform(product(aboutThird, translation(-0.11666667f, -0.45f)));
    mOptionsGroup->add(mOptionsBackdrop);

    const int display = getOrderOffset("menu_window_display");
    mOptionsTitle = makePicture(rectAt(-0.52f, 0.55f, 512, 64), g_media->mOptionsTexture, display, false);
    mOptionsGroup->add(mOptionsTitle.primitive);

    for (int n = 0; n < OPTION_COUNT; ++n) {
        const geom::float2 corner = getOptionButtonPos(n);
        // Bits set by setOption before the build have no box to update yet; they are picked up
        // here, when each box is created with its matching texture.
        const bool on = (mOptionBits >> n) & 1;
        mOptionBoxes[n] = makePicture(rectAt(corner[0], corner[1], 32, 32),
                                      on ? g_media->mWebBoxTexture : g_media->mDarkBoxTexture, display, false);
        mOptionsGroup->add(mOptionBoxes[n].primitive);
    }

    const geom::float2 close = getOptionButtonPos(8);
    mOptionsClose = makePicture(rectAt(close[0], close[1], 32, 32), g_media->mSmallDarkBoxXTexture,
                                getOrderOffset("menu_window_xbox"), false);
    mOptionsGroup->add(mOptionsClose.primitive);

    const int highlight = getOrderOffset("menu_window_highlight");
    // The box highlight is created at the origin and hidden; it is moved onto a box only when it
    // is shown.
    mBoxHighlight = makePicture(rectAt(0, 0, 32, 32), g_media->mLightBoxTexture, highlight, false);
    mBoxHighlight.primitive->setVisible(false);
    mOptionsGroup->add(mBoxHighlight.primitive);
    mOptionsCloseHighlight =
        makePicture(rectAt(close[0], close[1], 32, 32), g_media->mSmallLightBoxTexture, highlight, false);
    mOptionsCloseHighlight.primitive->setVisible(false);
    mOptionsGroup->add(mOptionsCloseHighlight.primitive);

    const float m = fontLineHeight();
    ref<IndirectShader> textShader = makeFontShader(0, 1, 0, 1, nullptr);
    for (int n = 0; n < OPTION_COUNT; ++n) {
        const geom::float2 corner = getOptionButtonPos(n);
        // Each text sits 0.15 units right of its box and is raised by the box's 32 pixels less one
        // line height, converted to menu units.
        mOptionTexts[n] = addText(*mOptionsGroup, textShader, OPTION_TEXTS[n], corner[0] + 0.15f,
                                  corner[1] + (32.0f - m) / PIXELS_PER_UNIT, display);
    }

    mRoot->add(mOptionsGroup);
    // The panel starts hidden and slid fully off to the left.
    setOptionsProgress(0.0f);
}

void Menu::buildNotice() {
    ref<ShaderParameter> colour;
    ref<IndirectShader> shader = makeFontShader(1.0f, 0.2f, 0.2f, 1.0f, &colour);
    mNoticeColour.colour = colour;
    // The notice is created once with the first text, hidden, and then reused: showNotice only
    // swaps its text.
    mNotice = addText(*mRoot, shader, NOTICE_TEXTS[0], -0.64666665f, -0.98f, getOrderOffset("menu_button"));
    if (mNotice->getPrimitive()) {
        mNotice->getPrimitive()->setVisible(false);
    }
}

void Menu::setOptionsProgress(float p) {
    mOptionsProgress = p;
    if (p <= 0.01f) {
        mOptionsGroup->setVisible(false);
        return;
    }
    mOptionsGroup->setVisible(true);
    const float e = geom::cosineEase(geom::cosineEase(p));
    // At e = 1 the group sits where it was built; at e = 0 it is 1.9 units to the left.
    mOptionsGroup->setTransform(translation(1.9f * e - 1.9f, 0.0f));
}

void Menu::toggleOptions() {
    // Only IDLE and OPTIONS_OPEN respond; a press while the panel is sliding, or while another
    // panel is up, is ignored.
    if (mState == State::IDLE) {
        mTransitionStart = now();
        mState = State::OPTIONS_OPENING;
        mBoxHighlight.primitive->setVisible(false);
        mHighlightedBox = -1;
        mOptionsCloseHighlight.primitive->setVisible(false);
        play(MediaSound::FAST_SLIDE);
    } else if (mState == State::OPTIONS_OPEN) {
        mTransitionStart = now();
        mState = State::OPTIONS_CLOSING;
        play(MediaSound::FAST_SLIDE_BACKWARD);
    }
}

void Menu::setOption(int index, bool on) {
    // Out-of-range indices are ignored, leaving the bits untouched.
    if (index < 0 || index >= OPTION_COUNT) {
        return;
    }
    const int bit = 1 << index;
    // For example, index 3 turned on sets bit 8; turned off, it clears only that bit.
    mOptionBits = on ? (mOptionBits | bit) : (mOptionBits & ~bit);
    if (mOptionBoxes[index].primitive) {
        mOptionBoxes[index].setTexture(on ? g_media->mWebBoxTexture : g_media->mDarkBoxTexture);
    }
    // The notice appears only when no panel is up or moving, and only for mute and slow; for
    // example, slow turned off gives index 2 + 1 = 3, "F9 - Slo-Mo OFF".
    if (mState == State::IDLE && (index == MUTE_OPTION || index == SLOW_OPTION)) {
        showNotice(NOTICE_TEXTS[(index == MUTE_OPTION ? 0 : 2) + (on ? 0 : 1)]);
    }
}

void Menu::showNotice(const char* text) {
    // The start time is reset even when a notice is already showing, so a repeated key press
    // restarts the fade.
    mNoticeStart = now();
    if (mNotice) {
        mNotice->setText(text);
    }
}

void Menu::updateNotice(float t) {
    if (!mNotice || !mNotice->getPrimitive()) {
        return;
    }
    // v falls from 2 to 0 over 1.5 seconds: the notice stays fully opaque for the first 0.75
    // seconds (v ≥ 1), then fades out, and is hidden once v drops to 0.01.
    const float v = 2.0f * (1.0f - (t - mNoticeStart) * 0.6666667f);
    if (v <= 0.01f) {
        mNotice->getPrimitive()->setVisible(false);
        return;
    }
    mNotice->getPrimitive()->setVisible(true);
    mNoticeColour.setColour(1.0f, 0.2f, 0.2f, std::min(v, 1.0f));
}

}  // namespace tovak::vantrel
