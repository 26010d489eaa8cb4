// init_media over the generated data tree through the null display, the
// null sound driver and the scripted input driver.
#include <gtest/gtest.h>

#include "game/cpp/media/media_util.h"
#include "tests/game_data/media_test_support.h"
#include "tests/tlib0/log_capture.h"

using namespace vantrel_test;

namespace {

// Builds the full catalogue once per test. The env member is constructed with the fixture, before
// SetUp runs, so init_media sees the null display, the null sound driver and the scripted input.
class MediaCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        init_media();
        ASSERT_TRUE(g_media);
    }
    MediaEnvironment env;
};

// Checks width, height and the mip level count that the back end recorded for the texture. The
// catalogue expects -1 for textures loaded with their whole mip chain and 0 for the rest.
void expectSize(MediaEnvironment& env, const ref<ITexture>& t, int w, int h, int mipLevels, const char* what) {
    ASSERT_TRUE(t) << what;
    EXPECT_EQ(t->getSize().width, w) << what;
    EXPECT_EQ(t->getSize().height, h) << what;
    // textureRecord looks the texture up in the environment's back end, so the count is the one
    // the loader asked for, not a property of the texture.
    EXPECT_EQ(textureRecord(env, t.get()).mipLevels, mipLevels) << what;
}

ITexture* shaderTexture(const ref<IndirectShader>& s) {
    // Resolves the TEXTURE template parameter inside the shader instance and returns the texture
    // bound to it.
    return resolveIn(s, g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d();
}

}  // namespace

TEST_F(MediaCatalogue, NamedTexturesHaveTheirSizesAndLevels) {
    Media& m = *g_media;
    expectSize(env, m.mFrames[0].mTexture, 64, 64, 0, "chooser frame");
    expectSize(env, m.mFrames[1].mTexture, 64, 64, 0, "dialog frame");
    // The two frames share a 64 by 64 size but differ in border width.
    EXPECT_EQ(m.mFrames[0].mBorder, 10);
    EXPECT_EQ(m.mFrames[1].mBorder, 8);
    expectSize(env, m.mDefaultTexture, 16, 16, 0, "pink");
    expectSize(env, m.mGrassTexture, 128, 128, -1, "grass");
    expectSize(env, m.mDirtTexture, 128, 128, -1, "dirt");
    expectSize(env, m.mMenuTexture, 512, 1024, -1, "menu");
    expectSize(env, m.mOptionsTexture, 512, 64, -1, "options");
    expectSize(env, m.mStatsTitleTexture, 512, 128, -1, "stats title");
    for (const ref<ITexture>& t : {m.mLightBoxTexture, m.mLightBoxDownTexture, m.mDarkBoxTexture, m.mWebBoxTexture,
                                   m.mSmallDarkBoxXTexture, m.mSmallLightBoxTexture, m.mSmallLightBoxDownTexture}) {
        expectSize(env, t, 32, 32, -1, "menu box");
    }
    for (const ref<ITexture>& t : {m.mZap1Texture, m.mZap2Texture, m.mZap3Texture, m.mBlatTexture}) {
        expectSize(env, t, 128, 128, -1, "effect");
    }
    // The gold medal picture loads without a chain, while its hover variant loads the full chain.
    EXPECT_EQ(shaderTexture(m.mShaders[MediaShader::CHOOSER_GOLD_MEDAL])->getSize().height, 128);
    EXPECT_EQ(textureRecord(env, shaderTexture(m.mShaders[MediaShader::CHOOSER_GOLD_MEDAL])).mipLevels, 0);
    EXPECT_EQ(textureRecord(env, shaderTexture(m.mShaders[MediaShader::CHOOSER_GOLD_MEDAL_HOVER])).mipLevels, -1);
}

TEST_F(MediaCatalogue, FontsAndSounds) {
    // The null display records each font it creates. The order of that record must match mFonts.
    const std::vector<video::null_display::FontRecord>& fonts = env.display->getFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].size, 12);
    EXPECT_EQ(fonts[1].size, 10);
    for (const auto& f : fonts) {
        EXPECT_TRUE(f.antialiased);
        EXPECT_EQ(f.offset[0], 0.0f);
        EXPECT_EQ(f.offset[1], 0.0f);
    }
    EXPECT_EQ(fonts[0].font, g_media->mFonts[0]);
    EXPECT_EQ(fonts[1].font, g_media->mFonts[1]);
    for (int i = 0; i < MediaSound::COUNT; ++i) {
        // Every sound slot must hold a null sample with bytes loaded. A missing or empty file
        // would fail here by index.
        auto* s = dynamic_cast<engine::sound::NullSoundSample*>(g_media->mSounds[i].get());
        ASSERT_TRUE(s) << i;
        EXPECT_GT(s->getBytes()->size, 0u) << i;
    }
    // Pins the position of START in the sound enumeration.
    EXPECT_EQ(MediaSound::START, 17);
}

TEST_F(MediaCatalogue, EveryReferenceFieldIsFilledButTheTwoLazyBuffers) {
    Media& m = *g_media;
    // These two index buffers are the only references still empty after init_media.
    EXPECT_FALSE(m.mChooserIndexBuffer);
    EXPECT_FALSE(m.mFrameIndexBuffer);
    EXPECT_TRUE(m.mPosTexDeclaration && m.mPosDeclaration && m.mSimple3D && m.mInteriorShader);
    for (int i = 0; i < Media::RENDER_STATE_SETS; ++i) EXPECT_TRUE(m.mRenderStates[i]) << i;
    for (int i = 0; i < Media::PASSES; ++i) EXPECT_TRUE(m.mPasses[i]) << i;
    for (int i = 0; i < TemplateParam::COUNT; ++i) EXPECT_TRUE(m.mTemplateParams[i]) << i;
    for (int i = 0; i < MediaShader::COUNT; ++i) EXPECT_TRUE(m.mShaders[i]) << i;
    for (int i = 0; i < MediaInput::COUNT; ++i) EXPECT_TRUE(m.mInputs[i]) << i;
    for (int i = 0; i < Media::ROTATED_BEES; ++i) EXPECT_TRUE(m.mRotatedBeeShaders[i]) << i;
    for (const ref<IndirectShader>& s :
         {m.mLockedEntranceShader, m.mLockedExitShader, m.mTeleportRingShader, m.mTeleportExitEffectShader,
          m.mHiveButtonDownShader, m.mTurnRightHiveButtonDownShader, m.mTurnLeftHiveButtonDownShader,
          m.mTurnAroundHiveButtonDownShader, m.mBouncerWestShader, m.mBouncerSouthShader}) {
        EXPECT_TRUE(s);
    }
    EXPECT_FLOAT_EQ(m.mTranslucentAlpha, 0.4f);
}

TEST_F(MediaCatalogue, VertexDeclarations) {
    auto* posTex = checked_cast<video::generic_display::GenericVertexDeclaration>(g_media->mPosTexDeclaration.get());
    auto* pos = checked_cast<video::generic_display::GenericVertexDeclaration>(g_media->mPosDeclaration.get());
    // Each declaration is looked up in the back end's record by its handle. The
    // position-and-texture one has two elements and the position-only one has only the first.
    const video::VertexElementList& a = env.backEnd()->getVertexDeclarations().at(posTex->getHandle());
    const video::VertexElementList& b = env.backEnd()->getVertexDeclarations().at(pos->getHandle());
    EXPECT_EQ(a, (video::VertexElementList{{0, 0, 2, 1, 0}, {1, 0, 2, 6, 0}}));
    EXPECT_EQ(b, (video::VertexElementList{{0, 0, 2, 1, 0}}));
}

TEST_F(MediaCatalogue, DefaultStatesLeaveTheDepthBufferAlone) {
    shader::RenderStateSet* d = env.display->getDefaultRenderStateSet();
    // After init_media, the display's default state set has both depth testing and depth writing
    // turned off.
    EXPECT_FALSE(d->values.at(shader::RenderStateId::DEPTH_TEST_ENABLE).getBoolean());
    EXPECT_FALSE(d->values.at(shader::RenderStateId::DEPTH_WRITE_ENABLE).getBoolean());
}

TEST_F(MediaCatalogue, FormulaAtoms) {
    const auto& atoms = g_media->mFormulaAtoms;
    // There are 27 named atoms. Compound atoms hold the very same operand objects as the
    // standalone entries, which is checked by pointer equality.
    EXPECT_EQ(atoms.size(), 27u);
    // Compound atoms share their operands with their own entries.
    EXPECT_EQ(atoms.at("12t")->left, atoms.at("12.0"));
    EXPECT_EQ(atoms.at("12t")->right, atoms.at("t"));
    EXPECT_EQ(atoms.at("sin(4t)")->left, atoms.at("4t"));
    // Atoms read the engine time from the environment, so setting env.engine.time drives them. At
    // t = 0.5, 12t gives 12 × 0.5 = 6.
    env.engine.time = 0.0;
    EXPECT_NEAR(atoms.at("sinus1")->evaluate(nullptr), 0.6f, 1e-6f);
    EXPECT_NEAR(atoms.at("sin(t)")->evaluate(nullptr), 0.0f, 1e-6f);
    env.engine.time = 0.5;
    EXPECT_NEAR(atoms.at("12t")->evaluate(nullptr), 6.0f, 1e-6f);
    // Samples t from 0 to 199 × 0.013 = 2.587 and checks that sinus1 never leaves [0.2, 1].
    for (int i = 0; i < 200; ++i) {
        env.engine.time = i * 0.013;
        const float v = atoms.at("sinus1")->evaluate(nullptr);
        EXPECT_GE(v, 0.2f - 1e-6f);
        EXPECT_LE(v, 1.0f + 1e-6f);
    }
}

TEST_F(MediaCatalogue, ColourTables) {
    const Media& m = *g_media;
    // 0.003921569 is 1/255, so these components are byte values scaled to [0, 1].
    expectFloat4(m.mItemColours[0], 0.0f, 150 * 0.003921569f, 1.0f, 1.0f);
    expectFloat4(m.mTranslucentColours[3], 1.0f, 0.25490198f, 1.0f, 0.4f);
    expectFloat4(m.mItemColours[6], 185 * 0.003921569f, 200 * 0.003921569f, 215 * 0.003921569f, 1.0f);
    expectFloat4(m.mExtraColours[0], 0.1171875f, 0.390625f, 1, 1);
    expectFloat4(m.mExtraColours[9], 1, 0, 0.5f, 1);
    EXPECT_STREQ(getItemColourName(7), "yellow");
}

TEST_F(MediaCatalogue, NamedShaderInstances) {
    const Media& m = *g_media;
    const char* names[] = {"bgdirt", "cursor", "menu", "chooser_goodarc", "chooser_badarc", "chooser_border_complete",
                           "chooser_border_complete_hover", "chooser_border_cantplay", "chooser_border_canplay",
                           "chooser_border_canplay_hover", "chooser_gold_medal", "chooser_silver_medal",
                           "chooser_gold_medal_hover", "chooser_silver_medal_hover"};
    // Slots 10 to 23 of mShaders hold the named instances in exactly this order.
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(m.mShaders[10 + i]->target->name, names[i]);
    }
    // The background is drawn at priority -1000, the menu at 0 and the cursor at 1000.
    EXPECT_EQ(m.mShaders[MediaShader::BGDIRT]->target->priority, -1000);
    EXPECT_EQ(m.mShaders[MediaShader::CURSOR]->target->priority, 1000);
    EXPECT_EQ(m.mShaders[MediaShader::MENU]->target->priority, 0);
    // The cursor shares the passes of its template.
    EXPECT_EQ(m.mShaders[MediaShader::CURSOR]->target->passRefs.at(0)->pass, m.mPasses[5]);
    EXPECT_EQ(shaderTexture(m.mShaders[MediaShader::MENU]), m.mMenuTexture.get());
    // The background instance does not use mDirtTexture directly.
    EXPECT_NE(shaderTexture(m.mShaders[MediaShader::BGDIRT]), m.mDirtTexture.get());
    EXPECT_EQ(shaderTexture(m.mShaders[MediaShader::CHOOSER_BORDER_CANTPLAY]), m.mFrames[0].mTexture.get());
    // Template parameter 0 holds the colour: grey for the bad arc and a fixed green for a
    // completed border.
    expectFloat4(resolveIn(m.mShaders[MediaShader::CHOOSER_BADARC], m.mTemplateParams[0])->getFloat4(), 0.5f, 0.5f, 0.5f, 1);
    expectFloat4(resolveIn(m.mShaders[MediaShader::CHOOSER_BORDER_COMPLETE], m.mTemplateParams[0])->getFloat4(), 0,
                 0.8235294f, 0, 1);
    // The playable border's green pulses once a second.
    env.engine.time = 0.25;
    expectFloat4(resolveIn(m.mShaders[MediaShader::CHOOSER_BORDER_CANPLAY], m.mTemplateParams[0])->getFloat4(), 0,
                 0.8235294f, 0, 1);
    // Half a second later the green component drops from 0.8235294 to 0.45882353, so its value
    // depends on engine time.
    env.engine.time = 0.75;
    expectFloat4(resolveIn(m.mShaders[MediaShader::CHOOSER_BORDER_CANPLAY], m.mTemplateParams[0])->getFloat4(), 0,
                 0.45882353f, 0, 1);
}

TEST_F(MediaCatalogue, InputMultiplexersFollowTheirObjects) {
    const Media& m = *g_media;
    EXPECT_EQ(m.mInputs[MediaInput::POINTER_X]->getSource()->getName(), "x-axis");
    EXPECT_EQ(m.mInputs[MediaInput::POINTER_BUTTON_1]->getSource()->getName(), "button 1");
    // The pointer axes come from the display's pointer, and the keys come from the scripted
    // keyboard device.
    EXPECT_EQ(m.mInputs[MediaInput::POINTER_X]->getSource()->getDevice(), env.display->getPointer());
    EXPECT_EQ(m.mInputs[MediaInput::KEY_F9]->getSource()->getDevice(), env.input->getDevice("keyboard"));
    // The listener must exist before the key is fed in order to count the event.
    ref<engine::input_multiplexer::Listener> l = m.mInputs[MediaInput::KEY_ESC]->createListener();
    env.input->feed("keyboard", "esc", 1.0f, 1.0f);
    ASSERT_EQ(l->getEventCount(), 1u);
}

TEST_F(MediaCatalogue, ObjectShadersByTypeCode) {
    const Media& m = *g_media;
    // The exact set of object codes with shaders is 1, 3–10, 14–20, 24–31 and 42–157. An extra or
    // missing code fails the set comparison.
    std::set<int> expected = {1};
    for (int c = 3; c <= 10; ++c) expected.insert(c);
    for (int c = 14; c <= 20; ++c) expected.insert(c);
    for (int c = 24; c <= 31; ++c) expected.insert(c);
    for (int c = 42; c <= 157; ++c) expected.insert(c);
    std::set<int> actual;
    for (const auto& entry : m.mObjectShaders) {
        EXPECT_TRUE(entry.second) << entry.first;
        actual.insert(entry.first);
    }
    EXPECT_EQ(actual, expected);
    // Codes 58 and 67 share one shader instance and 68 and 77 share another, but the two pairs are
    // distinct.
    EXPECT_EQ(m.mObjectShaders.at(58), m.mObjectShaders.at(67));
    EXPECT_EQ(m.mObjectShaders.at(68), m.mObjectShaders.at(77));
    EXPECT_NE(m.mObjectShaders.at(58), m.mObjectShaders.at(68));
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::WALL)->target->name, "go_wall");
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::WALL)->target->priority, -1000);
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::SHADOWBLOCK)->target->priority, -500);
    // The boulder's first pass is mPasses[4], shared with its template.
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::BOULDER)->target->passRefs.at(0)->pass, m.mPasses[4]);
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::COMBO_TILE_0 + 2)->target->name, "go_combo_2");
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::COMBO_TILE_0 + 2)->target->priority, 40);
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::DRAGGABLE_W_SPINTILE)->target->name, "go_draggable_w_spintile");
    EXPECT_EQ(m.mInteriorShader->target->name, "interior");
    EXPECT_EQ(m.mTeleportRingShader->target->priority, -5);
    EXPECT_EQ(m.mBouncerWestShader->target->priority, 0);
    // Combo tile 5 is coloured a red of 245/255.
    expectFloat4(resolveIn(m.mObjectShaders.at(GameObjectCode::COMBO_TILE_0 + 5), m.mTemplateParams[0])->getFloat4(),
                 245 * 0.003921569f, 0, 0, 1);
}

TEST_F(MediaCatalogue, ItemShadersAndFrames) {
    Media& m = *g_media;
    // Each pair gives an item kind code, stepping by 8 from 94 to 150, and the number of frames
    // loaded for it.
    const size_t counts[][2] = {{94, 10}, {102, 4}, {110, 3}, {118, 6}, {126, 10}, {134, 8}, {142, 5}, {150, 4}};
    EXPECT_EQ(m.mItemFrames.size(), 8u);
    for (const auto& c : counts) {
        EXPECT_EQ(m.mItemFrames.at(int(c[0])).size(), c[1]) << c[0];
    }
    // For kind 118, only frame 0 carries the full chain; frames 1 to 5 carry none.
    EXPECT_EQ(textureRecord(env, m.mItemFrames.at(118).at(0).get()).mipLevels, -1);
    EXPECT_EQ(textureRecord(env, m.mItemFrames.at(118).at(1).get()).mipLevels, 0);
    EXPECT_EQ(textureRecord(env, m.mItemFrames.at(118).at(5).get()).mipLevels, 0);

    // Code 101: an ant of colour 7 drawn from "ant3.png".
    ref<IndirectShader> ant = m.mObjectShaders.at(101);
    // Code 101 draws the first frame of kind 94, tinted with item colour 7 at full alpha.
    EXPECT_EQ(resolveIn(ant, m.mTemplateParams[TemplateParam::OBJECT_TEXTURE])->getTexture2d(),
              m.mItemFrames.at(94).at(0).get());
    const geom::float4& yellow = m.mItemColours[7];
    expectFloat4(resolveIn(ant, m.mTemplateParams[TemplateParam::COLOUR])->getFloat4(), yellow[0], yellow[1], yellow[2], 1);
    ITexture* border = resolveIn(ant, m.mTemplateParams[TemplateParam::FRAME_TEXTURE])->getTexture2d();
    // Code 101 uses the same frame texture as code 150, and it is not the pink default.
    EXPECT_EQ(border, resolveIn(m.mObjectShaders.at(150), m.mTemplateParams[TemplateParam::FRAME_TEXTURE])->getTexture2d());
    EXPECT_NE(border, m.mDefaultTexture.get());

    // Bee 5: colour 1 turned by three quarters.
    ref<IndirectShader> bee = m.mRotatedBeeShaders[5];
    const geom::float3 r = resolveIn(bee, m.mTemplateParams[TemplateParam::ROTATION])->getFloat3();
    // 4.712389 is 3π/2, set on the z component only. Bee 0 has π/2.
    EXPECT_FLOAT_EQ(r[2], 4.712389f);
    EXPECT_EQ(r[0], 0.0f);
    const geom::float4& green = m.mItemColours[1];
    expectFloat4(resolveIn(bee, m.mTemplateParams[TemplateParam::COLOUR])->getFloat4(), green[0], green[1], green[2], 1);
    EXPECT_EQ(resolveIn(m.mRotatedBeeShaders[0], m.mTemplateParams[TemplateParam::ROTATION])->getFloat3()[2], 1.5707964f);
}

TEST_F(MediaCatalogue, PickyBlockColoursAreCopies) {
    Media& m = *g_media;
    ref<IndirectShader> picky = m.mObjectShaders.at(GameObjectCode::PICKY_BLOCK_0 + 3);
    // Overwriting the table after init_media leaves the shader's colour unchanged, because the
    // value was copied into the parameter.
    m.mTranslucentColours[3] = geom::float4{{0, 0, 0, 0}};
    expectFloat4(resolveIn(picky, m.mTemplateParams[0])->getFloat4(), 1.0f, 0.25490198f, 1.0f, 0.4f);
}

TEST_F(MediaCatalogue, GridQuads) {
    Media& m = *g_media;
    for (int cell : {0, 9, 63}) {
        // For cell 9, r = 1 and c = 1, so the quad spans 0.125 to 0.25 on both axes.
        const int r = cell % 8, c = cell / 8;
        ASSERT_EQ(m.mGridQuads[cell].size(), 2u);
        // Both entries of a plain grid quad share one vertex buffer. The scaled quads use two
        // separate buffers.
        EXPECT_EQ(m.mGridQuads[cell][0].buffer, m.mGridQuads[cell][1].buffer);
        const std::vector<float> expected = {r * 0.125f, c * 0.125f, r * 0.125f, (c + 1) * 0.125f,
                                             (r + 1) * 0.125f, c * 0.125f, (r + 1) * 0.125f, (c + 1) * 0.125f};
        EXPECT_EQ(vertexFloats(env, m.mGridQuads[cell][0].buffer.get()), expected) << cell;
        ASSERT_EQ(m.mScaledGridQuads[cell].size(), 2u);
        EXPECT_NE(m.mScaledGridQuads[cell][0].buffer, m.mScaledGridQuads[cell][1].buffer);
        EXPECT_EQ(vertexFloats(env, m.mScaledGridQuads[cell][0].buffer.get()), expected);
    }
    std::vector<float> scaled = vertexFloats(env, m.mScaledGridQuads[9][1].buffer.get());
    // The second scaled buffer of cell 9 is the plain quad times 0.625: 0.125 becomes 0.078125 and
    // 0.25 becomes 0.15625.
    EXPECT_EQ(scaled, (std::vector<float>{0.078125f, 0.078125f, 0.078125f, 0.15625f, 0.15625f, 0.078125f, 0.15625f, 0.15625f}));
    // A stride of 8 matches two 4-byte floats per vertex, as each quad's eight floats hold four
    // corners.
    EXPECT_EQ(m.mGridQuads[9][0].stride, 8);
}

TEST(MediaStartUp, SecondCallChangesNothingAndLogsNothing) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    init_media();
    ref<Media> first = g_media.as<Media>();
    const size_t textures = env.backEnd()->getTextures().size();
    LogCapture log;
    // The second call keeps the same Media object, creates no new textures and writes no log line.
    init_media();
    EXPECT_EQ(g_media.get(), first.get());
    EXPECT_EQ(env.backEnd()->getTextures().size(), textures);
    EXPECT_EQ(log.text(), "");
}

TEST(MediaStartUp, LogsItsScopeAndTime) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    LogCapture log;
    init_media();
    const std::string text = log.text();
    // init_media logs its scope on entry and on exit, and reports the elapsed time in between.
    EXPECT_NE(text.find("[ENTERING] tovak::vantrel::init_media()"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("[INFO] done, elapsed time: "), std::string::npos);
    EXPECT_NE(text.find("[EXITING] tovak::vantrel::init_media()"), std::string::npos);
}

TEST(MediaStartUp, MissingFileLeavesNoCatalogue) {
    VANTREL_REQUIRE_DATA_TREE();
    for (const char* path : {"distdata/misc/pink.png", "distdata/items/backdrop.png", "distdata/sounds/fanfare.mp3",
                             "distdata/cour.ttf", "distdata/items/fatbug/dying_fatbug.png"}) {
        // Each file gets a fresh environment that hides just that one file.
        MediaEnvironment env;
        env.data->hidden.insert(path);
        LogCapture log;
        EXPECT_THROW(init_media(), io::FileNotFoundException) << path;
        // A failed load leaves g_media empty, yet the exit of the scope is still logged on the
        // exception path.
        EXPECT_FALSE(g_media) << path;
        EXPECT_NE(log.text().find("[EXITING] tovak::vantrel::init_media()"), std::string::npos);
    }
}

namespace {

// A keyboard that lacks one key.
class ShortKeyboardDriver : public engine::input::ScriptedInputDriver {
public:
    // Copies the standard keyboard key names, leaving out only the one given.
    explicit ShortKeyboardDriver(const std::string& missing) {
        std::vector<std::string> keys;
        for (const std::string& k : getKeyboardKeyNames()) {
            if (k != missing) keys.push_back(k);
        }
        keyboard = ref<engine::input::ScriptedInputDevice>(new engine::input::ScriptedInputDevice("keyboard", 1, keys));
    }
    engine::input::IInputDevice* getDevice(const std::string& name) override {
        // Only the keyboard is replaced. Every other device name goes to the scripted driver.
        return name == "keyboard" ? keyboard.get() : engine::input::ScriptedInputDriver::getDevice(name);
    }
    ref<engine::input::ScriptedInputDevice> keyboard;
};

}  // namespace

TEST(MediaStartUp, KeyboardWithoutAKeyFails) {
    VANTREL_REQUIRE_DATA_TREE();
    MediaEnvironment env;
    // The driver is installed after env is built, so it replaces the input driver set up by the
    // environment.
    ref<ShortKeyboardDriver> driver(new ShortKeyboardDriver("num enter"));
    g_inputDriver = driver;
    // A key that init_media looks up but the keyboard lacks makes it throw KeyException, and no
    // catalogue is kept.
    EXPECT_THROW(init_media(), KeyException);
    EXPECT_FALSE(g_media);
}

TEST_F(MediaCatalogue, EveryGamePictureIsASquareOf128WithItsMipmapChain) {
    Media& m = *g_media;
    std::vector<ITexture*> pictures;
    for (const auto& entry : m.mObjectShaders) {
        const ref<IndirectShader>& s = entry.second;
        // Item codes from FREE_ITEM upward supply an object picture and a frame picture. Lower
        // codes supply a single TEXTURE.
        if (entry.first >= GameObjectCode::FREE_ITEM) {
            pictures.push_back(resolveIn(s, m.mTemplateParams[TemplateParam::OBJECT_TEXTURE])->getTexture2d());
            pictures.push_back(resolveIn(s, m.mTemplateParams[TemplateParam::FRAME_TEXTURE])->getTexture2d());
        } else {
            pictures.push_back(resolveIn(s, m.mTemplateParams[TemplateParam::TEXTURE])->getTexture2d());
        }
    }
    for (const ref<IndirectShader>& s :
         {m.mInteriorShader, m.mLockedEntranceShader, m.mLockedExitShader, m.mTeleportRingShader,
          m.mTeleportExitEffectShader, m.mHiveButtonDownShader, m.mTurnRightHiveButtonDownShader,
          m.mTurnLeftHiveButtonDownShader, m.mTurnAroundHiveButtonDownShader, m.mBouncerWestShader,
          m.mBouncerSouthShader}) {
        pictures.push_back(resolveIn(s, m.mTemplateParams[TemplateParam::TEXTURE])->getTexture2d());
    }
    for (const auto& kind : m.mItemFrames) {
        for (const ref<ITexture>& t : kind.second) pictures.push_back(t.get());
    }
    // More than 200 pictures are checked. Any null picture, a fallback to the pink default, or a
    // size other than 128 fails.
    ASSERT_GT(pictures.size(), 200u);
    for (ITexture* t : pictures) {
        ASSERT_TRUE(t);
        EXPECT_NE(t, m.mDefaultTexture.get());
        EXPECT_EQ(t->getSize().width, 128);
        EXPECT_EQ(t->getSize().height, 128);
    }
    // The template kinds 1, 3, 4 and 6 all load the full chain.
    for (int code : {1, 9, 18, 80, 88, 47}) {
        ITexture* t = resolveIn(m.mObjectShaders.at(code), m.mTemplateParams[TemplateParam::TEXTURE])->getTexture2d();
        EXPECT_EQ(textureRecord(env, t).mipLevels, -1) << code;
    }
    EXPECT_EQ(m.mObjectShaders.at(GameObjectCode::BRUSH_0 + 4)->target->name, "go_brush_4");
}
