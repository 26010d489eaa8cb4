// Text boxes and the board's result box: layout, texts, the high-score rows
// and fading.
#include <gtest/gtest.h>

#include "game/cpp/io/level_data.h"
#include "game/cpp/media/dialog.h"
#include "game/cpp/media/media_util.h"
#include "tests/game_data/media_test_support.h"

using namespace vantrel_test;

namespace {

class MediaDialog : public ::testing::Test {
protected:
    // Each test gets a fresh catalogue and an empty LevelData holding one board, garden.start1,
    // with 12 moves for gold. lineHeight is taken from font 0, which the layouts are measured in.
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        init_media();
        ASSERT_TRUE(g_media);
        board = levels->findOrCreateBoard("garden", "start1");
        board->mGoldMoves = 12;
        lineHeight = g_media->mFonts[0]->getMetrics()->lineHeight;
    }

    // Results are keyed by the board's "level.board" name, and many results can share one key.
    void addResult(const std::string& key, uint32_t moves, uint32_t frames, const std::string& name) {
        BoardCompletionEntry e(key);
        e.move_count = moves;
        e.game_frames = frames;
        e.player_name = name;
        records.insert(std::make_pair(key, e));
    }

    static std::string text(const ref<TextPrimitive>& t) { return t ? t->getText() : std::string("<none>"); }

    MediaEnvironment env;
    ref<LevelData> levels{new LevelData()};
    Board* board = nullptr;
    CompletionData records;
    float lineHeight = 0.0f;
};

geom::float2 f2(float a, float b) { return geom::float2{{a, b}}; }

}  // namespace

TEST(MediaDialogText, LineBreaksAndApostrophes) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"one\\ntwo", "one\ntwo"}, {"it&#146;s", "it's"}, {"a\\n\\nb&#146;&#146;", "a\n\nb''"},
                {"plain\ntext", "plain\ntext"}, {"back\\slash", "back\\slash"}};
    for (const auto& row : rows) {
        EXPECT_EQ(prepareDialogText(row.in), row.out) << row.in;
    }
}

TEST_F(MediaDialog, TextBoxLayout) {
    ref<TextDialog> d(new TextDialog(f2(0, 0), f2(520, 120), 15.0f, "Well done!\\nOn to the next", 5));
    EXPECT_EQ(d->mText->getText(), "Well done!\nOn to the next");
    const video::EntityList& children = d->mGroup->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], ref<video::IEntity>(d->mFrame));
    // Draw orders are 8000 plus the last constructor argument for the frame, and ten more for the
    // text: 5 gives 8005 and 8015.
    EXPECT_EQ(d->mFrame->getDrawOrder(), 8005);
    EXPECT_EQ(d->mText->getPrimitive()->getDrawOrder(), 8015);
    // Centred within one unit (40 pixels in) and lifted by ten pixels, then
    // scaled by 15.
    const geom::matrix& g = d->mGroup->transform;
    EXPECT_TRUE(d->mGroup->hasTransform);
    EXPECT_NEAR(g(0, 0), 15.0f, 1e-5f);
    // With a screen width of 600, the 520-pixel box is centred (600 − 520) / 2 = 40 pixels in, and
    // that offset is scaled by 15.
    EXPECT_NEAR(g(0, 3), 15.0f * 40.0f / 600.0f, 1e-5f);
    EXPECT_NEAR(g(1, 3), 15.0f / 60.0f, 1e-5f);
    // The text's origin: 2 + border pixels from the left edge, border + 4 +
    // one line below the top.
    const geom::matrix& t = d->mText->getPrimitive()->transform;
    EXPECT_NEAR(t(0, 0), lineHeight / 600.0f, 1e-6f);
    EXPECT_NEAR(t(0, 3), 10.0f / 600.0f, 1e-6f);
    // With an 8-pixel border, the text starts 10 pixels from the left and 120 − 8 − 4 − lineHeight
    // pixels up from the bottom.
    EXPECT_NEAR(t(1, 3), (120.0f - 8.0f - 4.0f - lineHeight) / 600.0f, 1e-6f);
    // The frame and the text are one box of 520 x 120 pixels.
    ref<TextDialog> wide(new TextDialog(f2(1, 2), f2(600, 300), 1.0f, "x", 0));
    EXPECT_NEAR(wide->mGroup->transform(0, 3), 1.0f, 1e-6f);
    // A 600-pixel box has no centring offset, so x stays at 1. The 10-pixel lift adds 10/600 =
    // 1/60 to y.
    EXPECT_NEAR(wide->mGroup->transform(1, 3), 2.0f + 1.0f / 60.0f, 1e-6f);
}

TEST_F(MediaDialog, TextBoxColoursAndFading) {
    ref<TextDialog> d(new TextDialog(f2(0, 0), f2(520, 120), 15.0f, "Hello", 0));
    const ref<ShaderParameter>& colour = g_media->mTemplateParams[TemplateParam::COLOUR];
    ref<IndirectShader> frameShader = d->mFrame->getShader();
    ref<IndirectShader> textShader = d->mText->getShader();
    expectFloat4(resolveIn(frameShader, colour)->getFloat4(), 1, 1, 1, 1);
    // The frame is white and the text is green. setAlpha changes only the alpha of both.
    expectFloat4(resolveIn(textShader, colour)->getFloat4(), 0, 1, 0, 1);
    EXPECT_EQ(resolveIn(textShader, g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d(),
              g_media->mFonts[0]->getTexture());
    EXPECT_EQ(resolveIn(frameShader, g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d(),
              g_media->mFrames[MediaFrame::DIALOG].mTexture.get());
    d->setAlpha(0.5f);
    expectFloat4(resolveIn(frameShader, colour)->getFloat4(), 1, 1, 1, 0.5f);
    expectFloat4(resolveIn(textShader, colour)->getFloat4(), 0, 1, 0, 0.5f);
}

TEST_F(MediaDialog, ResultBoxWithoutResultsShowsHeadingAndGoldLine) {
    // A result for another board is ignored, so only the heading row is filled.
    addResult("garden.other", 3, 100, "elsewhere");
    ref<BoardCompletionStatusDialog> d(new BoardCompletionStatusDialog(f2(0, 0), 15.0f, records, *board, 0));
    EXPECT_EQ(text(d->mCells[0]), "Name");
    EXPECT_EQ(text(d->mCells[1]), "Moves");
    EXPECT_EQ(text(d->mCells[2]), "Time");
    for (int i = 3; i < BoardCompletionStatusDialog::CELLS; ++i) {
        EXPECT_FALSE(d->mCells[i]) << i;
    }
    EXPECT_EQ(text(d->mGoldText), "Moves for Gold: 12");
    EXPECT_EQ(text(d->mTitle), "High Scores");
    // Frame, title, three headings and the gold line.
    EXPECT_EQ(d->mGroup->getChildren().size(), 6u);
    // The result box is placed at a fixed offset, scaled by the same factor as the box.
    EXPECT_NEAR(d->mGroup->transform(0, 3), 15.0f * 0.27083334f, 1e-5f);
    EXPECT_NEAR(d->mGroup->transform(1, 3), 15.0f * 0.33333334f, 1e-5f);
}

TEST_F(MediaDialog, ResultBoxShowsTheBestSevenSorted) {
    const uint32_t moves[9] = {30, 12, 25, 12, 40, 18, 22, 50, 15};
    for (int i = 0; i < 9; ++i) {
        addResult("garden.start1", moves[i], 1000 - 10 * i, formatString("p%d", i));
    }
    // A board whose key only starts with garden.start1 is excluded, so keys are matched exactly.
    addResult("garden.start10", 1, 1, "not this board");
    ref<BoardCompletionStatusDialog> d(new BoardCompletionStatusDialog(f2(0, 0), 15.0f, records, *board, 100));
    // Sorted by moves, then ticks: 12 (p3, fewer ticks), 12 (p1), 15, 18, 22, 25, 30.
    const char* names[7] = {"p3", "p1", "p8", "p5", "p6", "p2", "p0"};
    const char* counts[7] = {"12", "12", "15", "18", "22", "25", "30"};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(text(d->mCells[BoardCompletionStatusDialog::nameCell(r)]), names[r]) << r;
        EXPECT_EQ(text(d->mCells[4 + 3 * r]), counts[r]) << r;
    }
    // The time is frames divided by 20 with two decimals: 970 gives 48.50.
    EXPECT_EQ(text(d->mCells[5]), "48.50");
    // Seven rows of three cells are added to the six fixed children. The last argument, 100, moves
    // every draw order to 8100 or 8110.
    EXPECT_EQ(d->mGroup->getChildren().size(), 6u + 21u);
    for (const ref<video::IEntity>& child : d->mGroup->getChildren()) {
        const int order = checked_cast<ISimple3DPrimitive>(child.get())->getDrawOrder();
        EXPECT_TRUE(order == 8100 || order == 8110) << order;
    }
    // Rows one line apart below the heading.
    const float y0 = d->mCells[0]->getPrimitive()->transform(1, 3);
    const float y1 = d->mCells[3]->getPrimitive()->transform(1, 3);
    const float y2 = d->mCells[6]->getPrimitive()->transform(1, 3);
    EXPECT_NEAR(y0 - y1, lineHeight / 600.0f, 1e-6f);
    EXPECT_NEAR(y1 - y2, lineHeight / 600.0f, 1e-6f);
    EXPECT_NEAR(d->mCells[4]->getPrimitive()->transform(0, 3) - d->mCells[3]->getPrimitive()->transform(0, 3),
                7.0f * lineHeight / 600.0f, 1e-6f);
}

TEST_F(MediaDialog, EmptyNameAndTimeFormat) {
    addResult("garden.start1", 7, 1234, "");
    ref<BoardCompletionStatusDialog> d(new BoardCompletionStatusDialog(f2(0, 0), 15.0f, records, *board, 0));
    // An empty player name is shown as a single space; 1234 frames divided by 20 gives 61.70.
    EXPECT_EQ(text(d->mCells[3]), " ");
    EXPECT_EQ(text(d->mCells[4]), "7");
    EXPECT_EQ(text(d->mCells[5]), "61.70");
    // Moves are printed as a signed count, as the records' own "%d" is.
    records.clear();
    addResult("garden.start1", 3000000000u, 1, "Big");
    d = new BoardCompletionStatusDialog(f2(0, 0), 15.0f, records, *board, 0);
    EXPECT_EQ(text(d->mCells[4]), formatString("%d", int(3000000000u)));
    // The board writes the name being typed into the row's name cell.
    d->mCells[BoardCompletionStatusDialog::nameCell(0)]->setText("Ada");
    // Writing into the name cell after construction changes what that cell shows.
    EXPECT_EQ(text(d->mCells[3]), "Ada");
}

TEST_F(MediaDialog, ResultBoxFadesFrameAndTextAlike) {
    addResult("garden.start1", 7, 1234, "Ada");
    ref<BoardCompletionStatusDialog> d(new BoardCompletionStatusDialog(f2(0, 0), 15.0f, records, *board, 0));
    d->setAlpha(0.25f);
    const ref<ShaderParameter>& colour = g_media->mTemplateParams[TemplateParam::COLOUR];
    expectFloat4(resolveIn(d->mFrame->getShader(), colour)->getFloat4(), 1, 1, 1, 0.25f);
    for (const ref<TextPrimitive>& t : {d->mCells[0], d->mCells[3], d->mGoldText, d->mTitle}) {
        // The same alpha reaches the frame, the headings, the row cells, the gold line and the
        // title.
        expectFloat4(resolveIn(t->getShader(), colour)->getFloat4(), 0, 1, 0, 0.25f);
    }
}

TEST_F(MediaDialog, BoxDrawsFrameUnderItsTexts) {
    ref<TextDialog> d(new TextDialog(f2(0, 0), f2(520, 120), 15.0f, "Hi", 0));
    ref<video::ISimple3DVideoRoot> root = g_media->mSimple3D->createVideoRoot();
    root->setEntity(d->mGroup);
    root->setCamera(ref<video::Camera>(new video::Camera()));
    env.display->setVideoRoot(root);
    env.display->update();
    std::vector<video::generic_display::RenderItem> items = env.display->getLastFrameItems();
    ASSERT_EQ(items.size(), 2u);
    // Drawn through the display, the frame comes first with sort key 8000, then the text with
    // 8010.
    EXPECT_EQ(items[0].sortKey, 8000);
    EXPECT_EQ(items[1].sortKey, 8010);
    EXPECT_EQ(items[0].source, static_cast<video::IEntity*>(d->mFrame.get()));
}
