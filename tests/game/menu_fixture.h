// A built menu over the null display, null sound and the scripted pointer,
// with the engine's loop time under the test's control and the menu's
// notifications recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/cpp/sound/null_sound.h"
#include "game/cpp/media/media_util.h"
#include "game/cpp/menu/menu.h"
#include "tests/game_data/media_test_support.h"

namespace vantrel_test {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        init_media();
        ASSERT_TRUE(g_media);
        menu = ref<Menu>(new Menu());
        menu->build();
        menu->mButtonObservers.addObserver(observer::NO_KEY,
                                           [this](Menu::BUTTON::t b) { reported.push_back(int(b)); });
        menu->mPanelOpenedObservers.addObserver(observer::NO_KEY, [this] { ++opened; });
        menu->mPanelClosedObservers.addObserver(observer::NO_KEY, [this] { ++closed; });
        at(1.0);
    }
    void TearDown() override { menu = ref<Menu>(); }

    // One pass of the main loop at engine time t.
    void at(double t) {
        env.engine.time = t;
        menu->update();
    }
    void later(double seconds) { at(env.engine.time + seconds); }

    // Pointer events, queued a little after each other.
    void feed(const char* object, float value) {
        eventTime += 0.001f;
        env.display->getScriptedPointer()->feed(object, eventTime, value);
    }
    void pointAt(float x, float y) {
        feed("x-axis", x);
        feed("y-axis", y);
        menu->update();
    }
    // The centre of a button, in menu units.
    static geom::float2 centre(int value) {
        const float* p = Menu::buttonPixels(value);
        MenuRect r = menuRectOfPixels(p[0], p[1], p[2], p[3]);
        return geom::float2{{(r.left + r.right) / 2, (r.bottom + r.top) / 2}};
    }
    void hover(int value) {
        geom::float2 c = centre(value);
        pointAt(c[0], c[1]);
    }
    void press() {
        feed("button 0", 1.0f);
        menu->update();
    }
    void release() {
        feed("button 0", -1.0f);
        menu->update();
    }
    void click(int value) {
        hover(value);
        press();
        release();
    }

    uint32_t plays(int sound) {
        return checked_cast<engine::sound::NullSoundSample>(g_media->mSounds[sound].get())->getPlayCount();
    }
    ITexture* textureOf(const Menu::Picture& p) {
        return resolveIn(p.primitive->getShader(), g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d();
    }
    geom::float4 colourOf(const ref<ShaderParameter>& colour) {
        shader::ResolutionContext context;
        return colour->resolve(&context)->getFloat4();
    }
    // The translation of an entity's transform.
    static geom::float2 offsetOf(const IEntity& e) {
        return geom::float2{{e.transform(0, 3), e.transform(1, 3)}};
    }

    MediaEnvironment env;
    ref<Menu> menu;
    std::vector<int> reported;
    int opened = 0;
    int closed = 0;
    float eventTime = 0.5f;
};

}  // namespace vantrel_test
