/*
 * Builds the framed boxes drawn over the game. Each constructor makes a nine-slice frame primitive
 * and text primitives, adds them to the Dialog's entity group, and places that group with one
 * transform. The frame and all texts of a box use colour parameters made for that box, which
 * setAlpha rewrites in place to fade the whole box at once. Text positions are worked out in text
 * units of one line height and mapped into box units by textTransform. The result box picks the
 * board's records by its key, sorts them and keeps at most ROWS.
 */
#include "game/cpp/media/dialog.h"

#include <algorithm>
#include <vector>

#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

ref<ShaderParameter> staticColour(float r, float g, float b, float a) {
    // Each call makes a new parameter, so boxes never share a colour.
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{r, g, b, a}})));
}

// T(position) x S(scale, scale, 1) x T(offset).
geom::matrix groupTransform(const geom::tuple<float, 2>& position, float scale, float offsetX, float offsetY) {
    geom::matrix t, s, o, m;
    t.setTranslation(geom::float3{{position[0], position[1], 0.0f}});
    s.setScale(geom::float3{{scale, scale, 1.0f}});
    o.setTranslation(geom::float3{{offsetX, offsetY, 0.0f}});
    m.multiply(t, s);
    m.multiply(m, o);
    return m;
}

// S(h/600, h/600, 1) x T(x, y, 0): text units of line height h placed in
// the box's units.
geom::matrix textTransform(float lineHeight, float x, float y) {
    geom::matrix s, t, m;
    // With a line height of 20, k is 1/30, so one text unit spans 20/600 of a box unit.
    const float k = lineHeight / 600.0f;
    s.setScale(geom::float3{{k, k, 1.0f}});
    t.setTranslation(geom::float3{{x, y, 0.0f}});
    m.multiply(s, t);
    return m;
}

// The frame's colour override and the text shader shared by the box's
// texts.
ref<IndirectShader> makeTextShader(const ref<ShaderParameter>& textColour) {
    // Each box gets its own shader instance, with the display font's texture and the given colour
    // set as overrides. All texts of the box share this instance, so one setValue recolours every
    // text.
    ref<IndirectShader> s = g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR]->instantiate();
    ShaderParameterOverrider* o = s->target->overrider.get();
    o->setOverride(g_media->mTemplateParams[TemplateParam::TEXTURE],
                   ref<ShaderParameter>(new ShaderParameter(ShaderValue(g_media->mFonts[MediaFont::DISPLAY]->getTexture()))));
    o->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], textColour);
    return s;
}

void overrideFrameColour(const ref<ISimple3DPrimitive>& frame, const ref<ShaderParameter>& colour) {
    frame->getShader()->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], colour);
}

float lineHeight() { return g_media->mFonts[MediaFont::DISPLAY]->getMetrics()->lineHeight; }

// A text of the box, placed at (x, y) text units and added to the group.
ref<TextPrimitive> addText(EntityGroup& group, const ref<IndirectShader>& shader, const std::string& text, float x, float y,
                           int order) {
    ref<TextPrimitive> t(new TextPrimitive(g_display, g_media->mFonts[MediaFont::DISPLAY], shader, text));
    ref<ISimple3DPrimitive> p = t->getPrimitive();
    // When getPrimitive returns null, nothing is added to the group, but the TextPrimitive is
    // still returned and stored.
    if (p) {
        p->setDrawOrder(order);
        p->setTransform(textTransform(lineHeight(), x, y));
        group.add(p);
    }
    return t;
}

}  // namespace

std::string prepareDialogText(const std::string& text) {
    // The two-character sequence backslash-n is replaced first, then the entity: "It&#146;s\\nok"
    // becomes "It's", a line break, and "ok".
    return replaceAll(replaceAll(text, "\\n", "\n"), "&#146;", "'");
}

Dialog::Dialog() : mGroup(new EntityGroup()) {}
Dialog::~Dialog() {}

TextDialog::TextDialog(const geom::tuple<float, 2>& position, const geom::tuple<float, 2>& sizeInPixels, float scale,
                       const std::string& text, int orderBase) {
    const FrameTexture& frame = g_media->mFrames[MediaFrame::DIALOG];
    mFrame = createFramePrimitive(frame, sizeInPixels);
    mFrame->setDrawOrder(getOrderOffset("dialog_backdrop") + orderBase);
    mGroup->add(mFrame);
    // The x offset centres the box width in 600 units: a width of 300 gives 150/600 = 0.25. The y
    // offset is 10/600.
    mGroup->setTransform(groupTransform(position, scale, (600.0f - sizeInPixels[0]) * 0.5f / 600.0f, 1.0f / 60.0f));

    mFrameColour = staticColour(1, 1, 1, 1);
    overrideFrameColour(mFrame, mFrameColour);
    mTextColour = staticColour(0, 1, 0, 1);
    ref<IndirectShader> textShader = makeTextShader(mTextColour);

    const float h = lineHeight();
    const float b = float(frame.mBorder);
    const float boxHeight = sizeInPixels[1];
    // The text starts 2 pixels inside the border and one line plus 4 pixels below the inner top.
    // With h=20, b=8 and a height of 200, x = 0.5 and y = 192/20 - 1 - 0.2 = 8.4.
    mText = addText(*mGroup, textShader, prepareDialogText(text), (2.0f + b) / h, (boxHeight - b) / h - 1.0f - 4.0f / h,
                    getOrderOffset("dialog_text") + orderBase);
}

TextDialog::~TextDialog() {}

void TextDialog::setAlpha(float alpha) {
    // Only alpha changes; the frame stays white and the text stays green.
    mFrameColour->setValue(ShaderValue(geom::float4{{1, 1, 1, alpha}}));
    mTextColour->setValue(ShaderValue(geom::float4{{0, 1, 0, alpha}}));
}

BoardCompletionStatusDialog::BoardCompletionStatusDialog(const geom::tuple<float, 2>& position, float scale,
                                                         const CompletionData& records, const Board& board,
                                                         int orderBase) {
    const FrameTexture& frame = g_media->mFrames[MediaFrame::DIALOG];
    mFrame = createFramePrimitive(frame, geom::tuple<float, 2>{{float(WIDTH), float(HEIGHT)}});
    mFrame->setDrawOrder(getOrderOffset("dialog_backdrop") + orderBase);
    mGroup->add(mFrame);
    // 0.27083334 equals (600 - WIDTH) * 0.5 / 600 = 162.5/600, the same centring as TextDialog
    // uses; 0.33333334 is 200/600.
    mGroup->setTransform(groupTransform(position, scale, 0.27083334f, 0.33333334f));

    mFrameColour = staticColour(1, 1, 1, 1);
    overrideFrameColour(mFrame, mFrameColour);
    mTextColour = staticColour(0, 1, 0, 1);
    ref<IndirectShader> textShader = makeTextShader(mTextColour);
    const int order = getOrderOffset("dialog_text") + orderBase;

    const float h = lineHeight();
    const float b = float(frame.mBorder);
    const float x0 = (6.0f + b) / h;
    const float y0 = (float(HEIGHT) - b) / h - 1.0f - 4.0f / h;

    // The columns sit at x0, x0+7 and x0+12 text units, with the title at x0+4 and the headings
    // two lines below it.
    mTitle = addText(*mGroup, textShader, "High Scores", x0 + 4, y0, order);
    mCells[0] = addText(*mGroup, textShader, "Name", x0, y0 - 2, order);
    mCells[1] = addText(*mGroup, textShader, "Moves", x0 + 7, y0 - 2, order);
    mCells[2] = addText(*mGroup, textShader, "Time", x0 + 12, y0 - 2, order);

    const std::string key = board.getKey();
    std::vector<BoardCompletionEntry> entries;
    // Only the records stored under this board's key are taken.
    auto range = records.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        entries.push_back(it->second);
    }
    // The sort uses BoardCompletionEntry's ordering; entries that compare equal keep their record
    // order.
    std::stable_sort(entries.begin(), entries.end());
    // At most ROWS (7) results are kept, so at most 3 + 3*7 = 24 cells are filled.
    if (entries.size() > size_t(ROWS)) {
        entries.erase(entries.begin() + ROWS, entries.end());
    }
    for (size_t r = 0; r < entries.size(); ++r) {
        const BoardCompletionEntry& e = entries[r];
        // Row r sits r+3 lines below y0, so rows 0 to 6 fill y0-3 to y0-9, and the gold line
        // follows at y0-11.5.
        const float y = y0 - 3 - float(r);
        const std::string name = e.player_name.empty() ? std::string(" ") : e.player_name;
        mCells[3 + 3 * r] = addText(*mGroup, textShader, name, x0, y, order);
        mCells[4 + 3 * r] = addText(*mGroup, textShader, formatString("%d", int(e.move_count)), x0 + 7, y, order);
        // game_frames is scaled by 0.05 and shown with two decimals: 1234 frames show as "61.70".
        mCells[5 + 3 * r] = addText(*mGroup, textShader, formatString("%.2f", double(float(e.game_frames) * 0.05f)),
                                    x0 + 12, y, order);
    }
    mGoldText = addText(*mGroup, textShader, formatString("Moves for Gold: %d", int(board.mGoldMoves)), x0 + 3, y0 - 11.5f,
                        order);
}

BoardCompletionStatusDialog::~BoardCompletionStatusDialog() {}

void BoardCompletionStatusDialog::setAlpha(float alpha) {
    mFrameColour->setValue(ShaderValue(geom::float4{{1, 1, 1, alpha}}));
    mTextColour->setValue(ShaderValue(geom::float4{{0, 1, 0, alpha}}));
}

}  // namespace tovak::vantrel
