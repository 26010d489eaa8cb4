// The menu's help panel with the statistics table, and the help page.
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "game/cpp/menu/menu.h"
#include "game/cpp/menu/menu_scene.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tovak_basedir.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;
using namespace menu_scene;

const char* const HELP_PAGE = "help/index.html";

namespace {

const float COLUMNS[6] = {-0.55f, -0.1f, 0.15f, 0.4f, 0.7f, 1.0f};
const char* const HEADERS[6] = {"Level\nName", "Moves\nUsed", "Time\nUsed", "Gold\nMedals", "Silver\nMedals",
                                "Percent\nGold"};
const float GOLD[3] = {1.0f, 0.87890625f, 0.0f};
const float PALE[3] = {0.9453125f, 1.0f, 1.0f};

const char* const OVERALL = "Overall";

// The six cells of an entry's row.
void rowTexts(const StatsEntry& e, std::string* out) {
    const int s = int(e.mTime);
    out[0] = formatString("%s", e.mName.c_str());
    out[1] = formatString("%d", int(e.mMoves));
    out[2] = formatString("%d:%d:%d", s / 3600, (s / 60) % 60, s % 60);
    out[3] = formatString("%d", int(e.mGoldCount));
    out[4] = formatString("%d", int(e.mSilverCount));
    out[5] = e.mGoldCount != 0 ? formatString("%d%%", int(e.mGoldCount * 100 / (e.mGoldCount + e.mSilverCount)))
                               : std::string("0%");
}

}  // namespace

bool openHelpPage() {
    try {
        ref<io::IFileSystem> files(new io::StdFileSystem());
        const io::tepath page(HELP_PAGE);
        if (!files->exists(page) || !files->isFile(page)) {
            TE_LOG(WARN)("the help page '%s' is not in the working directory", HELP_PAGE);
            return false;
        }
        openDocument(page);
        return true;
    } catch (const Exception& e) {
        TE_LOG(WARN)("could not open the help page '%s': %s", HELP_PAGE, e.getMessage().c_str());
        e.printStackTrace();
        return false;
    }
}

void Menu::buildHelpPanel() {
    mHelpGroup = ref<EntityGroup>(new EntityGroup());
    mStatisticsBoxGroup = ref<EntityGroup>(new EntityGroup());
    // The box group carries its own translation and scaling, so the dialog built below in its own
    // units lands under the table without touching the rows group, which uses menu units directly.
    mStatisticsBoxGroup->setTransform(product(translation(-0.6666667f, -1.0f), scaling(0.13333334f)));
    mRowsGroup = ref<EntityGroup>(new EntityGroup());
    mHelpGroup->add(mStatisticsBoxGroup);
    mHelpGroup->add(mRowsGroup);

    // The two groups must exist before this call, since the rebuild clears and refills them.
    rebuildStatisticsTable();

    const geom::float2 close = getOptionButtonPos(9);
    mHelpClose = makePicture(rectAt(close[0], close[1], 32, 32), g_media->mSmallDarkBoxXTexture,
                             getOrderOffset("menu_window_xbox"), true);
    mHelpGroup->add(mHelpClose.primitive);
    mHelpCloseHighlight = makePicture(rectAt(close[0], close[1], 32, 32), g_media->mSmallLightBoxTexture,
                                      getOrderOffset("menu_window_highlight"), false);
    mHelpCloseHighlight.primitive->setVisible(false);
    mHelpGroup->add(mHelpCloseHighlight.primitive);
    mHelpTitle = makePicture(rectAt(-0.55333334f, 0.5f, 512, 128), g_media->mStatsTitleTexture,
                             getOrderOffset("menu_window_display"), true);
    mHelpGroup->add(mHelpTitle.primitive);

    mRoot->add(mHelpGroup);
    // The panel starts hidden: at a progress of 0 only the visibility changes.
    setHelpProgress(0.0f);
    // The statistics observers are told only after the whole panel, rows included, is in the
    // scene.
    mStatisticsObservers.notify();
}

void Menu::setStatistics(const StatsTable& rows) {
    mStatistics = rows;
    rebuildStatisticsTable();
}

void Menu::rebuildStatisticsTable() {
    // Each rebuild discards the old box, rows and row texts, so calling it repeatedly never stacks
    // tables.
    mStatisticsBoxGroup->clear();
    mRowsGroup->clear();
    mRowTexts.clear();
    // The box's draw order is the window backdrop's offset minus the dialog backdrop's, so the
    // dialog's own ordering ends up under the menu window.
    mStatisticsBox = ref<TextDialog>(new TextDialog(tuple<float, 2>{{0, 0}}, tuple<float, 2>{{580, 580}}, 15.0f, " ",
                                                    getOrderOffset("menu_window_backdrop") -
                                                        getOrderOffset("dialog_backdrop")));
    mStatisticsBoxGroup->add(mStatisticsBox->mGroup);

    const int passOrder = getOrderOffset("menu_help_media");
    // The shaders are remade on every rebuild, and their colour parameters are stored in mGoldText
    // and mPaleText, which is how setHelpProgress fades the row text.
    mGoldShader = makeFontShader(GOLD[0], GOLD[1], GOLD[2], 1.0f, &mGoldText.colour);
    mPaleShader = makeFontShader(PALE[0], PALE[1], PALE[2], 1.0f, &mPaleText.colour);
    // Every pass of both font shaders gets the menu_help_media priority, so all table text is
    // drawn at one pass order.
    for (const ref<IndirectShader>& s : {mGoldShader, mPaleShader}) {
        for (const ref<PassRef>& pass : s->target->passRefs) {
            pass->priority = passOrder;
        }
    }

    // h is one font line in menu units, and rows are spaced 1.5 lines apart.
    const float h = fontLineHeight() / PIXELS_PER_UNIT;
    // The header row (a null entry) sits at y = 0.3, above the first data slot at y = 0.2.
    addStatisticsRow(nullptr, 0.3f);
    for (const auto& row : mStatistics) {
        TE_LOG(INFO)("iter1->first.c_str() : %s", row.first.c_str());
    }
    // Every entry keeps the line of its place in the map, "Overall" too;
    // the "Overall" row itself goes last, below the whole map.
    int i = 0;
    for (const auto& row : mStatistics) {
        if (row.first != OVERALL && row.second) {
            // For example, with h = 0.05 the entry at map position 2 goes to 0.2 - 2 × 0.075 =
            // 0.05.
            addStatisticsRow(row.second.get(), 0.2f - float(i) * h * 1.5f);
        }
        ++i;
    }
    auto overall = mStatistics.find(OVERALL);
    if (overall != mStatistics.end() && overall->second) {
        const float n = float(mStatistics.size());
        // With 4 map entries and h = 0.05, the Overall row goes to 0.2 - 5 × 0.075 = -0.175, one
        // empty line below the last slot (position 3, at -0.025).
        addStatisticsRow(overall->second.get(), 0.2f - (n + 1.0f) * h * 1.5f);
    }
    // The new shaders start fully opaque, so the current fade is applied again to match the
    // panel's present progress.
    setHelpProgress(mHelpProgress);
}

void Menu::addStatisticsRow(const StatsEntry* entry, float y) {
    std::string texts[6];
    if (entry) {
        rowTexts(*entry, texts);
    } else {
        for (int c = 0; c < 6; ++c) {
            texts[c] = HEADERS[c];
        }
    }
    // Header cells and entries with any silver medals are pale; gold is used only when the silver
    // count is 0, which includes rows with no medals at all.
    const bool pale = !entry || entry->mSilverCount != 0;
    const int order = getOrderOffset("menu_window_display");
    for (int c = 0; c < 6; ++c) {
        mRowTexts.push_back(addText(*mRowsGroup, pale ? mPaleShader : mGoldShader, texts[c], COLUMNS[c], y, order));
    }
}

void Menu::setHelpProgress(float p) {
    mHelpProgress = p;
    // Any progress of 0.01 or less hides the whole group instead of drawing it nearly transparent.
    if (p <= 0.01f) {
        mHelpGroup->setVisible(false);
        return;
    }
    mHelpGroup->setVisible(true);
    if (mStatisticsBox) {
        // The box fades up to 0.9 opacity at full progress, while the close box, title and text
        // reach full opacity.
        mStatisticsBox->setAlpha(0.9f * p);
    }
    mHelpClose.setColour(1, 1, 1, p);
    mHelpTitle.setColour(1, 1, 1, p);
    mGoldText.setColour(GOLD[0], GOLD[1], GOLD[2], p);
    mPaleText.setColour(PALE[0], PALE[1], PALE[2], p);
}

void Menu::toggleHelp() {
    // Only IDLE and HELP_OPEN respond; a press during any opening or closing, or while another
    // panel is up, does nothing.
    if (mState == State::IDLE) {
        openHelp();
    } else if (mState == State::HELP_OPEN) {
        closeHelp();
    }
}

void Menu::openHelp() {
    if (mState != State::IDLE) {
        return;
    }
    // A close-box highlight left visible from the last time the panel was open is hidden before
    // the panel fades in.
    mHelpCloseHighlight.primitive->setVisible(false);
    mState = State::HELP_OPENING;
    mTransitionStart = now();
    play(MediaSound::FAST_HUM_UP);
}

void Menu::closeHelp() {
    // Closing is accepted only once the opening has finished.
    if (mState != State::HELP_OPEN) {
        return;
    }
    mState = State::HELP_CLOSING;
    mTransitionStart = now();
    mHelpCloseHighlight.primitive->setVisible(false);
    play(MediaSound::FAST_HUM_DOWN);
}

}  // namespace tovak::vantrel
